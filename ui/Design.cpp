#include "ui/Design.h"

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace design {

QColor clBtnFace()
{
    return QApplication::palette().color(QPalette::Button);
}

QFont designFont(int pixelHeight, bool bold)
{
    QFont font;
    // Metric-compatible faces first, so the captions keep the width they were laid out for.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

void setBackground(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

namespace {

// The outer frame is only known once the window system has framed the window: correct the
// size then, so that frame and all measure what was designed.
class OuterGeometry final : public QObject {
public:
    OuterGeometry(QWidget *window, const QRect &outer) : QObject(window), m_window(window), m_outer(outer) {}

    void apply()
    {
        if (!m_window)
            return;
        const QSize frame = m_window->frameGeometry().size() - m_window->geometry().size();
        QRect place = m_outer;
        // Scaled up (QT_SCALE_FACTOR, a dense screen), the designed place may run off the screen.
        const QScreen *screen = QGuiApplication::screenAt(m_outer.center());
        if (!screen)
            screen = m_window->screen();
        if (screen)
            place = fitOnScreen(m_outer, screen->availableGeometry());
        m_window->resize(place.size() - frame);
        m_window->move(place.topLeft());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Show && !m_shown) {
            m_shown = true;
            QTimer::singleShot(0, this, [this] { apply(); });
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
    QRect m_outer;
    bool m_shown = false;
};

} // namespace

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

void placeOuter(QWidget *window, const QRect &outer, const QSize &minClient)
{
    if (minClient.isValid())
        window->setMinimumSize(minClient);
    auto *keeper = new OuterGeometry(window, outer);
    window->installEventFilter(keeper);
    keeper->apply();
}

QString aboutPicture()
{
    return QStringLiteral(":/assets/about.png");
}

QString iconPicture()
{
    return QStringLiteral(":/assets/icons/tulvobash-32.png");
}

} // namespace design
