#include "app/web/PageElements.h"

#include "app/web/QtWasm.h"

#include <QApplication>

namespace web {

void styleTitleBars()
{
    using namespace qtwasm::titleBar;
    const std::string in = std::string(bar) + " ";
    const std::string css =
        in + std::string(name) + " { font-family: 'Liberation Sans', Arial, Helvetica, sans-serif; }\n" +
        // Until the game's icon comes, after the first picture, Qt's own logo would stand in its
        // place.
        std::string(bar) + " > " + std::string(logo) + " { visibility: hidden; }\n" +
        "@media (pointer: coarse) { " + in + std::string(buttons) + " { width: 28px; height: 28px; } }\n";
    const emscripten::val document = emscripten::val::global("document");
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
            if (event["target"].strictlyEquals(screen) && QApplication::activePopupWidget())
                qtwasm::closePopups();
        });
    }
}

} // namespace web
