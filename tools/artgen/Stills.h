#pragma once

#include <QImage>

#include <array>

// The pictures that are not clips: the window icon and the About picture.
namespace artgen {

// The icon's sizes: 32 is the one the window uses, the others are for desktops.
inline constexpr std::array<int, 6> IconSizes{16, 32, 48, 64, 128, 256};
inline constexpr int AboutWidth = 223;
inline constexpr int AboutHeight = 228;

// Tulvo's face on a coloured square, 24-bit colour.
QImage drawIcon(int size);

// The game's title over a coloured background, a small Tulvo, and the web-site address.
QImage drawAboutPicture();

} // namespace artgen
