#include "ui/Placement.h"

#include "platform/Logging.h"
#include "ui/WindowFrame.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <functional>

// What window managers do, how the placement answers, and the end-to-end run that shows it
// (tst_placement feeds chosen frames to both filters):
//
// clang-format off
// | the window manager                            | the placement                                | shown by            |
// |-----------------------------------------------|----------------------------------------------|---------------------|
// | none: no frame                                | the window's rectangle is the outer one      | e2e_play            |
// | answers _NET_REQUEST_FRAME_EXTENTS (openbox,  | sized and placed by the answer before the    | e2e_play_openbox,   |
// |   xfwm4, icewm)                               |   first show: no jump                        |   e2e_play_xfwm4    |
// | lists the request, never answers (fluxbox)    | waits once (250 ms), asks no more, places    | e2e_play_fluxbox    |
// |                                               |   the window when the frame is announced     |                     |
// | frames a window and leaves it where it stands | follows _NET_FRAME_EXTENTS itself: Qt hears  | e2e_play_fluxbox    |
// |   (fluxbox), so no configure event comes      |   of a frame only at the next configure      |                     |
// | draws another frame than it announced (a box  | centres a box again by each frame drawn, at  | e2e_play_openbox,   |
// |   of fixed size gets no resize handles)       |   most four times                            |   e2e_play_fluxbox  |
// | a frame too tall for the controls (xfwm4, 29) | the client keeps its least size; the outer   | e2e_play_xfwm4      |
// |                                               |   frame grows by the difference, on screen   |                     |
// | frames in device pixels while Qt scales       | frames kept in device pixels; on X11 the     | e2e_play_openbox_x2 |
// |   (QT_SCALE_FACTOR, a dense screen)           |   client is placed to the device pixel       |                     |
// | a frame no manager could mean: a side below 0 | ignored: the window stays at its designed    | tst_placement       |
// |   or past INT_MAX, as large as the window or  |   place, whole on screen                     |                     |
// |   the screen                                  |                                              |                     |
// | never names its frames (no _NET_FRAME_EXTENTS | Qt's own measure of the frame once shown     | none here           |
// |   in _NET_SUPPORTED)                          |                                              |                     |
// | Wayland: the compositor places every window   | the size alone; no position is asked for     | e2e_play_wayland    |
// clang-format on

namespace placement {

int titleBarWidth(const QString &title, const QFont &font)
{
    // Window managers draw captions in bold, often a little larger than the text of the window.
    QFont caption = font;
    caption.setBold(true);
    if (caption.pixelSize() > 0)
        caption.setPixelSize(caption.pixelSize() * 5 / 4);
    else
        caption.setPointSizeF(caption.pointSizeF() * 1.25);
    const QFontMetrics metrics(caption);
    // Room for the window icon and up to five buttons (menu, shade, minimise, maximise, close),
    // each about a line high and square, and the padding on either side of the caption.
    constexpr int boxes = 6;
    return metrics.horizontalAdvance(title) + boxes * (metrics.height() + 6) + 2 * metrics.height();
}

QRect fitOnScreen(const QRect &outer, const QRect &available)
{
    QRect place = outer;
    if (place.right() > available.right())
        place.moveRight(available.right());
    if (place.bottom() > available.bottom())
        place.moveBottom(available.bottom());
    if (place.left() < available.left())
        place.moveLeft(available.left());
    if (place.top() < available.top())
        place.moveTop(available.top());
    return place;
}

bool isFrame(const QMargins &frame, const QSize &window, const QSize &screen)
{
    if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0)
        return false;
    // In 64 bits: two sides near INT_MAX must not wrap round into a small frame.
    const qint64 across = qint64(frame.left()) + frame.right();
    const qint64 down = qint64(frame.top()) + frame.bottom();
    return across < window.width() && down < window.height() && across < screen.width() &&
           down < screen.height();
}

