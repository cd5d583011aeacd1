#include "app/web/QtWasm.h"

#include <QApplication>
#include <QList>
#include <QMenuBar>
#include <QRect>
#include <QScreen>
#include <QWindow>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qhighdpiscaling_p.h>
#include <QtWidgets/private/qmenubar_p.h>
#include <qpa/qplatformscreen.h>
#include <qpa/qplatformwindow.h>
#include <qpa/qwindowsysteminterface.h>

#include <emscripten/bind.h>

#include <string>
#include <utility>

namespace qtwasm {

QMargins windowFrame(Qt::WindowFlags flags)
{
    if (flags.testFlag(Qt::FramelessWindowHint) || (flags & Qt::WindowType_Mask) == Qt::Popup)
        return {};
    return {4, 4 + 22, 4, 4};
}

// The platform screen's ratio is the browser's own; QScreen's has Qt's scale in it.
qreal pageDensity(const QScreen *screen)
{
    return screen ? screen->handle()->devicePixelRatio() : 1;
}

QSize pageArea(const QScreen *screen)
{
    return screen->handle()->availableGeometry().size();
}

void setScreenScale(QScreen *screen, qreal scale)
{
    // Each window keeps its place and size in Qt's pixels across the change; the platform is
    // told the page's pixels that now make them, and the new density to draw for.
    QList<std::pair<QWindow *, QRect>> windows;
    for (QWindow *window : QGuiApplication::topLevelWindows())
        if (window->handle())
            windows.append({window, window->geometry()});
    QHighDpiScaling::setScreenFactor(screen, scale);
    for (const auto &[window, geometry] : windows) {
        window->handle()->setGeometry(QHighDpi::toNativeWindowGeometry(geometry, window));
        QWindowSystemInterface::handleWindowDevicePixelRatioChanged<
            QWindowSystemInterface::SynchronousDelivery>(window);
    }
}

void closePopups()
{
    QGuiApplicationPrivate::closeAllPopups();
}

namespace {

QMenuBarPrivate *privateOf(QMenuBar *bar)
{
    return static_cast<QMenuBarPrivate *>(QObjectPrivate::get(bar));
}

// An event listener of the page's that calls a function of the program's.
class Listener {
public:
    explicit Listener(std::function<void(emscripten::val)> handler) : m_handler(std::move(handler)) {}
    void handleEvent(emscripten::val event) const { m_handler(std::move(event)); }

private:
    std::function<void(emscripten::val)> m_handler;
};

} // namespace

bool inKeyboardMode(QMenuBar *bar)
{
    return privateOf(bar)->keyboardState;
}

void setKeyboardMode(QMenuBar *bar, bool on)
{
    privateOf(bar)->setKeyboardMode(on);
}

emscripten::val windowCanvas(const QWindow *window)
{
    if (!window || !window->handle())
        return emscripten::val::null();
    // The plugin files each window's canvas under this name for emscripten's own lookups.
    const emscripten::val canvas = emscripten::val::module_property(
        "specialHTMLTargets")[std::string("!qtwindow") + std::to_string(window->winId())];
    return canvas.isUndefined() ? emscripten::val::null() : canvas;
}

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

emscripten::val screenOf(const emscripten::val &root)
{
    return root.call<emscripten::val>("querySelector", std::string(".qt-screen"));
}

void listen(const emscripten::val &element, const char *type, std::function<void(emscripten::val)> handler)
{
    // Heard on the way down: the plugin's own listeners stop some events from going further up.
    element.call<void>("addEventListener", std::string(type), emscripten::val(Listener(std::move(handler))),
                       true);
}

} // namespace qtwasm

EMSCRIPTEN_BINDINGS(tulvobash_listener)
{
    emscripten::class_<qtwasm::Listener>("TulvobashListener")
        .function("handleEvent", &qtwasm::Listener::handleEvent);
}
