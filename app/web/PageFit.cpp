#include "app/web/PageFit.h"

#include <algorithm>
#include <limits>

namespace web {
namespace {

// The largest scale at which a window's side of `designed` Qt's pixels designed whole, or of
// `client` Qt's pixels within a `frame` of the page's, fits `room`: none where the frame alone
// does not.
qreal largestAlong(qreal room, qreal designed, qreal client, qreal frame)
{
    if (room < frame)
        return 0;
    qreal scale = std::numeric_limits<qreal>::infinity();
    if (designed > 0)
        scale = std::min(scale, room / designed);
    if (client > 0)
        scale = std::min(scale, (room - frame) / client);
    return scale;
}

} // namespace

QSizeF PageWindow::outerAt(qreal scale) const
{
    return {std::max(scale * designed.width(), scale * client.width() + frame.width()),
            std::max(scale * designed.height(), scale * client.height() + frame.height())};
}

qreal largestScale(const QSizeF &page, const QSizeF &corner, std::span<const PageWindow> windows, qreal least)
{
    qreal scale = 1;
    for (const PageWindow &w : windows) {
        const auto across = [&w](qreal room) {
            return largestAlong(room, w.designed.width(), w.client.width(), w.frame.width());
        };
        const auto down = [&w](qreal room) {
            return largestAlong(room, w.designed.height(), w.client.height(), w.frame.height());
        };
        // A window in the middle of the page is clear of the corner once it leaves the corner's
        // width free on either side of it, or its height above and below it.
        const qreal clear =
            std::max(across(page.width() - 2 * corner.width()), down(page.height() - 2 * corner.height()));
        scale = std::min({scale, across(page.width()), down(page.height()), clear});
    }
    return std::max(scale, least);
}

} // namespace web
