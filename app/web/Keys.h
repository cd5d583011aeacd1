#pragma once

namespace web {

// The keyboard's way into the menu bar, as on the desktop: Alt pressed and let go alone, or
// F10, puts the bar in keyboard mode (its first menu lit, Down opens it, Escape leaves). This Qt
// does the same for Alt only where the browser hands it the keys as a desktop does; where it
// did, it is left alone.
void keepMenuKeys();

// The browser sends the keys to the element that has its focus. When a window goes (a menu, a
// box, a dialog) the browser's focus goes with it to the page itself, where this Qt hears no key
// any more, though a window of the game still has Qt's focus: that window's canvas takes the
// browser's focus back.
void keepKeysWithActiveWindow();

} // namespace web
