#pragma once

#include "tulvo/IconSizes.h"

#include <QByteArray>
#include <QImage>

#include <array>

class QPainter;

// The pictures that are not clips: the window icon and the About picture.
namespace artgen {

// The icon's sizes: the window carries them all, desktops pick theirs.
using tulvo::IconSizes;
// The scalable icon's own units: one per pixel of the largest PNG.
inline constexpr int ScalableIconSize = 256;
inline constexpr int AboutWidth = 223;
inline constexpr int AboutHeight = 228;

// Tulvo's face on a transparent square of `size` pixels, drawn with `p` (a picture or the
// scalable icon).
void paintIcon(QPainter &p, int size);
// The same as a picture with alpha.
QImage drawIcon(int size);
// The same as SVG, for desktops that scale the icon to any size.
QByteArray drawScalableIcon();

// The game's title over a coloured background, a small Tulvo, and the web-site address;
// `scale` draws it that many times larger (the picture for high-density screens).
QImage drawAboutPicture(int scale = 1);

} // namespace artgen
