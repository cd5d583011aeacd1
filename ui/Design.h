#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <functional>

class QWidget;

// The look the windows were designed with: colours, fonts and pictures (where they stand is
// ui/Placement.h).
namespace design {

inline QColor clMaroon()
{
    return QColor(128, 0, 0);
}
inline QColor clLime()
{
    return QColor(0, 255, 0);
}
inline QColor clPurple()
{
    return QColor(128, 0, 128);
}
inline QColor clWhite()
{
    return QColor(255, 255, 255);
}
inline QColor clBlack()
{
    return QColor(0, 0, 0);
}
QColor clBtnFace(); // the system's button face

// "MS Sans Serif" at `pixelHeight`, falling back to a sans-serif face of similar width.
QFont designFont(int pixelHeight, bool bold = false);
inline QFont windowFont()
{
    return designFont(11);
}

// Fills the widget's background with `color`; children without a background of their own
// show it through.
void setBackground(QWidget *widget, const QColor &color);

// The About picture for a window of `devicePixelRatio`: the design picture at 1 (or below),
// else the one drawn at twice the size, smoothed down to the ratio when that is not 2. Its
// size in the window is the design's either way.
QPixmap aboutPicture(qreal devicePixelRatio);
// The game's icon with every size it is drawn in, for the window system to pick from.
QIcon iconPicture();
// The 32-pixel icon alone: what the application and its windows carry until the first window
// has been painted.
QIcon firstIcon();
// Gives `window` the first icon at once (where the platform's frames want it before the first
// paint), and `window` and the application every size once `window` has been painted, so that
// decoding them all never holds up its first picture.
void setGameIcon(QWidget *window);

// Calls `changed` whenever the device pixel ratio of `widget`'s window may have changed: on the
// window's move to another screen, and from Qt 6.6 on at the ratio's own notice.
void followPixelRatio(QWidget *widget, std::function<void()> changed);

} // namespace design
