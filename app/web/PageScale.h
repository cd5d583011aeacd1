#pragma once

class QScreen;

namespace web {

// Where the page is smaller than a window's design, the game is shown smaller as a whole: one
// scale for the page's screen, the largest at most 1 at which every window shown fits whole,
// its title bar and frame (which the page draws at its own size) included, clear of the page's
// own links in its corner. Worked out again when the page changes size or turns and when a
// window comes, goes or changes size. The windows keep their designed sizes in Qt's pixels;
// their pictures are drawn for the density that results, so they stay sharp. Lives as long as
// `screen`.
void fitToPage(QScreen *screen);

} // namespace web
