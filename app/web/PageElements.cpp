/*
 * Reaches from the program into the page that hosts it: asks the page how much of its corner to
 * leave free, and styles, labels and listens to the elements Qt's plugin builds there. Those
 * elements sit in shadow roots, so the work goes root by root through qtwasm::screenRoots. Styling
 * and the press listener are applied once, to the roots present at the call. Labels are set again
 * after every window show, through an event filter on the application and a queued call.
 */
#include "app/web/PageElements.h"

#include "app/web/QtWasm.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <array>

namespace web {

QSizeF pageCorner()
{
    const emscripten::val function = emscripten::val::module_property("tulvobashCorner");
    // A property the page has not set comes back as undefined, and calling it would throw.
    if (function.typeOf().as<std::string>() != "function")
        return {};
    const emscripten::val corner = function();
    // A default QSizeF is -1 by -1, which leaves largestScale unconstrained: on a page 800 wide
    // the room clear of the corner comes to 800 + 2 = 802, never tighter than the page itself.
    if (!corner.isArray() || corner["length"].as<int>() != 2)
        return {};
    return {corner[0].as<double>(), corner[1].as<double>()};
}

void styleTitleBars()
{
    using namespace qtwasm::titleBar;
    // The trailing space makes a descendant selector, ".title-bar .window-name". The logo's rule
    // uses " > " instead, so that its ":first-child" can match only a direct child of the bar.
    const std::string in = std::string(bar) + " ";
    const std::string css =
        in + std::string(name) + " { font-family: 'Liberation Sans', Arial, Helvetica, sans-serif; }\n" +
        // Until the game's icon comes, after the first picture, Qt's own logo would stand in its
        // place.
        std::string(bar) + " > " + std::string(logo) + " { visibility: hidden; }\n" +
        "@media (pointer: coarse) { " + in + std::string(buttons) + " { width: 28px; height: 28px; } }\n";
    const emscripten::val document = emscripten::val::global("document");
    // Rules in the document's own style sheets do not reach into a shadow root, and an element has
    // one parent at a time, so every root gets a style element of its own.
    for (emscripten::val root : qtwasm::screenRoots()) {
        emscripten::val style = document.call<emscripten::val>("createElement", std::string("style"));
        style.set("textContent", css);
        root.call<void>("appendChild", style);
    }
}

void closeMenusBeside()
{
    for (const emscripten::val &root : qtwasm::screenRoots()) {
        const emscripten::val screen = qtwasm::screenOf(root);
        if (screen.isNull() || screen.isUndefined())
            continue;
        qtwasm::listen(screen, "pointerdown", [screen](const emscripten::val &event) {
            // A press on a window has an element inside the screen as its target, so it fails this
            // test and is left to Qt.
            if (event["target"].strictlyEquals(screen) && QApplication::activePopupWidget())
                qtwasm::closePopups();
        });
    }
}

namespace {

void setAttribute(const emscripten::val &element, const char *name, const std::string &value)
{
    element.call<void>("setAttribute", std::string(name), value);
}

// The icon says nothing the title does not; the others say what they do.
void nameTitleBar(const emscripten::val &bar)
{
    static constexpr std::array<const char *, 4> names{nullptr, "Восстановить", "Развернуть", "Закрыть"};
    const emscripten::val buttons =
        bar.call<emscripten::val>("querySelectorAll", std::string(qtwasm::titleBar::buttons));
    const int count = buttons["length"].as<int>();
    for (int i = 0; i < count; ++i) {
        const emscripten::val button = buttons[i];
        const emscripten::val pictures = button.call<emscripten::val>("querySelectorAll", std::string("img"));
        for (int j = 0; j < pictures["length"].as<int>(); ++j)
            setAttribute(pictures[j], "alt", "");
        // Index 0, the icon, has no name, and a button past the fourth would have none either:
        // both are hidden from screen readers.
        if (i >= int(names.size()) || !names[std::size_t(i)]) {
            setAttribute(button, "aria-hidden", "true");
            continue;
        }
        setAttribute(button, "role", "button");
        setAttribute(button, "aria-label", names[std::size_t(i)]);
    }
}

void nameWindow(const QWindow *window)
{
    const emscripten::val canvas = qtwasm::windowCanvas(window);
    if (canvas.isNull())
        return;
    // The window's picture, worked by keys and pointer as a whole, is named by the window's
    // title. It stays hidden from screen readers as Qt made it: shown to them, Firefox no
    // longer hands it the keys (Enter stopped closing a box over a dialog).
    setAttribute(canvas, "role", "application");
    // The title is read as it stands now; a later change reaches the label when the window next
    // shows.
    setAttribute(canvas, "aria-label", window->title().toStdString());
}

// Goes over every bar and switch again, not just the new window's; setting the same values twice
// changes nothing.
void nameScreens()
{
    for (const emscripten::val &root : qtwasm::screenRoots()) {
        const emscripten::val bars =
            root.call<emscripten::val>("querySelectorAll", std::string(qtwasm::titleBar::bar));
        for (int i = 0; i < bars["length"].as<int>(); ++i)
            nameTitleBar(bars[i]);
        const emscripten::val switches =
            root.call<emscripten::val>("querySelectorAll", std::string(qtwasm::screenReaderSwitch));
        for (int i = 0; i < switches["length"].as<int>(); ++i)
            switches[i].set("innerText", std::string("Включить чтение с экрана"));
    }
}

class ElementNames final : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow()) {
            QWidget *window = static_cast<QWidget *>(watched);
            // Once the page has the window's elements.
            QMetaObject::invokeMethod(
                this,
                [window = QPointer<QWidget>(window)] {
                    // The window may have been deleted before the queued call runs, hence the
                    // QPointer; the screens are named all the same.
                    if (window && window->windowHandle())
                        nameWindow(window->windowHandle());
                    nameScreens();
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

// Call it before the first window shows: the canvas of a window already up stays unnamed until
// that window shows again.
void nameElements()
{
    qApp->installEventFilter(new ElementNames);
}

} // namespace web
