#pragma once

#include <QRect>

#include <functional>
#include <memory>

class FrameSource;
class ModalLoops;
class QObject;
class QWindow;

// Where a window goes on its screen: the place the host gives a designed window, and whether
// it is placed again as the screen changes.
class WindowPlacing {
public:
    WindowPlacing() = default;
    virtual ~WindowPlacing() = default;
    Q_DISABLE_COPY_MOVE(WindowPlacing)

    // Where a window designed at `outer` goes on a free area `available` (both in the same
    // pixels): by default the designed place, moved in just far enough to show whole
    // (placement::fitOnScreen).
    virtual QRect placeOn(const QRect &outer, const QRect &available) const;

    // Whether a placed window is placed again, by placeOn, each time its screen's free area
    // changes or it moves to another screen. A desktop leaves a window where the player put it.
    virtual bool followsScreen() const { return false; }
};

// When what goes with a window's first picture comes: its icon, and what must not delay it.
class PictureTiming {
public:
    PictureTiming() = default;
    virtual ~PictureTiming() = default;
    Q_DISABLE_COPY_MOVE(PictureTiming)

    // Whether a window is given its first icon before it is first painted: a window system
    // that takes the icon as the window is mapped (a task bar) must have it then. Where the
    // icon is drawn only in a title bar of the platform's own, every size can follow the first
    // picture, which then need not wait for an icon to be decoded and encoded again.
    virtual bool iconBeforeFirstPaint() const { return true; }

    // Calls `then` once the picture `window` has just been painted with is on the screen, for
    // as long as `context` lives: by default at the loop's next turn, since a window system
    // shows a picture as soon as it is handed over. What would only delay that picture waits
    // for it.
    virtual void afterPicture(QWindow *window, QObject *context, std::function<void()> then);
};

// Everything the place the game runs in decides for its windows, handed in at one spot: the
// frames around them (WindowFrame.h), where they go, when their pictures' extras come and how
// modal windows run (Prompts.h).
struct HostPolicy {
    std::shared_ptr<FrameSource> frames = nullptr;
    std::shared_ptr<WindowPlacing> placing = nullptr;
    std::shared_ptr<PictureTiming> pictures = nullptr;
    std::shared_ptr<ModalLoops> modalLoops = nullptr;

    // This policy with each part it leaves null taken from the platform's own: the frames of
    // platformFrames(), the designed places, the icon before the first paint, each window's own
    // loop.
    HostPolicy completed() const;
};

// The policy every window follows unless given another: the platform's own, but for what
// start-up has handed in.
HostPolicy hostPolicy();

// Called by start-up, before the first window, by a host that differs from the platform's own;
// the parts left null stay the platform's. An empty policy gives the platform's own back.
void setHostPolicy(HostPolicy policy);
