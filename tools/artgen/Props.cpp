/*
 * Paints the weapons and blow effects as vector paths on the caller's QPainter. Most weapons are
 * laid out in their own units around the contact point: placed() turns position, angle and scale
 * into one transform, and paths are mapped through it before being filled and stroked. The vice
 * works directly in frame coordinates instead. Parts go down back to front, with outlines after
 * shading, which would otherwise cover the line's inner half. No state is kept between calls;
 * irregular shapes vary through a Jitter built from the caller's seed.
 */
#include "tools/artgen/Props.h"

#include "tools/artgen/Draw.h"
#include "tools/artgen/Look.h"

#include <QPainter>
#include <QTransform>

#include <cmath>
#include <numbers>

namespace artgen {

namespace {

// Default outline width, in the painter's units rather than a shape's own.
constexpr double Line = 2.6;

// Unit vector for an angle in degrees. The screen's y grows downwards, so 90 gives (0, 1) and
// positive angles run clockwise.
QPointF direction(double angleDeg)
{
    const double a = angleDeg * std::numbers::pi / 180.0;
    return {std::cos(a), std::sin(a)};
}

// Qt applies the last call first: a point is scaled, then turned, then moved, so the shape's
// origin lands on `at` whatever the angle and scale. With `at` (100, 50), 90 degrees and scale 2,
// the point (10, 0) becomes (20, 0), then (0, 20), then (100, 70).
QTransform placed(QPointF at, double angleDeg, double scale = 1.0)
{
    QTransform t;
    t.translate(at.x(), at.y());
    t.rotate(angleDeg);
    t.scale(scale, scale);
    return t;
}

// Maps the path instead of transforming the painter, so `width` is not multiplied by the scale in
// `t`.
void shape(QPainter &p, const QTransform &t, const QPainterPath &path, QRgb fill, double width = Line)
{
    fillOutline(p, t.map(path), fill, width);
}

// A sleeve from off-frame ending in a cuff at `cuff`, in the shape's own units.
void drawSleeve(QPainter &p, const QTransform &t, double cuff, double back, double halfHeight)
{
    const QPainterPath sleeve = roundRectPath(back, -halfHeight, cuff - back, 2 * halfHeight, 5);
    fillOnly(p, t.map(sleeve), look::Sleeve);
    // Stripes are placed from the cuff, so they keep their distance from the hand however long the
    // sleeve is. For a cuff at -40 they cover x -68 to -62 and -57 to -51. They stick out 2 above
    // and below, and the intersection trims them to the sleeve.
    for (const double x : {cuff - 28, cuff - 17})
        fillOnly(p, t.map(sleeve.intersected(roundRectPath(x, -halfHeight - 2, 6, 2 * halfHeight + 4, 0))),
                 look::SleeveStripe);
    strokeOnly(p, t.map(sleeve), look::Ink, Line);
}

} // namespace

void drawFist(QPainter &p, QPointF knuckles, double angleDeg, double scale)
{
    const QTransform t = placed(knuckles, angleDeg, scale);
    // The sleeve goes first: its cuff reaches 10 units under the back of the hand, which starts at
    // -50, so no gap shows at the wrist.
    drawSleeve(p, t, -40, -260, 20);
    const QPainterPath back = roundRectPath(-50, -25, 40, 50, 16);
    shape(p, t, back, look::Skin);
    fillOnly(p, t.map(back.intersected(roundRectPath(-50, 12, 40, 14, 0))), look::SkinShade);
    // Strokes this outline a second time, because the shade strip has painted over part of the one
    // shape() drew.
    strokeOnly(p, t.map(back), look::Ink, Line);
    // Four curled fingers make the front; the first knuckle row is the part that lands.
    for (int i = 0; i < 4; ++i) {
        // Four fingers of 12.5 fill the height from -25 to 25. They end at x = 0, which puts the
        // front of the fist on `knuckles`.
        const double y = -25 + i * 12.5;
        const QPainterPath finger = roundRectPath(-26, y, 26, 12.5, 6.2);
        shape(p, t, finger, look::Skin);
        QPainterPath crease;
        crease.moveTo(-13, y + 3.5);
        crease.quadTo(-10.5, y + 6.25, -13, y + 9);
        strokeOnly(p, t.map(crease), look::SkinShade, 1.6);
    }
    // The thumb folded over the middle fingers.
    shape(p, t, capsulePath({-44, 7}, {-16, 2}, 12), look::Skin);
    QPainterPath nail;
    nail.addEllipse(QPointF(-17, 2), 3.6, 3);
    fillOnly(p, t.map(nail), look::White, 0.7);
}

void drawHammer(QPainter &p, QPointF head, double angleDeg, double scale)
{
    const QTransform t = placed(head, angleDeg, scale);
    // Starts at 14, inside the head's right edge at 23; the head is painted later and hides the
    // overlap.
    const QPainterPath handle = roundRectPath(14, -8, 150, 16, 8);
    fillOnly(p, t.map(handle), look::Wood);
    fillOnly(p, t.map(handle.intersected(roundRectPath(14, 2.5, 150, 6, 0))), look::WoodShade);
    strokeOnly(p, t.map(handle), look::Ink, Line);
    const QPainterPath grip = roundRectPath(112, -9, 52, 18, 7);
    shape(p, t, grip, look::Wand);
    for (int i = 0; i < 4; ++i) {
        QPainterPath wrap;
        wrap.moveTo(120 + i * 11, -8);
        wrap.lineTo(116 + i * 11, 8);
        strokeOnly(p, t.map(wrap), look::Steel, 1.4);
    }
    // Centred on the origin, so turning the hammer swings the handle round the middle of the head.
    const QPainterPath steel = roundRectPath(-23, -44, 46, 88, 7);
    fillOnly(p, t.map(steel), look::Steel);
    fillOnly(p, t.map(steel.intersected(roundRectPath(8, -44, 16, 88, 0))), look::SteelShade);
    // Darker bands 11 deep at the two ends of the head: y -44 to -33 and 33 to 44.
    for (const double y : {-44.0, 33.0})
        fillOnly(p, t.map(steel.intersected(roundRectPath(-23, y, 46, 11, 0))), look::SteelShade);
    fillOnly(p, t.map(roundRectPath(-15, -30, 7, 60, 3.5)), look::SteelLight);
    strokeOnly(p, t.map(steel), look::Ink, Line + 0.4);
}

namespace {

// The vice: a big fixed jaw from our left, a narrow moving jaw from our right, and the screw
// that drives the moving jaw, with its T-handle sticking out on the right.
constexpr double ViceTop = 74;
// Lower edge of the iron. The steel plates stop 36 above it, at 186, just below the top of the
// screw at 184.
constexpr double ViceBottom = 222;
constexpr double ScrewY = 184;
// Shared by both layers: the moving jaw's outer edge lies at rightFace + 12 + 34, and the screw's
// handle sits 11 beyond it. Both functions must use the same width, or the handle would sink into
// the jaw or drift away from it.
constexpr double MovingJawWidth = 34;

} // namespace

void drawViceScrew(QPainter &p, double leftFace, double rightFace, double turn)
{
    // With rightFace 150 the handle stands at x = 207 and the jaw ends at 196. The rod runs from
    // 14 behind the left face to 4 past the handle.
    const double handleX = rightFace + 12 + MovingJawWidth + 11;
    const QPainterPath rod = roundRectPath(leftFace - 14, ScrewY, handleX - leftFace + 18, 13, 5);
    fillOnly(p, rod, look::Steel);
    QPainterPath threads;
    // Threads are 8 apart, so shifting them by the fraction of a turn makes the pattern repeat
    // after a whole one: turn 1.25 gives offset 2, the same as 0.25.
    const double offset = std::fmod(turn, 1.0) * 8;
    for (double x = leftFace - 14 + offset; x < handleX; x += 8) {
        threads.moveTo(x, ScrewY);
        threads.lineTo(x + 5, ScrewY + 13);
    }
    strokeOnly(p, threads.intersected(rod), look::SteelShade, 1.8);
    strokeOnly(p, rod, look::Ink, Line);
    // The handle bar turns with the screw: seen from the side it grows and shrinks.
    const double reach = 16 + 18 * std::abs(std::cos(turn * std::numbers::pi));
    // The reach is 34 at whole turns and 16 at half turns. Like the threads it has a period of one
    // turn, so values of `turn` that differ by 1 look alike.
    const QPointF hub(handleX, ScrewY + 6.5);
    fillOutline(p, capsulePath(hub - QPointF(0, reach), hub + QPointF(0, reach), 9), look::SteelShade, Line);
    for (const double end : {-reach, reach})
        fillOutline(p, ellipsePath(hub + QPointF(0, end), 6.5, 6.5), look::Mark, Line);
    fillOutline(p, ellipsePath(hub, 7, 7), look::Steel, Line);
}

// Call this after drawViceScrew and with the same faces: the jaws have to cover the rod, and the
// handle's place is derived from rightFace there.
void drawViceJaws(QPainter &p, double leftFace, double rightFace)
{
    for (const double side : {-1.0, 1.0}) {
        // Each jaw is drawn as if it faced right and mirrored for the one on our right.
        QTransform t;
        // Starting values for the left jaw, whose back stays at -60 while its face moves. The iron
        // is leftFace + 48 wide, so leftFace must stay above -48.
        double f = leftFace;
        double back = -60;
        if (side > 0) {
            // Together these map x to 2 * rightFace - x: the face stays put and the back moves
            // from 46 left of it to 46 right of it. For rightFace 150, x = 104 becomes 196.
            t.translate(2 * rightFace, 0);
            t.scale(-1, 1);
            f = rightFace;
            back = rightFace - 12 - MovingJawWidth;
        }
        // The iron stops 12 short of the face while the plate begins 16 short of it, so they
        // overlap by 4 and the plate, painted later, hides the iron's front edge.
        const QPainterPath iron =
            roundRectPath(back, ViceTop + 10, f - 12 - back, ViceBottom - ViceTop - 10, 9);
        fillOnly(p, t.map(iron), look::Iron);
        fillOnly(p, t.map(iron.intersected(roundRectPath(back, ViceBottom - 34, f - back, 40, 0))),
                 look::IronShade);
        fillOnly(p, t.map(roundRectPath(f - 34, ViceTop + 18, 7, ViceBottom - ViceTop - 60, 3.5)),
                 look::IronLight);
        strokeOnly(p, t.map(iron), look::Ink, Line + 0.4);
        const QPainterPath plate = roundRectPath(f - 16, ViceTop, 16, ViceBottom - ViceTop - 36, 3);
        fillOnly(p, t.map(plate), look::Steel);
        QPainterPath grooves;
        // Gives twelve grooves, from y = 82 to 181, clear of the plate's lower edge at 186.
        for (double y = ViceTop + 8; y < ViceBottom - 40; y += 9) {
            grooves.moveTo(f - 16, y);
            grooves.lineTo(f, y);
        }
        strokeOnly(p, t.map(grooves), look::SteelShade, 1.8);
        strokeOnly(p, t.map(plate), look::Ink, Line);
        for (const double y : {ViceTop + 16, ViceBottom - 56})
            fillOutline(p, t.map(ellipsePath({f - 22, y}, 3.5, 3.5)), look::SteelLight, 1.6);
    }
}

void drawShocker(QPainter &p, QPointF tip, double angleDeg, double scale, bool live, std::uint32_t seed)
{
    const QTransform t = placed(tip, angleDeg, scale);
    // Prongs first, so that the head covers their rear ends.
    for (const double y : {-8.0, 8.0})
        shape(p, t, capsulePath({-18, y}, {-3, y}, 5.5), look::Copper, 2.0);
    const QPainterPath head = roundRectPath(-38, -15, 24, 30, 6);
    fillOnly(p, t.map(head), look::Steel);
    fillOnly(p, t.map(head.intersected(roundRectPath(-38, 6, 24, 10, 0))), look::SteelShade);
    strokeOnly(p, t.map(head), look::Ink, Line);
    const QPainterPath handle = roundRectPath(-220, -12, 184, 24, 10);
    fillOnly(p, t.map(handle), look::Wand);
    for (const double x : {-96.0, -76.0, -56.0})
        fillOnly(p, t.map(handle.intersected(roundRectPath(x, -13, 9, 26, 0))), look::WandBand);
    strokeOnly(p, t.map(handle), look::Ink, Line);
    fillOutline(p, t.map(ellipsePath({-112, -12}, 5, 3.5)), look::Mark, 1.6);
    // `seed` matters only when the wand is live. The end points go through `t`, but the bolt's
    // width and the sparkle's radius do not grow with `scale`. At scale 1 the gap is 16 long, for
    // which drawBolt uses its minimum of three segments.
    if (live) {
        drawBolt(p, t.map(QPointF(-2, -8)), t.map(QPointF(-2, 8)), seed, 1.6);
        drawSparkle(p, t.map(QPointF(4, 0)), 9);
    }
}

void drawToyGun(QPainter &p, QPointF muzzle, double angleDeg, double scale)
{
    // The gun is laid out facing left, with barrel and hand at larger x than the muzzle. A
    // positive angle turns it clockwise about the muzzle, so the grip sinks and the barrel points
    // up.
    const QTransform t = placed(muzzle, angleDeg, scale);
    // The shooter's arm comes in from our right.
    const QPainterPath arm = capsulePath({56, 40}, {170, 60}, 28);
    fillOnly(p, t.map(arm), look::Sleeve);
    fillOnly(p, t.map(arm.intersected(roundRectPath(76, 0, 7, 100, 0))), look::SleeveStripe);
    fillOnly(p, t.map(arm.intersected(roundRectPath(88, 0, 7, 100, 0))), look::SleeveStripe);
    strokeOnly(p, t.map(arm), look::Ink, Line);

    // A chunky toy: short barrel, big grip, a ring of a trigger guard.
    const QPainterPath grip = polygonPath({{30, 2}, {56, 2}, {66, 46}, {44, 50}});
    fillOnly(p, t.map(grip), look::Toy);
    fillOnly(p, t.map(grip.intersected(roundRectPath(52, 0, 20, 60, 0))), look::ToyShade);
    strokeOnly(p, t.map(grip), look::Ink, Line);
    QPainterPath guard;
    guard.moveTo(33, 8);
    guard.cubicTo(32, 30, 12, 30, 12, 8);
    strokeOnly(p, t.map(guard), look::Ink, 3.4);
    strokeOnly(p, t.map(capsulePath({27, 9}, {23, 19}, 1)), look::Ink, 3.6);

    const QPainterPath barrel = roundRectPath(4, -13, 58, 22, 7);
    fillOnly(p, t.map(barrel), look::Toy);
    fillOnly(p, t.map(barrel.intersected(roundRectPath(4, 2, 58, 8, 0))), look::ToyShade);
    fillOnly(p, t.map(roundRectPath(14, -9, 38, 4, 2)), look::NoseLight);
    strokeOnly(p, t.map(barrel), look::Ink, Line);
    shape(p, t, roundRectPath(50, -20, 10, 9, 3), look::ToyShade);
    shape(p, t, roundRectPath(-4, -16, 12, 28, 4), look::ToyTip);

    // The hand round the grip, thumb on top.
    const QPainterPath hand = roundRectPath(40, 12, 30, 32, 13);
    fillOnly(p, t.map(hand), look::Skin);
    for (int i = 0; i < 3; ++i) {
        QPainterPath knuckle;
        knuckle.moveTo(42, 21 + i * 8);
        knuckle.lineTo(52, 21 + i * 8);
        strokeOnly(p, t.map(knuckle), look::SkinShade, 1.8);
    }
    strokeOnly(p, t.map(hand), look::Ink, Line);
    // The thumb comes last because it lies across the lower edge of the barrel.
    shape(p, t, capsulePath({48, 8}, {64, 12}, 10), look::Skin);
}

void drawDart(QPainter &p, QPointF cup, double angleDeg, double scale)
{
    const QTransform t = placed(cup, angleDeg, scale);
    shape(p, t, roundRectPath(8, -4.5, 38, 9, 4.5), look::DartFoam, 2.0);
    QPainterPath suction;
    suction.moveTo(10, -4);
    suction.lineTo(3, -10);
    // The curve passes x = 0.5 at its middle (0.25 * 3 + 0.5 * -2 + 0.25 * 3), so the mouth of the
    // cup sits almost exactly on the given point.
    suction.quadTo(-2, 0, 3, 10);
    suction.lineTo(10, 4);
    suction.closeSubpath();
    shape(p, t, suction, look::DartCup, 2.0);
}

void drawStar(QPainter &p, QPointF centre, double radius, double rotationDeg)
{
    fillOutline(p, starPath(centre, radius, radius * 0.48, 5, rotationDeg), look::Star, 2.0);
}

void drawStarRing(QPainter &p, QPointF centre, double rx, double ry, int count, double phase, double size)
{
    // The far stars first, and smaller, so the ring reads as going round the head.
    for (const bool front : {false, true}) {
        for (int i = 0; i < count; ++i) {
            const double a = 2 * std::numbers::pi * (static_cast<double>(i) / count + phase);
            // A positive sine means lower on the screen, which is taken as the near side of the
            // ring.
            const double depth = std::sin(a);
            if ((depth >= 0) != front)
                continue;
            const QPointF at = centre + QPointF(rx * std::cos(a), ry * depth);
            // The size factor runs from 0.55 at the far point to 1.05 at the near one: size 10
            // gives radii 5.5 and 10.5. Adding 1 to `phase` changes neither place nor tilt, so a
            // loop over one whole turn closes.
            drawStar(p, at, size * (0.8 + 0.25 * depth), 360.0 * phase + i * 40);
        }
    }
}

void drawBurstWord(QPainter &p, QPointF centre, double radius, const QString &word, double textSize,
                   double angleDeg, std::uint32_t seed)
{
    Jitter jitter(seed);
    QPainterPath burst;
    constexpr int points = 14;
    // The 28 corners stand about 12.9 degrees apart and alternate between the full radius and 0.66
    // of it. Each takes one jitter value in order, so changing `points` also reshapes the burst
    // for a given seed.
    for (int i = 0; i < 2 * points; ++i) {
        const double a = (angleDeg + i * 180.0 / points) * std::numbers::pi / 180.0;
        const double r = (i % 2 == 0 ? radius : radius * 0.66) * (1.0 + 0.1 * jitter.next());
        const QPointF pt = centre + QPointF(r * std::cos(a), r * 0.78 * std::sin(a));
        if (i == 0)
            burst.moveTo(pt);
        else
            burst.lineTo(pt);
    }
    burst.closeSubpath();
    fillOutline(p, burst, look::BurstFill, 2.4);
    // The word follows the burst's angle only in part: angle 0 tilts it by -8 degrees, angle 20
    // leaves it level.
    drawWord(p, centre, word, textSize, angleDeg * 0.4 - 8, look::WordFill);
}

void drawImpactLines(QPainter &p, QPointF centre, double r0, double r1, double fromDeg, double toDeg,
                     int count)
{
    QPainterPath lines;
    for (int i = 0; i < count; ++i) {
        // A single line takes the middle direction, where the general formula would divide 0 by 0.
        // Three lines from -30 to 30 point at -30, 0 and 30.
        const double f = count == 1 ? 0.5 : static_cast<double>(i) / (count - 1);
        const QPointF d = direction(fromDeg + (toDeg - fromDeg) * f);
        // Odd lines get 0.7 of the length: with r0 10 and r1 30 they end at 24 instead of 30.
        const double stretch = (i % 2 == 0) ? 1.0 : 0.7;
        lines.moveTo(centre + d * r0);
        lines.lineTo(centre + d * (r0 + (r1 - r0) * stretch));
    }
    strokeOnly(p, lines, look::Ink, 3.0);
}

void drawSpeedLines(QPainter &p, QPointF front, double angleDeg, double length, double spread, int count)
{
    const QPointF d = direction(angleDeg);
    const QPointF across(-d.y(), d.x());
    QPainterPath lines;
    for (int i = 0; i < count; ++i) {
        // Runs from -0.5 to 0.5, so `spread` is the whole distance between the outer lines; a
        // single line sits in the middle.
        const double f = count == 1 ? 0.0 : static_cast<double>(i) / (count - 1) - 0.5;
        const double len = length * ((i % 2 == 0) ? 1.0 : 0.65);
        // Lines start 6 behind `front` in the middle and 10 behind it at the outer edges, so the
        // bundle looks swept back.
        const QPointF start = front + across * (f * spread) - d * (6 + 8 * std::abs(f));
        lines.moveTo(start);
        lines.lineTo(start - d * len);
    }
    strokeOnly(p, lines, look::Motion, 3.0);
}

void drawSwingArc(QPainter &p, QPointF centre, double radius, double fromDeg, double spanDeg, int count)
{
    QPainterPath arcs;
    for (int i = 0; i < count; ++i) {
        // Each further arc loses 9 of radius and a fifth of the full span. Radius 60 and span 90
        // give radii 60, 51, 42 and spans 90, 72, 54. A sixth arc would have no span left, and
        // `radius` has to exceed 9 * (count - 1).
        const double r = radius - i * 9;
        const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
        const double span = spanDeg * (1.0 - 0.2 * i);
        // QPainterPath measures angles counter-clockwise; ours go clockwise like the screen's y.
        arcs.arcMoveTo(box, -fromDeg);
        // Starts exactly where arcMoveTo put the pen; without that move, arcTo would first draw a
        // line over from the previous arc.
        arcs.arcTo(box, -fromDeg, -span);
    }
    strokeOnly(p, arcs, look::Motion, 3.2);
}

void drawBolt(QPainter &p, QPointF from, QPointF to, std::uint32_t seed, double width)
{
    Jitter jitter(seed);
    const QPointF along = to - from;
    const double len = std::hypot(along.x(), along.y());
    // Coinciding ends have no direction; the null vector avoids dividing by zero and the bolt
    // collapses to a point.
    const QPointF across = len > 0 ? QPointF(-along.y() / len, along.x() / len) : QPointF();
    // About one segment per 12 of length, at least three. Length 60 gives five segments and four
    // kinks, each pushed sideways by a jitter value times min(10, 10.8) = 10.
    const int steps = std::max(3, static_cast<int>(len / 12));
    QPainterPath bolt(from);
    for (int i = 1; i < steps; ++i) {
        const double f = static_cast<double>(i) / steps;
        bolt.lineTo(from + along * f + across * (jitter.next() * std::min(10.0, len * 0.18)));
    }
    // The last point gets no jitter, so the bolt meets `to` exactly.
    bolt.lineTo(to);
    p.save();
    // The path is stroked twice, the wider glow first, so 2 of it remain visible on either side of
    // the core. save() and restore() keep these pens out of the caller's later drawing.
    QPen glow(look::colour(look::Spark), width + 4, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    p.setPen(glow);
    p.drawPath(bolt);
    QPen core(look::colour(look::SparkCore), width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    p.setPen(core);
    p.drawPath(bolt);
    p.restore();
}

void drawSmoke(QPainter &p, QPointF centre, double radius, std::uint32_t seed)
{
    Jitter jitter(seed);
    QPainterPath puff;
    for (int i = 0; i < 5; ++i) {
        // The angle takes its jitter value before the radius does; swapping the two lines would
        // change the cloud for a given seed.
        const double a = 2 * std::numbers::pi * i / 5 + jitter.next() * 0.3;
        const double r = radius * (0.55 + 0.12 * jitter.next());
        puff.addEllipse(centre + QPointF(std::cos(a), std::sin(a) * 0.7) * radius * 0.55, r, r);
    }
    puff.addEllipse(centre, radius * 0.7, radius * 0.6);
    // Merges the six overlapping ellipses into a path without crossing edges, which the fill, the
    // clipped shade and the outline below all share.
    puff = puff.simplified();
    fillOnly(p, puff, look::Smoke);
    fillOnly(
        p, puff.intersected(ellipsePath(centre + QPointF(radius * 0.3, radius * 0.45), radius, radius * 0.5)),
        look::SmokeShade, 0.6);
    strokeOnly(p, puff, look::SmokeShade, 2.0);
}

void drawSparkle(QPainter &p, QPointF centre, double radius)
{
    // The inner radius of 0.28, against 0.48 in drawStar, makes the four rays narrow.
    const QPainterPath sparkle = starPath(centre, radius, radius * 0.28, 4, 0);
    fillOnly(p, sparkle, look::SparkCore);
    strokeOnly(p, sparkle, look::Spark, 2.0);
}

} // namespace artgen
