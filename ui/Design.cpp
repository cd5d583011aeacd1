#include "ui/Design.h"

#include "game/Clips.h"
#include "platform/Fonts.h"
#include "tulvo/IconSizes.h"
#include "ui/HostPolicy.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QImage>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>

namespace design {

QColor clBtnFace()
{
    return QApplication::palette().color(QPalette::Button);
}

namespace {

// Metric-compatible faces first, so the captions keep the width they were laid out for.
const QStringList &wantedFaces()
{
    static const QStringList faces{QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                                   QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                   QStringLiteral("DejaVu Sans")};
    return faces;
}

// A listed face the system lacks makes Qt ask the system for that face's substitutes, for
// each size and weight made from the list: that took longer than building the rest of the
// window. Qt takes the first listed face it has, so the list from that face on picks the same
// face and keeps the same order for glyphs the face lacks.
QStringList heldFaces()
{
    tulvo::platform::awaitFontConfiguration();
    const QStringList held = QFontDatabase::families();
    const QStringList &wanted = wantedFaces();
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        for (const QString &family : held) {
            // A face made by several foundries is listed once for each, as "Face [Foundry]".
            const qsizetype foundry = family.indexOf(QLatin1String(" ["));
            const QStringView name = foundry < 0 ? QStringView(family) : QStringView(family).first(foundry);
            if (name.compare(wanted[i], Qt::CaseInsensitive) == 0)
                return wanted.mid(i);
        }
    }
    return wanted;
}

} // namespace

QFont designFont(int pixelHeight, bool bold)
{
    QFont font;
    if (qGuiApp) {
        // Qt's font database is the GUI thread's: on some platforms it may not be read elsewhere.
        static const QStringList faces = heldFaces();
        font.setFamilies(faces);
    } else {
        font.setFamilies(wantedFaces());
    }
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
    for (const int size : tulvo::IconSizes)
        icon.addFile(QStringLiteral(":/assets/icons/tulvobash-%1.png").arg(size), QSize(size, size));
    return icon;
}

namespace {

class FullIcon final : public QObject {
public:
    FullIcon(QWidget *window, std::shared_ptr<PictureTiming> pictures)
        : QObject(window), m_window(window), m_pictures(std::move(pictures))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint) {
            m_window->removeEventFilter(this);
            // Once the first picture is on the screen: decoding every size must not hold it back.
            m_pictures->afterPicture(m_window->windowHandle(), this, [this] {
                const QIcon every = iconPicture();
                QApplication::setWindowIcon(every);
                m_window->setWindowIcon(every);
                deleteLater();
            });
        }
        return false;
    }

private:
    QWidget *m_window;
    std::shared_ptr<PictureTiming> m_pictures;
};

} // namespace

QIcon firstIcon()
{
    return QIcon(QStringLiteral(":/assets/icons/tulvobash-32.png"));
}

void setGameIcon(QWidget *window)
{
    std::shared_ptr<PictureTiming> pictures = hostPolicy().pictures;
    if (pictures->iconBeforeFirstPaint())
        window->setWindowIcon(firstIcon());
    window->installEventFilter(new FullIcon(window, std::move(pictures)));
}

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
