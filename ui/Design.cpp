#include "ui/Design.h"

#include "ui/WindowFrame.h"

#include "game/Clips.h"
#include "platform/Startup.h"
#include "tulvo/IconSizes.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QImage>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>

#ifdef TULVO_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include <future>
#include <system_error>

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

std::shared_future<void> configurationRead; // set before the application object, or never

// A listed face the system lacks makes Qt ask the system for that face's substitutes, for
// each size and weight made from the list: that took longer than building the rest of the
// window. Qt takes the first listed face it has, so the list from that face on picks the same
// face and keeps the same order for glyphs the face lacks.
QStringList heldFaces()
{
    if (configurationRead.valid())
        configurationRead.wait(); // else the font library would read its configuration twice at once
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

void readFontConfigurationAhead()
{
#ifdef TULVO_FONTCONFIG
    // Under a memory limit the thread's own stack and allocation arena would take what the
    // windows need, and the font library does not survive running out: the GUI thread reads
    // the configuration when it needs it, as in any Qt program.
    if (configurationRead.valid() || tulvo::platform::memoryLimited())
        return;
    try {
        configurationRead = std::async(std::launch::async, [] { FcInit(); }).share();
    } catch (const std::system_error &) {
        // No thread to be had: the same, read when needed.
    }
#endif
}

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

QRect clientRectFor(const QRect &outer, const QMargins &frame)
{
    return outer.marginsRemoved(frame);
}

namespace {

// The frame as Qt knows it: once the window is mapped, the one the window manager drew.
QMargins frameOf(const QWidget *window)
{
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// How long a first show waits for the window manager to say how wide its frame will be.
constexpr std::chrono::milliseconds FrameAnswerWait{250};

// The outer frame is the window manager's, so it is known only once it says so: asked for
// before the first show where the platform allows, so the window comes up at its designed
// size; otherwise corrected as soon as the frame appears.
class OuterGeometry final : public QObject {
public:
    OuterGeometry(QWidget *window, const QRect &outer) : QObject(window), m_window(window), m_outer(outer) {}

    // Before the window exists, the position given is the frame's own.
    void place()
    {
        const QRect at = target();
        m_window->move(at.topLeft());
        m_window->resize(at.size());
    }

    // Once the frame is known, the client area is placed inside it.
    void fit(const QMargins &frame)
    {
        m_frame = frame;
        m_window->setGeometry(clientRectFor(target(), frame));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        if (event->type() == QEvent::Show && !m_shown) {
            m_shown = true;
            // Sent before the window is mapped: the frame can still be asked for.
            if (const auto frame = announcedFrame(m_window->windowHandle(), FrameAnswerWait)) {
                m_settled = true;
                fit(*frame);
                return false;
            }
        }
        // No answer before the show: the first frame the window gets sets its size.
        if (m_shown && !m_settled &&
            (event->type() == QEvent::Show || event->type() == QEvent::Move ||
             event->type() == QEvent::Resize))
            QTimer::singleShot(0, this, [this] { settle(frameOf(m_window)); });
        return false;
    }

private:
    // The designed place, moved in where it runs off the screen (scaled up by QT_SCALE_FACTOR or
    // a dense screen, the designed pixels can outgrow it).
    QRect target() const
    {
        const QScreen *screen = QGuiApplication::screenAt(m_outer.center());
        if (!screen)
            screen = m_window->screen();
        return screen ? fitOnScreen(m_outer, screen->availableGeometry()) : m_outer;
    }

    void settle(const QMargins &frame)
    {
        if (m_settled || frame.isNull() || frame == m_frame)
            return;
        m_settled = true;
        fit(frame);
    }

    QWidget *m_window;
    QRect m_outer;
    QMargins m_frame;
    bool m_shown = false;
    bool m_settled = false;
};

// A window placed by its size, which it learns only while it is being shown: it is centred
// each time its size changes before it first appears, and once more if the frame the window
// manager drew differs from the one it announced.
class CentredOnScreen final : public QObject {
public:
    explicit CentredOnScreen(QWidget *window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window)
            return false;
        if (event->type() == QEvent::Show && !m_shown) {
            m_shown = true;
            centre();
            // A manager that gave no frame beforehand may draw one and leave the window where
            // it stands, so that Qt never hears of it: centred again, once, as it says so.
            if (m_frame.isNull())
                watchFrame(m_window->windowHandle(), this, [this](const QMargins &frame) { drawn(frame); });
        } else if (event->type() == QEvent::Resize && m_shown && !m_placed) {
            centre();
        } else if (event->type() == QEvent::Paint && m_shown && !m_placed) {
            m_placed = true;
        }
        if ((event->type() == QEvent::Paint || event->type() == QEvent::Move) && m_placed && !m_corrected) {
            // The manager's guess may differ from the frame it drew (a window of fixed size
            // gets no resize handles): centred again, once, by the real one.
            const QMargins frame = frameOf(m_window);
            if (!frame.isNull() && frame != m_frame) {
                m_corrected = true;
                QTimer::singleShot(0, this, [this, frame] { centreWith(frame); });
            }
        }
        return false;
    }

private:
    void drawn(const QMargins &frame)
    {
        if (m_corrected || frame.isNull() || frame == m_frame)
            return;
        m_corrected = true;
        centreWith(frame);
    }

    // In the part of the screen that panels leave free, as the window manager reports it.
    void centre()
    {
        centreWith(announcedFrame(m_window->windowHandle(), FrameAnswerWait).value_or(QMargins()));
    }

    void centreWith(const QMargins &frame)
    {
        const QScreen *screen = m_window->screen();
        if (!screen)
            return;
        m_frame = frame;
        const QRect area = screen->availableGeometry();
        const QSize outer = m_window->size().grownBy(m_frame);
        const QRect at(area.x() + (area.width() - outer.width()) / 2,
                       area.y() + (area.height() - outer.height()) / 2, outer.width(), outer.height());
        m_window->setGeometry(clientRectFor(at, m_frame));
    }

    QWidget *m_window;
    QMargins m_frame;
    bool m_shown = false;
    bool m_placed = false;
    bool m_corrected = false;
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

void centreOnScreen(QWidget *window)
{
    window->installEventFilter(new CentredOnScreen(window));
}

void placeOuter(QWidget *window, const QRect &outer, const QSize &minClient)
{
    if (minClient.isValid())
        window->setMinimumSize(minClient);
    auto *keeper = new OuterGeometry(window, outer);
    window->installEventFilter(keeper);
    keeper->place();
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
    explicit FullIcon(QWidget *window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint) {
            m_window->removeEventFilter(this);
            // After this paint has reached the screen.
            QTimer::singleShot(0, this, [this] {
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
};

} // namespace

QIcon firstIcon()
{
    return QIcon(QStringLiteral(":/assets/icons/tulvobash-32.png"));
}

void setGameIcon(QWidget *window)
{
    window->setWindowIcon(firstIcon());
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
