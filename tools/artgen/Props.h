#pragma once

#include <QPointF>
#include <QString>

#include <cstdint>

class QPainter;

// The five weapons and the comic effects of a blow. Each weapon is drawn in frame pixels
// from the point that touches Tulvo, so a clip only says where that point is.
namespace artgen {

// A fist in a striped sleeve punching along `angleDeg` (0 = to the right); `knuckles` is
// the front of the fist.
void drawFist(QPainter &p, QPointF knuckles, double angleDeg, double scale);

// A sledge: `head` is the middle of the steel head, `angleDeg` the direction from the head
// down the handle to the grip.
void drawHammer(QPainter &p, QPointF head, double angleDeg, double scale);

// A bench vice: the two jaw faces at `leftFace` and `rightFace` (x). The screw runs behind
// Tulvo and the jaws in front of him, so they are two layers.
void drawViceScrew(QPainter &p, double leftFace, double rightFace, double turn);
void drawViceJaws(QPainter &p, double leftFace, double rightFace);

// A shock wand whose prongs touch `tip`, held along `angleDeg` (the direction it points).
void drawShocker(QPainter &p, QPointF tip, double angleDeg, double scale, bool live, std::uint32_t seed);

// An orange toy pistol held by a hand from our right, its muzzle at `muzzle`, pointing
// along `angleDeg` measured from straight left (positive turns the muzzle up).
void drawToyGun(QPainter &p, QPointF muzzle, double angleDeg, double scale);

// A suction dart whose cup is at `cup`, flying or stuck along `angleDeg` (0 = cup to the left).
void drawDart(QPainter &p, QPointF cup, double angleDeg, double scale);

// Effects.
void drawStar(QPainter &p, QPointF centre, double radius, double rotationDeg);
// Stars circling on an ellipse; `phase` in turns moves them round from frame to frame.
void drawStarRing(QPainter &p, QPointF centre, double rx, double ry, int count, double phase, double size);
// A jagged comic burst with a word on it.
void drawBurstWord(QPainter &p, QPointF centre, double radius, const QString &word, double textSize,
                   double angleDeg, std::uint32_t seed);
// Short strokes fanning out from `centre` between two directions.
void drawImpactLines(QPainter &p, QPointF centre, double r0, double r1, double fromDeg, double toDeg,
                     int count);
// Parallel strokes trailing behind something that moves along `angleDeg`.
void drawSpeedLines(QPainter &p, QPointF front, double angleDeg, double length, double spread, int count);
// A curved swing trail around `centre`.
void drawSwingArc(QPainter &p, QPointF centre, double radius, double fromDeg, double spanDeg, int count);
void drawBolt(QPainter &p, QPointF from, QPointF to, std::uint32_t seed, double width);
void drawSmoke(QPainter &p, QPointF centre, double radius, std::uint32_t seed);
void drawSparkle(QPainter &p, QPointF centre, double radius);

} // namespace artgen
