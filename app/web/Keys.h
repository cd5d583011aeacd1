#pragma once

namespace web {

// The keyboard's way into the menu bar, as on the desktop: Alt pressed and let go alone, or
// F10, puts the bar in keyboard mode (its first menu lit, Down opens it, Escape leaves). This Qt
// does the same for Alt only where the browser hands it the keys as a desktop does; where it
// did, it is left alone.
void keepMenuKeys();

// The browser sends the keys to the element that has its focus; this Qt hears them only on the
// canvas of a window, or on its own text field. Where the browser's focus has gone elsewhere
// (a window, menu or box has gone with it, or a press on a title bar or beside the windows
// took it, though Qt keeps its active window) the canvas of the window that has Qt's focus
// takes it back after each press and each window that goes, so that the keys go on reaching
// the active window.
void keepKeysWithActiveWindow();

} // namespace web
