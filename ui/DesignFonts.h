#pragma once

#include <QFont>

// The faces the windows' captions were laid out in.
namespace design {

// "MS Sans Serif" at `pixelHeight`, falling back to a sans-serif face of similar width.
QFont designFont(int pixelHeight, bool bold = false);
inline QFont windowFont()
{
    return designFont(11);
}

} // namespace design
