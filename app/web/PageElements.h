#pragma once

#include <QSizeF>

#include <emscripten/val.h>

#include <string>
#include <utility>

// The page round the game's windows: what the page is told, and the elements this Qt makes in
// it (the title bars, the canvases, the screen reader's switch), styled and named for players.
namespace web {

// Calls the page's function `name` with `args`, where the page has given one.
template <typename... Args>
void tellPage(const char *name, Args &&...args)
{
    const emscripten::val function = emscripten::val::module_property(name);
    if (function.typeOf().as<std::string>() == "function")
        function(std::forward<Args>(args)...);
}

// The corner at its bottom left that the page keeps for its own links, its margins on every
// side included, in the page's pixels: empty where the page keeps none.
QSizeF pageCorner();

// The title bars are drawn in the page's sans-serif face, as the game's captions are, and on a
// screen worked by fingers their close boxes are big enough for one.
void styleTitleBars();

// A press on the page beside the windows closes an open menu, as a click outside it does on
// the desktop: this Qt hears only what lands on a window, and a finger has nothing else to
// close a menu with.
void closeMenusBeside();

// Every window's canvas, the buttons of its title bar and the switch that lets a screen reader
// into the windows are named in Russian as each window shows: the page speaks one language.
void nameElements();

} // namespace web
