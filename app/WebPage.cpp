#include "app/Host.h"

#include "ui/MenuBarStyle.h"
#include "ui/Placement.h"
#include "ui/Prompts.h"
#include "ui/TGauge.h"
#include "ui/Unit1.h"
#include "ui/WindowFrame.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtCore/private/qstdweb_p.h>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qhighdpiscaling_p.h>
#include <QtWidgets/private/qmenubar_p.h>
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>

#include <emscripten/val.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Calls the page's function `name` with `args`, where the page has given one.
template <typename... Args>
void tellPage(const char *name, Args &&...args)
{
    const emscripten::val function = emscripten::val::module_property(name);
    if (function.typeOf().as<std::string>() == "function")
        function(std::forward<Args>(args)...);
}

// The frame the page draws round a window that has one, in the page's pixels, whatever the
// scale: a border of 4 all round and, above, a title bar of 18 with 4 below it. Read from the
// page's layout it comes out empty or short while the window is laid out again, and the
// window's size and the fit would then depend on the moment it was read.
QMargins pageFrame(Qt::WindowFlags flags)
{
    if (flags.testFlag(Qt::FramelessWindowHint) || (flags & Qt::WindowType_Mask) == Qt::Popup)
        return {};
    return {4, 4 + 22, 4, 4};
}

// A page is no desktop with a place of its own: the window keeps its designed size in the
// middle of the page, and goes back there as the page changes size.
class PageFrames final : public MeasuredFrames, public WindowPlacing, public PictureTiming {
public:
    QRect placeOn(const QRect &outer, const QRect &available) const override
    {
        QRect centred(QPoint(), outer.size());
        centred.moveCenter(available.center());
        return placement::fitOnScreen(centred, available);
    }

    bool followsScreen() const override { return true; }

    // The page draws the icon in its own title bars only: the game's first picture comes
    // sooner without one (styleTitleBars keeps Qt's own out of sight meanwhile).
    bool iconBeforeFirstPaint() const override { return false; }

    // The page's frame is known before a window shows and never changes: in device pixels, as
    // the page's pixels are drawn on the screen.
    std::optional<QMargins> announced(QWindow *window) override
    {
        const qreal density = window && window->screen() ? window->screen()->handle()->devicePixelRatio() : 1;
        const QMargins frame = pageFrame(window ? window->flags() : Qt::Window);
        return QMargins(qRound(frame.left() * density), qRound(frame.top() * density),
                        qRound(frame.right() * density), qRound(frame.bottom() * density));
    }

    void watch(QWindow *, QObject *, std::function<void(const QMargins &)>) override {}

    // The browser puts a canvas on the screen only with the frame it was drawn for, and draws
    // that frame only once the page's thread is free: whatever comes after a picture waits for
    // the window's next frame, and then for the loop's next turn.
    void afterPicture(QWindow *window, QObject *context, std::function<void()> then) override
    {
        if (!window) {
            PictureTiming::afterPicture(window, context, std::move(then));
            return;
        }
        new NextFrame(window, context, std::move(then));
    }

private:
    class NextFrame final : public QObject {
    public:
        NextFrame(QWindow *window, QObject *context, std::function<void()> then)
            : QObject(context), m_window(window), m_then(std::move(then))
        {
            window->installEventFilter(this);
            window->requestUpdate();
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (watched == m_window && event->type() == QEvent::UpdateRequest) {
                m_window->removeEventFilter(this);
                QTimer::singleShot(0, parent(), std::move(m_then));
                deleteLater();
            }
            return false;
        }

    private:
        QWindow *m_window;
        std::function<void()> m_then;
    };
};

// The browser runs the only event loop there is: a modal window is shown and its caller goes
// on at once; what follows its answer runs when it closes. Modal to the whole game, as a window
// with a loop of its own is on the desktop.
class PageLoops final : public ModalLoops {
public:
    void run(QDialog *dialog, std::function<void(int)> finished) override
    {
        if (finished)
            QObject::connect(dialog, &QDialog::finished, dialog, std::move(finished),
                             Qt::SingleShotConnection);
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    }

    void runOwned(std::unique_ptr<QDialog> dialog, std::function<void(int)> finished) override
    {
        QDialog *shown = dialog.release();
        shown->setAttribute(Qt::WA_DeleteOnClose);
        run(shown, std::move(finished));
    }
};

