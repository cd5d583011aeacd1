#pragma once

#include "ui/HostPolicy.h"

#include <QColor>
#include <QString>

#include <functional>
#include <memory>

class QColorDialog;
class QDialog;

// How the prompts' windows run modally. The desktop's runs each window's own event loop and
// returns once it is closed; a page, where the browser runs the loop, may show the window and
// return at once. Either way `finished` is called with the window's result once it has closed
// (the window still stands then), and never again.
class ModalLoops {
public:
    ModalLoops() = default;
    virtual ~ModalLoops() = default;
    Q_DISABLE_COPY_MOVE(ModalLoops)

    // A window its caller keeps.
    virtual void run(QDialog *dialog, std::function<void(int result)> finished) = 0;
    // A window made for the occasion, the policy's to dispose of once it has closed.
    virtual void runOwned(std::unique_ptr<QDialog> dialog, std::function<void(int result)> finished) = 0;
};

// Each window's own loop (exec()), `finished` called before returning: the desktop's.
std::shared_ptr<ModalLoops> ownLoops();

// What the windows need from the application around them: its title, its boxes and its
// modal dialogs. The standard set opens real boxes; tests put their own in. Each may return
// before its window closes (ModalLoops); what follows a window's answer is its continuation,
// which the caller runs inside the same error guard as its handlers.
struct TPrompts {
    // A modal box with the text, no icon, one "OK", the application's title as caption.
    std::function<void(const QString &text)> ShowMessage;
    // The application's standard error box: error icon, one "OK", the title as caption.
    std::function<void(const QString &text)> ShowError;
    // Opens the colour dialog preset to `current`; `confirmed` is called with the colour the
    // player confirms, and not at all on cancel.
    std::function<void(const QColor &current, std::function<void(const QColor &)> confirmed)> ChooseColor;
    // Shows a window modally.
    std::function<void(QDialog *dialog)> ShowModal;

    // The real boxes, run by `loops` (the host's when none); colours are chosen in the dialog
    // `colorDialog` hands out (one made for the occasion when none).
    static TPrompts standard(std::function<QColorDialog *()> colorDialog = {},
                             std::shared_ptr<ModalLoops> loops = hostPolicy().modalLoops);
};

// An error text as the error box shows it: a full stop is added when the last character
// comes after '.' in character order ("Cannot open AVI" → "Cannot open AVI.", "Ой!" stays).
QString errorBoxText(const QString &text);
