#pragma once

#include <QIcon>
#include <QPixmap>

// The pictures the windows show, compiled in: the About picture and the game's icon.
namespace design {

// The About picture for a window of `devicePixelRatio`: the design picture at 1 (or below),
// else the one drawn at twice the size, smoothed down to the ratio when that is not 2. Its
// size in the window is the design's either way.
QPixmap aboutPicture(qreal devicePixelRatio);
// The game's icon with every size it is drawn in, for the window system to pick from.
QIcon iconPicture();
// The 32-pixel icon alone: what the application and its windows carry until the first window
// has been painted.
QIcon firstIcon();

} // namespace design