// Whether `widget` is a window the player reads and closes: not a menu, tool tip or the like.
bool isPlainWindow(const QWidget *widget)
{
    if (!widget->isWindow() || !widget->isVisible() || !widget->windowHandle())
        return false;
    const Qt::WindowType type = widget->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen;
}

// Where the page is smaller than a window's design, the game is shown smaller as a whole: one
// scale for the page's screen, the largest at most 1 at which every window shown fits whole,
// its title bar (which the page draws at its own size) included. Worked out again when the page
// changes size or turns and when a window comes or goes. The windows keep their designed
// sizes in Qt's pixels; their pictures are drawn for the density that results, so they stay
// sharp.
class PageScale final : public QObject {
public:
    explicit PageScale(QScreen *screen) : QObject(screen), m_screen(screen)
    {
        connect(screen, &QScreen::geometryChanged, this, [this] {
            // A menu open as the page turns would stand where the window no longer is.
            QGuiApplicationPrivate::closeAllPopups();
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
    // The scale at which every plain window fits the page's free area, frame and all: the
    // page's size and the windows' designed sizes alone decide it, never a window's size of the
    // moment, which for a window designed by its outer size is the design less the frame at the
    // scale it was last fitted at, and lags behind a change of scale on a slow machine.
    qreal wanted() const
    {
        // The page's pixels, less one for the rounding of the scaled size.
        const QSizeF room = m_screen->handle()->availableGeometry().size() - QSize(1, 1);
        qreal scale = 1;
        for (const QWidget *widget : QApplication::topLevelWidgets()) {
            if (!isPlainWindow(widget) || widget->size().isEmpty())
                continue;
            const QMargins frame = pageFrame(widget->windowFlags()); // the page's pixels
            const QSizeF border(frame.left() + frame.right(), frame.top() + frame.bottom());
            if (const QSize designed = placement::designedOuterSize(widget); designed.isValid()) {
                // Designed by its outer size: that whole size in Qt's pixels takes the room.
                scale = std::min({scale, room.width() / designed.width(), room.height() / designed.height()});
                continue;
            }
            // Sized by its content, in Qt's pixels, with the page's frame drawn at its own size
            // round it.
            const QSizeF content = widget->size();
            scale = std::min({scale, (room.width() - border.width()) / content.width(),
                              (room.height() - border.height()) / content.height()});
        }
        // Never so small that nothing can be read or hit.
        return std::max(scale, qreal(0.25));
    }

    void refit()
    {
        // A menu or a tool tip is placed for the scale it opened at: the fit waits until it
        // has gone, and its going brings the fit back here.
        if (m_refitting || QApplication::activePopupWidget())
            return;
        const qreal scale = wanted();
        if (qFuzzyCompare(scale, m_scale))
            return;
        m_refitting = true;
        // Each window keeps its place and size in Qt's pixels across the change; the platform
        // is told the page's pixels that now make them, and the new density to draw for.
        QList<std::pair<QWindow *, QRect>> windows;
        for (QWindow *window : QGuiApplication::topLevelWindows())
            if (window->handle())
                windows.append({window, window->geometry()});
        m_scale = scale;
        QHighDpiScaling::setScreenFactor(m_screen, scale);
        for (const auto &[window, geometry] : windows) {
            window->handle()->setGeometry(QHighDpi::toNativeWindowGeometry(geometry, window));
            QWindowSystemInterface::handleWindowDevicePixelRatioChanged<
                QWindowSystemInterface::SynchronousDelivery>(window);
        }
        m_refitting = false;
        // The windows that follow the page are placed again for the area as it now is.
        emit m_screen->availableGeometryChanged(m_screen->availableGeometry());
    }

    QScreen *m_screen;
    qreal m_scale = 1;
    bool m_refitting = false;
};

// The keyboard's way into the menu bar, as on the desktop: Alt pressed and let go alone, or
// F10, puts the bar in keyboard mode (its first menu lit, Down opens it, Escape leaves). This Qt
// does the same for Alt only where the browser hands it the keys as a desktop does; where it
// did, it is left alone.
class MenuKeys final : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        Q_UNUSED(watched);
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::TouchBegin) {
            m_altAlone = false;
            return false;
        }
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->isAutoRepeat())
            return false;
        if (key->key() != Qt::Key_Alt) {
            m_altAlone = false;
            if (type == QEvent::KeyPress && key->key() == Qt::Key_F10 && key->modifiers() == Qt::NoModifier)
                return toggle(menuBar());
            return false;
        }
        if (type != QEvent::KeyRelease) {
            m_altAlone = (key->modifiers() & ~Qt::AltModifier) == Qt::NoModifier;
            return false;
        }
        if (m_altAlone) {
            m_altAlone = false;
            if (QMenuBar *bar = menuBar()) {
                // Looked at once the bar itself has had the key.
                const bool before = privateOf(bar)->keyboardState;
                QPointer<QMenuBar> guarded(bar);
                QMetaObject::invokeMethod(
                    this,
                    [guarded, before] {
                        if (guarded && bool(privateOf(guarded)->keyboardState) == before)
                            privateOf(guarded)->setKeyboardMode(!before);
                    },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    static QMenuBarPrivate *privateOf(QMenuBar *bar)
    {
        return static_cast<QMenuBarPrivate *>(QObjectPrivate::get(bar));
    }

    // The menu bar of the window that has the keyboard, if it has one and nothing modal is over
    // it.
    static QMenuBar *menuBar()
    {
        QWidget *window = QApplication::activeWindow();
        if (!window || QApplication::activeModalWidget() || QApplication::activePopupWidget())
            return nullptr;
        auto *bar = window->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly);
        return bar && bar->isVisible() && !bar->actions().isEmpty() ? bar : nullptr;
    }

    static bool toggle(QMenuBar *bar)
    {
        if (!bar)
            return false;
        privateOf(bar)->setKeyboardMode(!privateOf(bar)->keyboardState);
        return true;
    }

    bool m_altAlone = false;
};

// The browser sends the keys to the element that has its focus. When a window goes (a menu, a
// box, a dialog) the browser's focus goes with it to the page itself, where this Qt hears no key
// any more, though a window of the game still has Qt's focus: that window's canvas takes the
// browser's focus back.
class KeyboardKeeper final : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow())
            QMetaObject::invokeMethod(this, &KeyboardKeeper::refocus, Qt::QueuedConnection);
        return false;
    }

