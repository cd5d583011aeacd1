#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRgb>
#include <QString>

#include <cstdint>

class QPainter;

// Small drawing helpers shared by every picture: closed shapes filled and outlined in ink.
namespace artgen {

QPainterPath ellipsePath(QPointF centre, double rx, double ry);
QPainterPath roundRectPath(double x, double y, double w, double h, double radius);
QPainterPath polygonPath(std::initializer_list<QPointF> points);
QPainterPath starPath(QPointF centre, double outer, double inner, int points, double rotationDeg);
// A thick round-ended stroke from `from` to `to`, turned into a shape to fill and outline.
QPainterPath capsulePath(QPointF from, QPointF to, double thickness);

// Fills `path` and outlines it in ink; a width of 0 leaves the outline out.
void fillOutline(QPainter &p, const QPainterPath &path, QRgb fill, double width);
void fillOnly(QPainter &p, const QPainterPath &path, QRgb fill, double opacity = 1.0);
void strokeOnly(QPainter &p, const QPainterPath &path, QRgb line, double width);

// Bold comic lettering in DejaVu Sans, centred on `centre`, turned by `angleDeg`.
void drawWord(QPainter &p, QPointF centre, const QString &text, double pixelSize, double angleDeg, QRgb fill);

// A fixed sequence of numbers for jagged shapes (lightning, smoke), the same on every run
// and every platform: the standard library's distributions are not.
class Jitter final {
public:
    explicit Jitter(std::uint32_t seed) : m_state(seed) {}
    // A number in [-1, 1].
    double next();

private:
    std::uint32_t m_state = 1;
};

} // namespace artgen
