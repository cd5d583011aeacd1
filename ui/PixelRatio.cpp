#include "ui/PixelRatio.h"

#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace design {

namespace {

// The window's screen may change only once the window exists: it is looked for at each show.
class PixelRatioWatch final : public QObject {
public:
    PixelRatioWatch(QWidget *widget, std::function<void()> changed)
        : QObject(widget), m_widget(widget), m_changed(std::move(changed))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_widget)
            return false;
        if (event->type() == QEvent::Show) {
            QWindow *window = m_widget->window()->windowHandle();
            if (window && window != m_window) {
                disconnect(m_connection);
                m_window = window;
                m_connection = connect(window, &QWindow::screenChanged, this, [this] { m_changed(); });
            }
        }
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
        // The same screen can change its ratio.
        if (event->type() == QEvent::DevicePixelRatioChange)
            m_changed();
#endif
        return false;
    }

private:
    QWidget *m_widget;
    std::function<void()> m_changed;
    QPointer<QWindow> m_window;
    QMetaObject::Connection m_connection;
};

} // namespace

void followPixelRatio(QWidget *widget, std::function<void()> changed)
{
    new PixelRatioWatch(widget, std::move(changed));
}

} // namespace design