private:
    static void refocus()
    {
        QWindow *window = QGuiApplication::focusWindow();
        if (!window || !window->handle())
            return;
        const emscripten::val document = emscripten::val::global("document");
        const emscripten::val active = document["activeElement"];
        if (!active.isNull() && !active.isUndefined() && !active.strictlyEquals(document["body"]))
            return;
        const emscripten::val canvas = emscripten::val::module_property(
            "specialHTMLTargets")[std::string("!qtwindow") + std::to_string(window->winId())];
        if (!canvas.isUndefined() && !canvas.isNull())
            canvas.call<void>("focus");
    }
};

// The shadow roots in which this Qt builds the page's screens, one in each container.
std::vector<emscripten::val> screenRoots()
{
    std::vector<emscripten::val> roots;
    const emscripten::val containers = emscripten::val::module_property("qtContainerElements");
    if (!containers.isArray())
        return roots;
    const int count = containers["length"].as<int>();
    for (int i = 0; i < count; ++i) {
        const emscripten::val container = containers[i];
        if (container.isNull() || container.isUndefined())
            continue;
        const emscripten::val host =
            container.call<emscripten::val>("querySelector", std::string("#qt-shadow-container"));
        if (!host.isNull() && !host["shadowRoot"].isNull())
            roots.push_back(host["shadowRoot"]);
    }
    return roots;
}

// The title bars are the page's own elements, which this Qt names a face no page has: they
// are drawn in the page's sans-serif face, as the game's captions are, and on a screen worked
// by fingers their close boxes are big enough for one.
void styleTitleBars()
{
    const emscripten::val document = emscripten::val::global("document");
    for (emscripten::val root : screenRoots()) {
        emscripten::val style = document.call<emscripten::val>("createElement", std::string("style"));
        style.set("textContent",
                  std::string(".title-bar .window-name { font-family: 'Liberation Sans', Arial, "
                              "Helvetica, sans-serif; }\n"
                              // Until the game's icon comes, after the first picture, Qt's
                              // own logo would stand in its place.
                              ".title-bar > :first-child img[src^='data:image/svg'] { "
                              "visibility: hidden; }\n"
                              "@media (pointer: coarse) { .title-bar .image-button { width: 28px; "
                              "height: 28px; } }\n"));
        root.call<void>("appendChild", style);
    }
}