QRect clientRectFor(const QRect &outer, const QMargins &frame)
{
    const auto clamped = [](qint64 v) { return int(std::clamp<qint64>(v, INT_MIN / 2, INT_MAX / 2)); };
    const qint64 width = qint64(outer.width()) - frame.left() - frame.right();
    const qint64 height = qint64(outer.height()) - frame.top() - frame.bottom();
    if (width <= 0 || height <= 0)
        return {outer.topLeft(), QSize(0, 0)};
    return {clamped(qint64(outer.x()) + frame.left()), clamped(qint64(outer.y()) + frame.top()),
            clamped(width), clamped(height)};
}

QRect toDevice(const QRect &logical, qreal factor, const QPoint &origin)
{
    return {origin + (logical.topLeft() - origin) * factor, logical.size() * factor};
}

QRect toLogical(const QRect &device, qreal factor, const QPoint &origin)
{
    return {origin + (device.topLeft() - origin) / factor, device.size() / factor};
}

namespace {

// Where placeOuter keeps a window's designed outer size, for whoever must fit it somewhere.
constexpr const char *designedOuterProperty = "tulvoDesignedOuter";

// How the log names a window: by its object name, else by its class.
QString nameOf(const QWidget *window)
{
    return window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                          : window->objectName();
}

// A window's pixels as the window system counts them, on the screen it stands on.
struct Pixels {
    qreal factor = 1;
    QPoint origin;
    QRect screen;    // device pixels
    QRect available; // the part panels leave free, device pixels

    QRect device(const QRect &logical) const { return toDevice(logical, factor, origin); }
    QSize device(const QSize &logical) const { return logical * factor; }
    QRect logical(const QRect &device) const { return toLogical(device, factor, origin); }
};

std::optional<Pixels> pixelsOf(const QWidget *window, const QScreen *screen)
{
    const QWindow *handle = window->windowHandle();
    if (!screen || !handle)
        return std::nullopt;
    Pixels p;
    p.factor = handle->devicePixelRatio();
    p.origin = screen->geometry().topLeft();
    p.screen = p.device(screen->geometry());
    p.available = p.device(screen->availableGeometry());
    return p;
}

// Gives the client area the rectangle `device`: through Qt, as near as its logical pixels
// reach, then to the pixel where the platform can. The logical rectangle is Qt's record of it.
void setClient(QWidget *window, FrameSource &frames, const Pixels &p, const QRect &device, bool keepSize)
{
    const QRect logical = p.logical(device);
    window->setGeometry(keepSize ? QRect(logical.topLeft(), window->size()) : logical);
    if (p.device(window->geometry()) != device)
        frames.placeClient(window->windowHandle(), device);
}

// Calls `again` each time the area free on `window`'s screen changes and each time the window
// goes to another screen, for as long as the follower lives.
class ScreenFollower final : public QObject {
public:
    ScreenFollower(QWindow *window, QObject *context, std::function<void()> again)
        : QObject(context), m_again(std::move(again))
    {
        connect(window, &QWindow::screenChanged, this, [this](QScreen *screen) {
            follow(screen);
            m_again();
        });
        follow(window->screen());
    }

private:
    void follow(QScreen *screen)
    {
        disconnect(m_followed);
        if (screen)
            m_followed = connect(screen, &QScreen::availableGeometryChanged, this, [this] { m_again(); });
    }

    std::function<void()> m_again;
    QMetaObject::Connection m_followed;
};

// The outer frame is the window manager's, so it is known only once it says so: asked for
// before the first show where the platform allows, so the window comes up at its designed
// size; otherwise placed again as soon as a frame is announced.
class OuterGeometry final : public QObject {
public:
    OuterGeometry(QWidget *window, const QRect &outer, const HostPolicy &host)
        : QObject(window), m_window(window), m_outer(outer), m_frames(host.frames), m_placing(host.placing)
    {
    }

