#include "tools/artgen/Props.h"

#include "tools/artgen/Draw.h"
#include "tools/artgen/Look.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QTransform>

#include <cmath>
#include <numbers>

namespace artgen {

namespace {

constexpr double Line = 2.6;

QPointF direction(double angleDeg)
{
    const double a = angleDeg * std::numbers::pi / 180.0;
    return {std::cos(a), std::sin(a)};
}

QTransform placed(QPointF at, double angleDeg, double scale = 1.0)
{
    QTransform t;
    t.translate(at.x(), at.y());
    t.rotate(angleDeg);
    t.scale(scale, scale);
    return t;
}

QPainterPath capsule(QPointF from, QPointF to, double thickness)
{
    QPainterPath line(from);
    line.lineTo(to);
    QPainterPathStroker stroker;
    stroker.setWidth(thickness);
    stroker.setCapStyle(Qt::RoundCap);
    return stroker.createStroke(line).simplified();
}

void shape(QPainter &p, const QTransform &t, const QPainterPath &path, QRgb fill, double width = Line)
{
    fillOutline(p, t.map(path), fill, width);
}

// A sleeve from off-frame ending in a cuff at `cuff`, in the shape's own units.
void drawSleeve(QPainter &p, const QTransform &t, double cuff, double back, double halfHeight)
{
    const QPainterPath sleeve = roundRectPath(back, -halfHeight, cuff - back, 2 * halfHeight, 5);
    fillOnly(p, t.map(sleeve), look::Sleeve);
    for (const double x : {cuff - 28, cuff - 17})
        fillOnly(p, t.map(sleeve.intersected(roundRectPath(x, -halfHeight - 2, 6, 2 * halfHeight + 4, 0))),
                 look::SleeveStripe);
    strokeOnly(p, t.map(sleeve), look::Ink, Line);
}

} // namespace

void drawFist(QPainter &p, QPointF knuckles, double angleDeg, double scale)
{
    const QTransform t = placed(knuckles, angleDeg, scale);
    drawSleeve(p, t, -40, -260, 20);
    const QPainterPath back = roundRectPath(-50, -25, 40, 50, 16);
    shape(p, t, back, look::Skin);
    fillOnly(p, t.map(back.intersected(roundRectPath(-50, 12, 40, 14, 0))), look::SkinShade);
    strokeOnly(p, t.map(back), look::Ink, Line);
    // Four curled fingers make the front; the first knuckle row is the part that lands.
    for (int i = 0; i < 4; ++i) {
        const double y = -25 + i * 12.5;
        const QPainterPath finger = roundRectPath(-26, y, 26, 12.5, 6.2);
        shape(p, t, finger, look::Skin);
        QPainterPath crease;
        crease.moveTo(-13, y + 3.5);
        crease.quadTo(-10.5, y + 6.25, -13, y + 9);
        strokeOnly(p, t.map(crease), look::SkinShade, 1.6);
    }
    // The thumb folded over the middle fingers.
    shape(p, t, capsule({-44, 7}, {-16, 2}, 12), look::Skin);
    QPainterPath nail;
    nail.addEllipse(QPointF(-17, 2), 3.6, 3);
    fillOnly(p, t.map(nail), look::White, 0.7);
}

void drawHammer(QPainter &p, QPointF head, double angleDeg, double scale)
{
    const QTransform t = placed(head, angleDeg, scale);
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
    const QPainterPath steel = roundRectPath(-23, -44, 46, 88, 7);
    fillOnly(p, t.map(steel), look::Steel);
    fillOnly(p, t.map(steel.intersected(roundRectPath(8, -44, 16, 88, 0))), look::SteelShade);
    for (const double y : {-44.0, 33.0})
        fillOnly(p, t.map(steel.intersected(roundRectPath(-23, y, 46, 11, 0))), look::SteelShade);
    fillOnly(p, t.map(roundRectPath(-15, -30, 7, 60, 3.5)), look::SteelLight);
    strokeOnly(p, t.map(steel), look::Ink, Line + 0.4);
}

void drawViceScrew(QPainter &p, double leftFace, double rightFace, double turn)
{
    constexpr double y = 184;
    const QPainterPath rod = roundRectPath(leftFace - 14, y, rightFace - leftFace + 28, 13, 5);
    fillOnly(p, rod, look::Steel);
    QPainterPath threads;
    const double offset = std::fmod(turn, 1.0) * 8;
    for (double x = leftFace - 14 + offset; x < rightFace + 14; x += 8) {
        threads.moveTo(x, y);
        threads.lineTo(x + 5, y + 13);
    }
    strokeOnly(p, threads.intersected(rod), look::SteelShade, 1.8);
    strokeOnly(p, rod, look::Ink, Line);
}

void drawViceJaws(QPainter &p, double leftFace, double rightFace, double frameWidth)
{
    constexpr double top = 74;
    constexpr double bottom = 222;
    for (const double side : {-1.0, 1.0}) {
        const double face = side < 0 ? leftFace : rightFace;
        // Everything is drawn for the left jaw and mirrored for the right one.
        QTransform t;
        if (side > 0) {
            t.translate(frameWidth, 0);
            t.scale(-1, 1);
        }
        const double f = side < 0 ? face : frameWidth - face;
        const QPainterPath iron = roundRectPath(-60, top + 10, f - 12 + 60, bottom - top - 10, 10);
        fillOnly(p, t.map(iron), look::Iron);
        fillOnly(p, t.map(iron.intersected(roundRectPath(-60, bottom - 34, f + 60, 40, 0))), look::IronShade);
        fillOnly(p, t.map(roundRectPath(f - 40, top + 18, 8, bottom - top - 60, 4)), look::IronLight);
        strokeOnly(p, t.map(iron), look::Ink, Line + 0.4);
        const QPainterPath plate = roundRectPath(f - 16, top, 16, bottom - top - 36, 3);
        fillOnly(p, t.map(plate), look::Steel);
        QPainterPath grooves;
        for (double y = top + 8; y < bottom - 40; y += 9) {
            grooves.moveTo(f - 16, y);
            grooves.lineTo(f, y);
        }
        strokeOnly(p, t.map(grooves), look::SteelShade, 1.8);
        strokeOnly(p, t.map(plate), look::Ink, Line);
        // Two bolts holding the plate.
        for (const double y : {top + 16, bottom - 56}) {
            fillOutline(p, t.map(ellipsePath({f - 24, y}, 3.5, 3.5)), look::SteelLight, 1.6);
        }
    }
}

void drawShocker(QPainter &p, QPointF tip, double angleDeg, double scale, bool live, std::uint32_t seed)
{
    const QTransform t = placed(tip, angleDeg, scale);
    for (const double y : {-8.0, 8.0})
        shape(p, t, capsule({-18, y}, {-3, y}, 5.5), look::Copper, 2.0);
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
    if (live) {
        drawBolt(p, t.map(QPointF(-2, -8)), t.map(QPointF(-2, 8)), seed, 1.6);
        drawSparkle(p, t.map(QPointF(4, 0)), 9);
    }
}

void drawToyGun(QPainter &p, QPointF muzzle, double angleDeg, double scale)
{
    const QTransform t = placed(muzzle, angleDeg, scale);
    // The shooter's arm comes from below on our right.
    const QPainterPath arm = capsule({72, 50}, {150, 150}, 30);
    fillOnly(p, t.map(arm), look::Sleeve);
    fillOnly(p, t.map(arm.intersected(capsule({84, 66}, {90, 74}, 40))), look::SleeveStripe);
    strokeOnly(p, t.map(arm), look::Ink, Line);

    const QPainterPath grip = polygonPath({{44, 4}, {70, 4}, {84, 52}, {60, 58}});
    fillOnly(p, t.map(grip), look::Toy);
    for (int i = 0; i < 3; ++i) {
        QPainterPath rib;
        rib.moveTo(58 + i * 3, 22 + i * 10);
        rib.lineTo(74 + i * 3, 20 + i * 10);
        strokeOnly(p, t.map(rib), look::ToyShade, 2.0);
    }
    strokeOnly(p, t.map(grip), look::Ink, Line);
    QPainterPath guard;
    guard.moveTo(46, 8);
    guard.cubicTo(46, 30, 26, 30, 26, 8);
    strokeOnly(p, t.map(guard), look::Ink, 3.2);
    strokeOnly(p, t.map(capsule({40, 10}, {36, 20}, 1)), look::Ink, 3.4);

    const QPainterPath barrel = roundRectPath(2, -12, 72, 22, 6);
    fillOnly(p, t.map(barrel), look::Toy);
    fillOnly(p, t.map(barrel.intersected(roundRectPath(2, 3, 72, 8, 0))), look::ToyShade);
    fillOnly(p, t.map(roundRectPath(12, -8, 50, 4, 2)), look::NoseLight);
    strokeOnly(p, t.map(barrel), look::Ink, Line);
    shape(p, t, roundRectPath(64, -19, 10, 9, 3), look::ToyShade);
    shape(p, t, roundRectPath(-4, -14, 12, 26, 4), look::ToyTip);

    // The hand round the grip.
    const QPainterPath hand = roundRectPath(50, 18, 36, 34, 14);
    fillOnly(p, t.map(hand), look::Skin);
    for (int i = 0; i < 3; ++i) {
        QPainterPath knuckle;
        knuckle.moveTo(52, 28 + i * 8);
        knuckle.lineTo(64, 28 + i * 8);
        strokeOnly(p, t.map(knuckle), look::SkinShade, 1.8);
    }
    strokeOnly(p, t.map(hand), look::Ink, Line);
}

void drawDart(QPainter &p, QPointF cup, double angleDeg, double scale)
{
    const QTransform t = placed(cup, angleDeg, scale);
    shape(p, t, roundRectPath(8, -4.5, 38, 9, 4.5), look::DartFoam, 2.0);
    QPainterPath suction;
    suction.moveTo(10, -4);
    suction.lineTo(3, -10);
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
            const double depth = std::sin(a);
            if ((depth >= 0) != front)
                continue;
            const QPointF at = centre + QPointF(rx * std::cos(a), ry * depth);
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
    drawWord(p, centre, word, textSize, angleDeg * 0.4 - 8, look::WordFill);
}

void drawImpactLines(QPainter &p, QPointF centre, double r0, double r1, double fromDeg, double toDeg,
                     int count)
{
    QPainterPath lines;
    for (int i = 0; i < count; ++i) {
        const double f = count == 1 ? 0.5 : static_cast<double>(i) / (count - 1);
        const QPointF d = direction(fromDeg + (toDeg - fromDeg) * f);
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
        const double f = count == 1 ? 0.0 : static_cast<double>(i) / (count - 1) - 0.5;
        const double len = length * ((i % 2 == 0) ? 1.0 : 0.65);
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
        const double r = radius - i * 9;
        const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
        const double span = spanDeg * (1.0 - 0.2 * i);
        // QPainterPath measures angles counter-clockwise; ours go clockwise like the screen's y.
        arcs.arcMoveTo(box, -fromDeg);
        arcs.arcTo(box, -fromDeg, -span);
    }
    strokeOnly(p, arcs, look::Motion, 3.2);
}

void drawBolt(QPainter &p, QPointF from, QPointF to, std::uint32_t seed, double width)
{
    Jitter jitter(seed);
    const QPointF along = to - from;
    const double len = std::hypot(along.x(), along.y());
    const QPointF across = len > 0 ? QPointF(-along.y() / len, along.x() / len) : QPointF();
    const int steps = std::max(3, static_cast<int>(len / 12));
    QPainterPath bolt(from);
    for (int i = 1; i < steps; ++i) {
        const double f = static_cast<double>(i) / steps;
        bolt.lineTo(from + along * f + across * (jitter.next() * std::min(10.0, len * 0.18)));
    }
    bolt.lineTo(to);
    p.save();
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
        const double a = 2 * std::numbers::pi * i / 5 + jitter.next() * 0.3;
        const double r = radius * (0.55 + 0.12 * jitter.next());
        puff.addEllipse(centre + QPointF(std::cos(a), std::sin(a) * 0.7) * radius * 0.55, r, r);
    }
    puff.addEllipse(centre, radius * 0.7, radius * 0.6);
    puff = puff.simplified();
    fillOnly(p, puff, look::Smoke);
    fillOnly(
        p, puff.intersected(ellipsePath(centre + QPointF(radius * 0.3, radius * 0.45), radius, radius * 0.5)),
        look::SmokeShade, 0.6);
    strokeOnly(p, puff, look::SmokeShade, 2.0);
}

void drawSparkle(QPainter &p, QPointF centre, double radius)
{
    const QPainterPath sparkle = starPath(centre, radius, radius * 0.28, 4, 0);
    fillOnly(p, sparkle, look::SparkCore);
    strokeOnly(p, sparkle, look::Spark, 2.0);
}

} // namespace artgen