// A press on the page beside the windows closes an open menu, as a click outside it does on
// the desktop: this Qt hears only what lands on a window, and a finger has nothing else to
// close a menu with.
void closeMenusBeside()
{
    static std::vector<std::unique_ptr<qstdweb::EventCallback>> listeners;
    for (const emscripten::val &root : screenRoots()) {
        const emscripten::val screen = root.call<emscripten::val>("querySelector", std::string(".qt-screen"));
        if (screen.isNull() || screen.isUndefined())
            continue;
        listeners.push_back(
            std::make_unique<qstdweb::EventCallback>(screen, "pointerdown", [screen](emscripten::val event) {
                if (event["target"].strictlyEquals(screen) && QApplication::activePopupWidget())
                    QGuiApplicationPrivate::closeAllPopups();
            }));
    }
}

// The countdown and the health, told to the page whenever either changes, so that it can
// speak them in the page.
class StatusToPage final : public QObject {
public:
    StatusToPage(QLabel *countdown, TGauge *health)
        : QObject(countdown), m_countdown(countdown), m_health(health)
    {
        countdown->installEventFilter(this);
        connect(health, &QProgressBar::valueChanged, this, &StatusToPage::tell);
    }

protected:
    // The countdown's label is painted whenever its number changes, the first time with the
    // game window's first picture. The page hears of it once the picture is painted: changing
    // the page meanwhile would hold back that picture.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_countdown && event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QTimer::singleShot(0, this, [this] {
                m_painted = false;
                tell();
            });
        }
        return false;
    }

private:
    void tell()
    {
        const QString countdown = m_countdown->text();
        const int health = m_health->PercentDone();
        if (countdown == m_toldCountdown && health == m_toldHealth)
            return;
        m_toldCountdown = countdown;
        m_toldHealth = health;
        tellPage("tulvobashStatus", countdown.toStdString(), health);
    }

    QLabel *m_countdown;
    TGauge *m_health;
    QString m_toldCountdown;
    int m_toldHealth = -1;
    bool m_painted = false;
};

} // namespace

namespace host {

// In a page the program is the module it loads: the browser gives it no path of its own.
QString programFile()
{
    return QStringLiteral(TULVO_WEB_PROGRAM);
}

// Qt's Russian texts come in the data package: this Qt reads no configuration file that could
// say where they are.
QString translations()
{
    return QStringLiteral("/qt/translations");
}

void prepare()
{
    // A page has no fonts of the system's: the design's face comes in the data package, and
    // Qt's own windows speak in it too. The build names the files it packed: listing their
    // folder cost the start more than adding them.
    const QDir fonts(QStringLiteral("/fonts"));
    QString family;
    for (const QString &file : QStringLiteral(TULVO_WEB_FONTS).split(u',', Qt::SkipEmptyParts)) {
        const QStringList families =
            QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(fonts.filePath(file)));
        if (family.isEmpty() && !families.isEmpty())
            family = families.constFirst();
    }
    if (!family.isEmpty()) {
        QFont font = QApplication::font();
        font.setFamilies({family});
        QApplication::setFont(font);
    }

    // The page's windows are drawn in Fusion. The first menu bar would otherwise read and
    // decode its extension button's pictures before the game window's first picture, for a
    // button that a bar which fits never shows.
    QApplication::setStyle(new MenuBarStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
    const auto frames = std::make_shared<PageFrames>();
    setHostPolicy({frames, frames, frames, std::make_shared<PageLoops>()});
    if (QScreen *screen = QGuiApplication::primaryScreen())
        new PageScale(screen);
    qApp->installEventFilter(new MenuKeys);
    qApp->installEventFilter(new KeyboardKeeper);
}

// The browser runs the loop and exec() never returns: when the game window closes, the page
// is told, so that it can say the game is over where the window was. Qt is not asked to quit:
// its exit would end the loop of that exec(), which is gone.
void beforeLoop()
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(qApp, &QGuiApplication::lastWindowClosed, [] { tellPage("tulvobashEnded"); });
    styleTitleBars();
    closeMenusBeside();
    if (Form1 && Form1->Label1 && Form1->Gauge1)
        new StatusToPage(Form1->Label1, Form1->Gauge1);
}

// The window's own posted work (its layout asked for again, its polish, the fit to the page)
// is done before its first picture: the browser may ask for that picture before the loop
// comes to the work, which would then paint the whole window a second time before it shows.
void shown()
{
    QCoreApplication::sendPostedEvents();
}

} // namespace host
