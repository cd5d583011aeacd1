#pragma once

#include <QColor>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QColorDialog;
class QFont;
class QDialog;
class QWidget;

// What the windows need from the application around them: its title, its boxes and its
// modal dialogs. The standard set opens real boxes; tests put their own in.
struct TPrompts {
    // A modal box with the text, no icon, one "OK", the application's title as caption.
    std::function<void(const QString &text)> ShowMessage;
    // The application's standard error box: error icon, one "OK", the title as caption.
    std::function<void(const QString &text)> ShowError;
    // Opens the colour dialog preset to `current`; the confirmed colour, or nothing on cancel.
    std::function<std::optional<QColor>(const QColor &current)> ChooseColor;
    // Shows a window modally and returns when it is closed.
    std::function<void(QDialog *dialog)> ShowModal;

    // The real boxes; colours are chosen in the dialog `colorDialog` hands out (one made for
    // the occasion when none).
    static TPrompts standard(std::function<QColorDialog *()> colorDialog = {});
};

// The title from the program file's name: no folder, nothing from the first full stop on,
// every letter after the first in lower case ("C:/Games/TulvoBash.EXE" gives "Tulvobash").
QString applicationTitleFor(const QString &programFile);

// The title the boxes carry: the application's name, as main() set it from the rule above.
QString applicationTitle();

// How wide a window must be for the window manager to show `title` in full beside its
// buttons, measured in a caption face derived from `font`.
int titleBarWidth(const QString &title, const QFont &font);

// An error text as the error box shows it: a full stop is added when the last character
// comes after '.' in character order ("Cannot open AVI" → "Cannot open AVI.", "Ой!" stays).
QString errorBoxText(const QString &text);

// Runs one event handler so that nothing it throws ever reaches Qt's event loop: whatever
// escapes is reported through `report` and the loop goes on.
template <typename Handler>
void runGuarded(Handler &&handler, const std::function<void(const QString &)> &report) noexcept
{
    QString message;
    try {
        handler();
        return;
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown error");
    }
    try {
        if (report)
            report(message);
    } catch (...) {
        // The report itself failed: nothing sensible is left to tell; the loop goes on.
    }
}
