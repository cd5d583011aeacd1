#pragma once

#include "ui/WindowFrame.h"

#include <memory>

// The X11 window manager's word on its frames (_NET_FRAME_EXTENTS): asked for before a window
// is first shown, and followed afterwards; where the manager never names them, Qt's measure.
// Null when the application does not run on X11. Built where the build has libxcb.
std::shared_ptr<FrameSource> x11Frames();