    // Before the window exists, the position given is the frame's own.
    void place()
    {
        const QRect at = target();
        m_window->move(at.topLeft());
        m_window->resize(at.size());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Sent before the window is mapped: the frame can still be asked for.
        if (watched != m_window || event->type() != QEvent::Show)
            return false;
        if (m_state == State::Settled) {
            reshow();
            return false;
        }
        if (m_state != State::Unshown)
            return false;
        m_state = State::AwaitingFrame;
        QWindow *handle = m_window->windowHandle();
        if (m_placing->followsScreen())
            new ScreenFollower(handle, this, [this] { screenChanged(); });
        m_frames->prepare(handle);
        m_frames->watch(handle, this, [this](const QMargins &frame) { drawn(frame); });
        const auto frame = m_frames->announced(handle);
        qCInfo(lcPlacement).noquote()
            << nameOf(m_window)
            << "first shown; frame announced:" << (frame ? QDebug::toString(*frame) : QStringLiteral("none"));
        if (frame)
            drawn(*frame);
        return false;
    }

private:
    enum class State { Unshown, AwaitingFrame, Settled };

    const QScreen *screen() const
    {
        const QScreen *screen = QGuiApplication::screenAt(m_outer.center());
        return screen ? screen : m_window->screen();
    }

    // The designed place as the host puts it on the screen: by default moved in where
    // it runs off (scaled up by QT_SCALE_FACTOR or a dense screen, the designed pixels can
    // outgrow it).
    QRect target() const
    {
        const QScreen *on = screen();
        return on ? m_placing->placeOn(m_outer, on->availableGeometry()) : m_outer;
    }

    void drawn(const QMargins &frame)
    {
        if (m_state != State::AwaitingFrame)
            return;
        qCInfo(lcPlacement).noquote() << nameOf(m_window) << "frame drawn:" << frame;
        if (!frame.isNull() && fit(frame)) {
            m_state = State::Settled;
            m_frame = frame;
        }
    }

    // Placed again as the frame source would place it now.
    void screenChanged()
    {
        qCInfo(lcPlacement).noquote() << nameOf(m_window) << "placed again: its screen's free area changed";
        if (m_state != State::Settled || !fit(m_frame))
            place();
    }

    // The client area inside the designed outer frame, in device pixels throughout; false for
    // a frame that cannot be one.
    bool fit(const QMargins &frame)
    {
        const auto p = pixelsOf(m_window, screen());
        if (!p)
            return false;
        const QRect designed = p->device(m_outer);
        if (!isFrame(frame, designed.size(), p->screen.size())) {
            qCInfo(lcPlacement).noquote()
                << nameOf(m_window) << "frame ignored:" << frame << "is no frame around" << designed.size()
                << "on a screen of" << p->screen.size();
            return false;
        }
        // Never smaller than the window allows; the frame and the client together on screen.
        const QSize client =
            clientRectFor(designed, frame).size().expandedTo(p->device(m_window->minimumSize()));
        const QRect outer =
            m_placing->placeOn(QRect(designed.topLeft(), client.grownBy(frame)), p->available);
        m_client = clientRectFor(outer, frame);
        qCInfo(lcPlacement).noquote() << nameOf(m_window) << "fitted: outer" << outer << "client" << m_client
                                      << "in device pixels, designed at" << designed;
        setClient(m_window, *m_frames, *p, m_client, false);
        return true;
    }

    // Shown again where it was placed, Qt puts it back by its logical pixels, a pixel off at
    // a fractional scale: back to the device pixel, unless the player has moved it since.
    void reshow()
    {
        const auto p = pixelsOf(m_window, m_window->screen());
        if (p && p->logical(m_client) == m_window->geometry())
            setClient(m_window, *m_frames, *p, m_client, false);
    }

