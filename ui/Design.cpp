#include "ui/Design.h"

#include "game/Clips.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPalette>
#include <QPointer>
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
        m_window->resize(m_outer.size() - frame);
        m_window->move(m_outer.topLeft());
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

void placeOuter(QWidget *window, const QRect &outer, const QSize &minClient)
{
    if (minClient.isValid())
        window->setMinimumSize(minClient);
    auto *keeper = new OuterGeometry(window, outer);
    window->installEventFilter(keeper);
    keeper->apply();
}

QPixmap aboutPicture(qreal devicePixelRatio)
{
    const QString plain = QStringLiteral(":/assets/about.png");
    if (devicePixelRatio <= 1)
        return QPixmap(plain);
    QImage dense(QStringLiteral(":/assets/about@2x.png"));
    if (dense.isNull())
        return QPixmap(plain);
    const QSize device = (QSizeF(dense.size()) * (devicePixelRatio / tulvo::DenseScale)).toSize();
    if (device != dense.size())
        dense = dense.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    dense.setDevicePixelRatio(devicePixelRatio);
    return QPixmap::fromImage(std::move(dense));
}

QIcon iconPicture()
{
    QIcon icon;
    // Sizes given, so nothing is read until the window system asks for a picture.
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/assets/icons/tulvobash-%1.png").arg(size), QSize(size, size));
    return icon;
}

namespace {

class FullIcon final : public QObject {
public:
    explicit FullIcon(QWidget *window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint) {
            m_window->removeEventFilter(this);
            // After this paint has reached the screen.
            QTimer::singleShot(0, this, [this] {
                m_window->setWindowIcon(iconPicture());
                deleteLater();
            });
        }
        return false;
    }

private:
    QWidget *m_window;
};

} // namespace

void setGameIcon(QWidget *window)
{
    window->setWindowIcon(QIcon(QStringLiteral(":/assets/icons/tulvobash-32.png")));
    window->installEventFilter(new FullIcon(window));
}

bool isPixelRatioChange(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::ScreenChangeInternal:
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    case QEvent::DevicePixelRatioChange:
#endif
        return true;
    default:
        return false;
    }
}

} // namespace design
