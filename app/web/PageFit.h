#pragma once

#include <QSizeF>

#include <span>

// How large the game can be shown on a page: plain arithmetic, apart from the page it serves,
// so that the desktop's tests can hold it to its sums.
namespace web {

// A window as it comes out on the page at a scale: the parts of it that scale, in Qt's pixels,
// and the frame round it that the page draws at its own size.
struct PageWindow {
    // Designed by its outer size, frame included (empty where it is sized by its content): at a
    // scale the window takes that size in Qt's pixels, its client area what the frame leaves.
    QSizeF designed;
    // The least client area (a window sized by its content: its size), in Qt's pixels: where
    // the frame leaves less of the designed size, the window grows past it.
    QSizeF client;
    // The frame, in the page's pixels.
    QSizeF frame;

    // The whole window, frame and all, at `scale`, in the page's pixels.
    QSizeF outerAt(qreal scale) const;
};

// The largest scale, at most 1, at which each window, whole and in the middle of `page`, stands
// clear of the corner the page keeps at its bottom left (`corner`, its own margins included):
// beside it, or above it. In the page's pixels. Never below `least`, so that something can
// still be read and hit on a page too small for the windows.
qreal largestScale(const QSizeF &page, const QSizeF &corner, std::span<const PageWindow> windows,
                   qreal least = 0.25);

} // namespace web
