#include "ui/Design.h"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QPalette>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#ifdef TULVO_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#include <future>
#include <mutex>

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
std::shared_future<QStringList> facesFound; // set by the first window
std::once_flag facesStarted;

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
    if (!configurationRead.valid())
        configurationRead = std::async(std::launch::async, [] { FcInit(); }).share();
#endif
}

void readFontsAhead()
{
    std::call_once(facesStarted, [] { facesFound = std::async(std::launch::async, heldFaces).share(); });
}

QFont designFont(int pixelHeight, bool bold)
{
    QFont font;
    if (qGuiApp) {
        readFontsAhead();
        static const QStringList faces = facesFound.get();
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

QString aboutPicture()
{
    return QStringLiteral(":/assets/about.png");
}

QString iconPicture()
{
    return QStringLiteral(":/assets/icons/tulvobash-32.png");
}

} // namespace design
