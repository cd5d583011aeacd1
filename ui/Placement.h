#pragma once

#include "ui/HostPolicy.h"

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <memory>

class QFont;
class QString;
class QWidget;

// Where the windows stand: by their outer frame, which is the window manager's, so that the
// designed outer rectangle is what the player sees. Frames come in device pixels (WindowFrame.h);
// Qt places windows in logical ones; the two meet here, once.
namespace placement {

// How wide a window must be for the window manager to show `title` in full beside its
// buttons, measured in a caption face derived from `font`.
int titleBarWidth(const QString &title, const QFont &font);

// Where a window designed at `outer` goes on a screen whose free area is `available`: exactly
// the designed place where it fits, else moved in just far enough to show whole (its top left
// corner where it is larger than the area, so the menu bar stays in reach).
QRect fitOnScreen(const QRect &outer, const QRect &available);

// Whether a window manager could mean `frame` around a window of `window` size on a screen of
// `screen` size: no side negative, and neither the frame's width nor its height as large as
// the window or the screen.
bool isFrame(const QMargins &frame, const QSize &window, const QSize &screen);

// The client area inside an outer frame `outer` whose window manager draws `frame`; an empty
// rectangle at the outer one's corner when the frame leaves no room, whatever the values.
QRect clientRectFor(const QRect &outer, const QMargins &frame);

// Qt's logical pixels to the window system's device pixels at `factor` on a screen whose top
// left corner is `origin` (the same in both), rounded as Qt rounds, and back.
QRect toDevice(const QRect &logical, qreal factor, const QPoint &origin);
QRect toLogical(const QRect &device, qreal factor, const QPoint &origin);

// Places a top-level window so that its outer frame is `outer`, once the frame is known,
// while the window never gets smaller than `minClient` (when given). The host's policy gives
// the frames and the place (parts it leaves null are the platform's).
void placeOuter(QWidget *window, const QRect &outer, const QSize &minClient,
                const HostPolicy &host = hostPolicy());

// Centres a top-level window on its screen, the window manager's frame included, when it is
// first shown.
void centreOnScreen(QWidget *window, const HostPolicy &host = hostPolicy());

// The outer size `window` was designed at, frame included, when it is placed by placeOuter; an
// invalid size for a window that takes the size of its content.
QSize designedOuterSize(const QWidget *window);

} // namespace placement
