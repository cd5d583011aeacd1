#pragma once

#include <QMargins>

#include <chrono>
#include <functional>
#include <optional>

class QObject;
class QWindow;

// The frame the window manager will draw around `window`, asked for before the window is
// mapped, so that it can be sized and placed by its outer frame from the first picture on.
// Asked again after the window's size limits change, the answer follows them.
// Nothing when the platform cannot say: no X11, no window manager, or none that answers
// within `wait`.
std::optional<QMargins> announcedFrame(QWindow *window, std::chrono::milliseconds wait);

// Calls `drawn` with the frame each time the window manager says it drew one around `window`,
// for as long as `context` lives. Qt itself learns of a frame only when the window is next
// configured, which a window left where it asked to be may never be.
void watchFrame(QWindow *window, QObject *context, std::function<void(const QMargins &)> drawn);
