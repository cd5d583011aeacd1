#include "ui/WindowFrame.h"

#include "tulvo/config.h"
#if TULVO_HAVE_XCB
#include "ui/X11Frames.h"
#endif

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

namespace {

// What Qt itself measures of the frame, in its logical pixels, once the window shows: the
// only word there is on platforms where Qt draws or asks for the frame itself, and under an
// X11 manager that never says what it drew.
class QtMeasure final : public QObject {
public:
    QtMeasure(QWindow *window, QObject *context, std::function<void(const QMargins &)> drawn)
        : QObject(context), m_window(window), m_drawn(std::move(drawn))
    {
        window->installEventFilter(this);
        measure(); // where the frame is known as soon as the window exists
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && (event->type() == QEvent::Show || event->type() == QEvent::Expose ||
                                    event->type() == QEvent::Move || event->type() == QEvent::Resize))
            measure();
        return false;
    }

private:
    // Once Qt is done with the event at hand, which may be what tells it of the frame.
    void measure()
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                const QMargins frame = m_window->frameMargins();
                const qreal ratio = m_window->devicePixelRatio();
                m_drawn(QMargins(qRound(frame.left() * ratio), qRound(frame.top() * ratio),
                                 qRound(frame.right() * ratio), qRound(frame.bottom() * ratio)));
            },
            Qt::QueuedConnection);
    }

    QWindow *m_window;
    std::function<void(const QMargins &)> m_drawn;
};

} // namespace

std::optional<QMargins> MeasuredFrames::announced(QWindow *)
{
    return std::nullopt;
}

void MeasuredFrames::watch(QWindow *window, QObject *context, std::function<void(const QMargins &)> drawn)
{
    if (window && context)
        new QtMeasure(window, context, std::move(drawn));
}

std::shared_ptr<FrameSource> platformFrames()
{
#if TULVO_HAVE_XCB
    if (std::shared_ptr<FrameSource> x11 = x11Frames())
        return x11;
#endif
    static const auto frames = std::make_shared<MeasuredFrames>();
    return frames;
}