    QWidget *m_window;
    QRect m_outer;
    std::shared_ptr<FrameSource> m_frames;
    std::shared_ptr<WindowPlacing> m_placing;
    QRect m_client;   // device pixels, once settled
    QMargins m_frame; // device pixels, once settled
    State m_state = State::Unshown;
};

// A window placed by its size, which it learns only while it is being shown: centred each
// time its size changes before it is first painted, and again by each frame the window manager
// says it drew, since that may differ from the one it announced.
class CentredOnScreen final : public QObject {
public:
    CentredOnScreen(QWidget *window, const HostPolicy &host)
        : QObject(window), m_window(window), m_frames(host.frames), m_placing(host.placing)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        if (event->type() == QEvent::Show && m_state == State::Unshown) {
            m_state = State::Showing;
            QWindow *handle = m_window->windowHandle();
            if (m_placing->followsScreen())
                new ScreenFollower(handle, this, [this] {
                    qCInfo(lcPlacement).noquote()
                        << nameOf(m_window) << "centred again: its screen's free area changed";
                    centre();
                });
            m_frames->prepare(handle);
            m_frames->watch(handle, this, [this](const QMargins &frame) { drawn(frame); });
            m_frame = m_frames->announced(handle).value_or(QMargins());
            qCInfo(lcPlacement).noquote()
                << nameOf(m_window) << "first shown, centred; frame announced:" << m_frame;
            centre();
        } else if (event->type() == QEvent::Resize && m_state == State::Showing) {
            centre();
        } else if (event->type() == QEvent::Paint && m_state == State::Showing) {
            m_state = State::Shown;
        }
        return false;
    }

private:
    enum class State { Unshown, Showing, Shown };
    // A manager that kept drawing new frames would otherwise keep the box moving.
    static constexpr int MostRecentrings = 4;

    void drawn(const QMargins &frame)
    {
        if (m_state == State::Unshown || frame == m_frame)
            return;
        if (m_recentrings >= MostRecentrings || !usable(frame)) {
            qCInfo(lcPlacement).noquote()
                << nameOf(m_window) << "frame drawn and left alone:" << frame
                << (m_recentrings >= MostRecentrings ? "centred often enough" : "no frame around it");
            return;
        }
        qCInfo(lcPlacement).noquote() << nameOf(m_window) << "centred again by the frame drawn:" << frame;
        ++m_recentrings;
        m_frame = frame;
        centre();
    }

    bool usable(const QMargins &frame) const
    {
        const auto p = pixelsOf(m_window, m_window->screen());
        return p && isFrame(frame, p->device(m_window->size()), p->screen.size());
    }

    // In the part of the screen that panels leave free, as the window manager reports it.
    void centre()
    {
        const auto p = pixelsOf(m_window, m_window->screen());
        if (!p)
            return;
        const QSize client = p->device(m_window->size());
        const QMargins frame = isFrame(m_frame, client, p->screen.size()) ? m_frame : QMargins();
        const QSize outer = client.grownBy(frame);
        const QRect &area = p->available;
        const QRect at(area.x() + (area.width() - outer.width()) / 2,
                       area.y() + (area.height() - outer.height()) / 2, outer.width(), outer.height());
        setClient(m_window, *m_frames, *p, clientRectFor(fitOnScreen(at, area), frame), true);
    }

    QWidget *m_window;
    std::shared_ptr<FrameSource> m_frames;
    std::shared_ptr<WindowPlacing> m_placing;
    QMargins m_frame; // device pixels
    State m_state = State::Unshown;
    int m_recentrings = 0;
};

} // namespace

void placeOuter(QWidget *window, const QRect &outer, const QSize &minClient, const HostPolicy &host)
{
    if (minClient.isValid())
        window->setMinimumSize(minClient);
    window->setProperty(designedOuterProperty, outer.size());
    auto *keeper = new OuterGeometry(window, outer, host.completed());
    window->installEventFilter(keeper);
    keeper->place();
}

QSize designedOuterSize(const QWidget *window)
{
    return window ? window->property(designedOuterProperty).toSize() : QSize();
}

void centreOnScreen(QWidget *window, const HostPolicy &host)
{
    window->installEventFilter(new CentredOnScreen(window, host.completed()));
}

} // namespace placement
