#pragma once

#include <QMargins>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>

class QObject;
class QWindow;

// What the window manager says of the frame it draws around a window. Frames are in device
// pixels, the window system's own, whatever scale factor Qt applies to the window: converting
// them to Qt's logical pixels is the caller's business, done once.
class FrameSource {
public:
    FrameSource() = default;
    virtual ~FrameSource() = default;
    Q_DISABLE_COPY_MOVE(FrameSource)

    // Called as `window` is first shown, before it is mapped: settles what the window manager
    // reads of it then.
    virtual void prepare(QWindow *window) { Q_UNUSED(window); }

    // The frame it will draw, asked before `window` is first mapped, so that the window can be
    // sized and placed by its outer frame from the first picture on. Asked again after the
    // window's size limits change, the answer follows them. Nothing when it cannot say.
    virtual std::optional<QMargins> announced(QWindow *window) = 0;

    // Calls `drawn` with the frame each time it says it drew one around `window`, for as long
    // as `context` lives.
    virtual void watch(QWindow *window, QObject *context, std::function<void(const QMargins &)> drawn) = 0;

    // Gives the client area of `window` the rectangle `device`, in device pixels, after Qt has
    // placed it as near as its logical pixels reach. False where the platform has no pixels of
    // its own to place by.
    virtual bool placeClient(QWindow *window, const QRect &device)
    {
        Q_UNUSED(window);
        Q_UNUSED(device);
        return false;
    }
};

// What Qt itself measures of the frame once a window shows: the only word there is where Qt
// draws or asks for the frame itself. Sources for such platforms start from it.
class MeasuredFrames : public FrameSource {
public:
    std::optional<QMargins> announced(QWindow *window) override;
    void watch(QWindow *window, QObject *context, std::function<void(const QMargins &)> drawn) override;
};

// The platform's own: on X11 the window manager's word (_NET_FRAME_EXTENTS), asked for before
// the first show and followed afterwards; elsewhere the frame Qt measures once a window shows.
// A host of another kind hands its own in with its policy (HostPolicy.h).
std::shared_ptr<FrameSource> platformFrames();
