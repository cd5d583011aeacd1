#include "ui/X11Frames.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_atom_t atomNamed(xcb_connection_t *c, const char *name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

Reply<xcb_get_property_reply_t> property(xcb_connection_t *c, xcb_window_t window, xcb_atom_t name,
                                         xcb_atom_t type, std::uint32_t longs)
{
    return Reply<xcb_get_property_reply_t>(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, longs), nullptr));
}

// The window manager lists what it understands on the root window.
bool managerSupports(xcb_connection_t *c, xcb_window_t root, xcb_atom_t wanted)
{
    const auto reply = property(c, root, atomNamed(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    return std::find(atoms, atoms + count, wanted) != atoms + count;
}

std::optional<QMargins> frameExtents(xcb_connection_t *c, xcb_window_t window, xcb_atom_t extents)
{
    const auto reply = property(c, window, extents, XCB_ATOM_CARDINAL, 4);
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_CARDINAL ||
        xcb_get_property_value_length(reply.get()) != 4 * 4)
        return std::nullopt;
    // left, right, top, bottom; a side past INT_MAX comes out negative, which no frame can be,
    // and the placement leaves such a frame alone.
    const auto *v = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
}

xcb_window_t rootOf(xcb_connection_t *c, xcb_window_t window)
{
    const Reply<xcb_get_geometry_reply_t> reply(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    return reply ? reply->root : xcb_window_t(XCB_WINDOW_NONE);
}

// Tells whenever the window manager sets the frame of one window: Qt passes the X events
// on to native filters before it handles them.
class FrameWatch final : public QObject, public QAbstractNativeEventFilter {
public:
    FrameWatch(xcb_connection_t *c, xcb_window_t window, QObject *context,
               std::function<void(const QMargins &)> drawn)
        : QObject(context), m_connection(c), m_window(window), m_extents(atomNamed(c, "_NET_FRAME_EXTENTS")),
          m_drawn(std::move(drawn))
    {
        qApp->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (notify->window == m_window && notify->atom == m_extents &&
            notify->state == XCB_PROPERTY_NEW_VALUE) {
            // Read once Qt is done with the event, outside its event handling.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (const auto frame = frameExtents(m_connection, m_window, m_extents))
                        m_drawn(*frame);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    xcb_connection_t *m_connection;
    xcb_window_t m_window;
    xcb_atom_t m_extents;
    std::function<void(const QMargins &)> m_drawn;
};

// Qt asks the window manager for sizes in steps of its scale factor (the resize increment of
// WM_NORMAL_HINTS), so that a window is a whole number of its logical pixels; the manager then
// rounds the client down to a step, and a frame of an odd height misses the designed outer
// size. Every size is allowed instead: Qt takes a size between two logical pixels as it comes.
void allowEverySize(xcb_connection_t *c, xcb_window_t window)
{
    constexpr std::uint32_t ResizeIncrement = 1u << 6;
    constexpr std::uint32_t Longs = 18; // flags, place, size, least, most, step, aspects, base, gravity
    const auto reply = property(c, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, Longs);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != int(Longs * 4))
        return;
    std::uint32_t hints[Longs];
    std::memcpy(hints, xcb_get_property_value(reply.get()), sizeof hints);
    if (!(hints[0] & ResizeIncrement) || (hints[9] == 1 && hints[10] == 1))
        return;
    hints[9] = hints[10] = 1;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                        32, Longs, hints);
}

void configureClient(xcb_connection_t *c, xcb_window_t window, std::uint16_t mask, const std::int32_t *values)
{
    xcb_configure_window(c, window, mask, values);
    xcb_flush(c);
}

class X11Frames final : public FrameSource {
public:
    explicit X11Frames(xcb_connection_t *c) : m_connection(c) {}

    // A window given limits of its own has no base size (-1 x -1), which at a scale above 1
    // goes to the window manager with Qt's size steps as a negative one; fluxbox then makes the
    // window 65534 pixels wide. Nought is what a base size of none means.
    void prepare(QWindow *window) override
    {
        if (window && (window->baseSize().width() < 0 || window->baseSize().height() < 0))
            window->setBaseSize(window->baseSize().expandedTo(QSize(0, 0)));
    }

    std::optional<QMargins> announced(QWindow *window) override
    {
        if (!window || window->isExposed())
            return std::nullopt;
        xcb_connection_t *c = m_connection;
        const auto id = xcb_window_t(window->winId());
        const xcb_window_t root = rootOf(c, id);
        const xcb_atom_t request = atomNamed(c, "_NET_REQUEST_FRAME_EXTENTS");
        const xcb_atom_t extents = atomNamed(c, "_NET_FRAME_EXTENTS");
        // A manager that lists the request but let it go unanswered once will not answer the
        // next window either (fluxbox): each box would otherwise stall the GUI thread again.
        if (m_unanswered || root == XCB_WINDOW_NONE || request == XCB_ATOM_NONE ||
            !managerSupports(c, root, request))
            return std::nullopt;

        // The manager answers by setting the property on the still unmapped window; an answer
        // to an earlier question (before the window's size hints changed) must not be taken
        // for it.
        xcb_delete_property(c, id, extents);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = request;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char *>(&message));
        xcb_flush(c);

        QElapsedTimer clock;
        clock.start();
        for (;;) {
            if (const auto frame = frameExtents(c, id, extents))
                return frame;
            if (clock.elapsed() >= AnswerWait.count()) {
                m_unanswered = true;
                return std::nullopt;
            }
            QThread::msleep(1);
        }
    }

    void watch(QWindow *window, QObject *context, std::function<void(const QMargins &)> drawn) override
    {
        if (!window || !context)
            return;
        const auto id = xcb_window_t(window->winId());
        const xcb_window_t root = rootOf(m_connection, id);
        // Qt itself learns of a frame only when the window is next configured, which a window
        // left where it asked to be may never be: the manager's own notice is followed. One
        // that never names its frames leaves Qt's measure.
        if (root != XCB_WINDOW_NONE &&
            managerSupports(m_connection, root, atomNamed(m_connection, "_NET_FRAME_EXTENTS")))
            new FrameWatch(m_connection, id, context, std::move(drawn));
        else
            m_measured.watch(window, context, std::move(drawn));
    }

    bool placeClient(QWindow *window, const QRect &device) override
    {
        if (!window || device.isEmpty())
            return false;
        const auto id = xcb_window_t(window->winId());
        allowEverySize(m_connection, id);
        const std::int32_t values[] = {device.x(), device.y(), device.width(), device.height()};
        configureClient(m_connection, id,
                        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                            XCB_CONFIG_WINDOW_HEIGHT,
                        values);
        if (!window->isExposed()) {
            // Qt writes its size steps again as it maps the window, and the manager may round
            // the size by them as it takes the window: asked again once Qt has mapped it, after
            // which the manager hears the two in order.
            xcb_connection_t *c = m_connection;
            const QSize size = device.size();
            QMetaObject::invokeMethod(
                window,
                [c, id, size] {
                    allowEverySize(c, id);
                    const std::int32_t again[] = {size.width(), size.height()};
                    configureClient(c, id, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, again);
                },
                Qt::QueuedConnection);
        }
        return true;
    }

private:
    // How long a first show waits for the window manager to say how wide its frame will be.
    static constexpr std::chrono::milliseconds AnswerWait{250};

    xcb_connection_t *m_connection;
    MeasuredFrames m_measured; // for a manager that never names its frames
    bool m_unanswered = false;
};

} // namespace

std::shared_ptr<FrameSource> x11Frames()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    static const auto frames = std::make_shared<X11Frames>(x11->connection());
    return frames;
}
