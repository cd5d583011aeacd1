#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QMargins>
#include <QPixmap>
#include <QRect>
#include <QString>

class QEvent;
class QWidget;

// The look the windows were designed with: colours, fonts, pictures and exact placement.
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
// Reading the system's fonts is the longest step of start-up. Where the platform's fonts come
// from fontconfig, this reads its configuration on a thread of its own, once, while the
// application object is built, so that it is done, or nearly so, when the first caption needs it.
void readFontConfigurationAhead();
inline QFont windowFont()
{
    return designFont(11);
}

// Fills the widget's background with `color`; children without a background of their own
// show it through.
void setBackground(QWidget *widget, const QColor &color);

// The client area inside an outer frame `outer` whose window manager draws `frame`.
QRect clientRectFor(const QRect &outer, const QMargins &frame);

// Places a top-level window so that its outer frame is `outer`, once the frame is known,
// while the window never gets smaller than `minClient` (when given).
void placeOuter(QWidget *window, const QRect &outer, const QSize &minClient);

// Where a window designed at `outer` goes on a screen whose free area is `available`: exactly
// the designed place where it fits, else moved in just far enough to show whole (its top left
// corner where it is larger than the area, so the menu bar stays in reach).
QRect fitOnScreen(const QRect &outer, const QRect &available);

// Centres a top-level window on its screen, the window manager's frame included, when it is
// first shown.
void centreOnScreen(QWidget *window);

// The About picture for a window of `devicePixelRatio`: the design picture at 1 (or below),
// else the one drawn at twice the size, smoothed down to the ratio when that is not 2. Its
// size in the window is the design's either way.
QPixmap aboutPicture(qreal devicePixelRatio);
// The game's icon with every size it is drawn in, for the window system to pick from.
QIcon iconPicture();
// The 32-pixel icon alone: what the application and its windows carry until the first window
// has been painted.
QIcon firstIcon();
// Gives `window` the first icon at once, and `window` and the application every size once
// `window` has been painted, so that decoding them all never holds up its first picture.
void setGameIcon(QWidget *window);

// True for the events a widget gets when its window's device pixel ratio may have changed: the
// move to another screen on every Qt 6, and the ratio's own notice from Qt 6.6 on.
bool isPixelRatioChange(const QEvent *event);

} // namespace design
