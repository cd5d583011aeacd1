#pragma once

#include "ui/HostPolicy.h"
#include "ui/Prompts.h"
#include "ui/WindowFrame.h"

namespace web {

// A page is no desktop with a place of its own: a window keeps its designed size in the middle
// of the page, and goes back there as the page changes size. The page draws the frames, which
// are known before a window shows and never change.
class PageFrames final : public MeasuredFrames, public WindowPlacing, public PictureTiming {
public:
    QRect placeOn(const QRect &outer, const QRect &available) const override;
    bool followsScreen() const override { return true; }
    // The page draws the icon in its own title bars only: the game's first picture comes
    // sooner without one (the title bars' style keeps Qt's own out of sight meanwhile).
    bool iconBeforeFirstPaint() const override { return false; }
    std::optional<QMargins> announced(QWindow *window) override;
    void watch(QWindow *, QObject *, std::function<void(const QMargins &)>) override {}
    void afterPicture(QWindow *window, QObject *context, std::function<void()> then) override;
};

// The browser runs the only event loop there is: a modal window is shown and its caller goes
// on at once; what follows its answer runs when it closes. Modal to the whole game, as a window
// with a loop of its own is on the desktop.
class PageLoops final : public ModalLoops {
public:
    void run(QDialog *dialog, std::function<void(int)> finished) override;
    void runOwned(std::unique_ptr<QDialog> dialog, std::function<void(int)> finished) override;
};

} // namespace web
