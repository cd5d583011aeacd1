#pragma once

#include <QMargins>
#include <QSize>
#include <QtGlobal>

#include <emscripten/val.h>

#include <functional>
#include <string_view>
#include <vector>

class QMenuBar;
class QScreen;
class QWindow;

// What the page's host needs of Qt's insides (private classes, the platform's own API) and of
// the elements Qt's WebAssembly plugin makes in the page. None of it is promised from one Qt
// release to the next: every item was read from Qt 6.8.2's sources (qtbase's
// src/plugins/platforms/wasm, src/gui/kernel and src/widgets/widgets), and the rest of the host
// reaches Qt's insides through this header alone. On another Qt, check each item against that
// Qt's sources before changing the version below.
#if QT_VERSION != QT_VERSION_CHECK(6, 8, 2)
#error "app/web/QtWasm was read from Qt 6.8.2: check its items against this Qt, then change the version"
#endif

namespace qtwasm {

// The frame the plugin draws round a window that has one, in the page's pixels, whatever the
// scale: a border of 4 all round and, above, a title bar of 18 with 4 below it. Read from the
// page's layout it comes out empty or short while the window is laid out again.
QMargins windowFrame(Qt::WindowFlags flags);

// The page's pixels to a CSS pixel on `screen` (the browser's devicePixelRatio), whatever
// scale Qt has been told to apply.
qreal pageDensity(const QScreen *screen);

// The size of the page's free area for windows, in the page's pixels.
QSize pageArea(const QScreen *screen);

// Shows everything on `screen` at `scale` of Qt's pixels to the page's: every window keeps its
// place and size in Qt's pixels and is drawn for the density that results.
void setScreenScale(QScreen *screen, qreal scale);

// Closes every open menu and tool tip, as a press outside them does on a desktop.
void closePopups();

// Whether the bar is in keyboard mode (its first menu lit; Down opens it), and putting it in or
// out of that mode, as Alt does on a desktop.
bool inKeyboardMode(QMenuBar *bar);
void setKeyboardMode(QMenuBar *bar, bool on);

// The canvas a window is drawn into (null where it has none).
emscripten::val windowCanvas(const QWindow *window);

// The shadow roots in which the plugin builds the page's screens, one in each container.
std::vector<emscripten::val> screenRoots();

// In a screen's shadow root: the screen itself (the page behind the windows).
emscripten::val screenOf(const emscripten::val &root);

// Calls `handler` with each `type` event on `element`, for as long as the program runs.
void listen(const emscripten::val &element, const char *type, std::function<void(emscripten::val)> handler);

// The classes the plugin gives a title bar's parts, as CSS selectors: the bar below a screen's
// root, its parts below the bar.
namespace titleBar {
inline constexpr std::string_view bar = ".title-bar";
inline constexpr std::string_view name = ".window-name";
// The bar's buttons, in this order: the window's icon, restore, maximise, close.
inline constexpr std::string_view buttons = ".image-button";
// The icon's picture: Qt's logo until the window has an icon of its own.
inline constexpr std::string_view logo = ":first-child img[src^='data:image/svg']";
} // namespace titleBar

// The button the plugin puts in each window to let a screen reader into the windows; its text
// is the plugin's own, in English.
inline constexpr std::string_view screenReaderSwitch = "button.hidden-visually-read-by-screen-reader";

} // namespace qtwasm
