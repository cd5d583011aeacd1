#include "app/web/PageScale.h"

#include "app/web/PageElements.h"
#include "app/web/PageFit.h"
#include "app/web/QtWasm.h"
#include "ui/Placement.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <vector>

namespace web {
namespace {

// Whether `widget` is a window the player reads and closes: not a menu, tool tip or the like.
bool isPlainWindow(const QWidget *widget)
{
    if (!widget->isWindow() || !widget->isVisible() || !widget->windowHandle())
        return false;
    const Qt::WindowType type = widget->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen;
}

// The scale at which every plain window fits the page's free area, frame and all, clear of
// the page's own links: the page's size and the windows' designed and least sizes alone decide
// it, never a window's size of the moment, which for a window designed by its outer size is the
// design less the frame at the scale it was last fitted at, and lags behind a change of scale
// on a slow machine.
qreal wantedScale(const QScreen *screen)
{
    std::vector<PageWindow> windows;
    for (const QWidget *widget : QApplication::topLevelWidgets()) {
        if (!isPlainWindow(widget) || widget->size().isEmpty())
            continue;
        const QMargins frame = qtwasm::windowFrame(widget->windowFlags()); // the page's pixels
        const QSizeF border(frame.left() + frame.right(), frame.top() + frame.bottom());
        // Designed by its outer size, it is never given less client area than its least: the
        // page's frame, drawn at its own size, takes more of the design the smaller it is shown.
        if (const QSize designed = placement::designedOuterSize(widget); designed.isValid())
            windows.push_back({designed, widget->minimumSize(), border});
        else
            windows.push_back({QSizeF(), widget->size(), border});
    }
    // The page's pixels, less one for the rounding of the scaled size.
    const QSizeF room = qtwasm::pageArea(screen) - QSize(1, 1);
    return largestScale(room, pageCorner(), windows);
}

class PageScale final : public QObject {
public:
    explicit PageScale(QScreen *screen) : QObject(screen), m_screen(screen)
    {
        connect(screen, &QScreen::geometryChanged, this, [this] {
            // A menu open as the page turns would stand where the window no longer is.
            qtwasm::closePopups();
            refit();
        });
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A window's size is settled only after it shows, once its frame has been measured:
        // its resizes count as much as its coming and going.
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::Hide || type == QEvent::Resize) &&
            watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            QMetaObject::invokeMethod(this, &PageScale::refit, Qt::QueuedConnection);
        return false;
    }

private:
    void refit()
    {
        // A menu or a tool tip is placed for the scale it opened at: the fit waits until it
        // has gone, and its going brings the fit back here.
        if (m_refitting || QApplication::activePopupWidget())
            return;
        const qreal scale = wantedScale(m_screen);
        if (qFuzzyCompare(scale, m_scale))
            return;
        m_refitting = true;
        m_scale = scale;
        qtwasm::setScreenScale(m_screen, scale);
        m_refitting = false;
        // The windows that follow the page are placed again for the area as it now is.
        emit m_screen->availableGeometryChanged(m_screen->availableGeometry());
    }

    QScreen *m_screen;
    qreal m_scale = 1;
    bool m_refitting = false;
};

} // namespace

void fitToPage(QScreen *screen)
{
    new PageScale(screen);
}

} // namespace web
