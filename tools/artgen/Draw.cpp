/*
 * Builds closed QPainterPath shapes and paints them as flat fills with ink outlines. The path
 * functions only compute geometry; the painting functions take a finished path, so one shape can
 * be filled and outlined from the same data. fillOutline and drawWord both paint through fillOnly
 * and strokeOnly, which save and restore the painter so that no pen, brush or opacity carries over
 * into the next drawing.
 */
#include "tools/artgen/Draw.h"

#include "tools/artgen/Fonts.h"
#include "tools/artgen/Look.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QPen>
#include <QTransform>

#include <cmath>
#include <numbers>

namespace artgen {

QPainterPath ellipsePath(QPointF centre, double rx, double ry)
{
    QPainterPath path;
    path.addEllipse(centre, rx, ry);
    return path;
}

QPainterPath roundRectPath(double x, double y, double w, double h, double radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), radius, radius);
    return path;
}

QPainterPath polygonPath(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF &pt : points) {
        if (first)
            path.moveTo(pt);
        else
            path.lineTo(pt);
        first = false;
    }
    path.closeSubpath();
    return path;
}

QPainterPath capsulePath(QPointF from, QPointF to, double thickness)
{
    QPainterPath line(from);
    line.lineTo(to);
    QPainterPathStroker stroker;
    stroker.setWidth(thickness);
    stroker.setCapStyle(Qt::RoundCap);
    // The round caps reach half the thickness past each end; simplified() merges overlapping
    // parts, so no inner lines show when the shape is outlined.
    return stroker.createStroke(line).simplified();
}

QPainterPath starPath(QPointF centre, double outer, double inner, int points, double rotationDeg)
{
    QPainterPath path;
    const double step = std::numbers::pi / points;
    // y points down, so -90 degrees puts the first outer point straight up. With 5 points the step
    // is 36 degrees and ten vertices alternate between the two radii.
    const double start = (rotationDeg - 90.0) * std::numbers::pi / 180.0;
    for (int i = 0; i < 2 * points; ++i) {
        const double r = (i % 2 == 0) ? outer : inner;
        const double a = start + i * step;
        const QPointF pt = centre + QPointF(r * std::cos(a), r * std::sin(a));
        if (i == 0)
            path.moveTo(pt);
        else
            path.lineTo(pt);
    }
    path.closeSubpath();
    return path;
}

void fillOutline(QPainter &p, const QPainterPath &path, QRgb fill, double width)
{
    fillOnly(p, path, fill);
    if (width > 0)
        strokeOnly(p, path, look::Ink, width);
}

void fillOnly(QPainter &p, const QPainterPath &path, QRgb fill, double opacity)
{
    p.save();
    p.setOpacity(opacity);
    p.setPen(Qt::NoPen);
    p.setBrush(look::colour(fill));
    p.drawPath(path);
    p.restore();
}

void strokeOnly(QPainter &p, const QPainterPath &path, QRgb line, double width)
{
    p.save();
    QPen pen(look::colour(line), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

void drawWord(QPainter &p, QPointF centre, const QString &text, double pixelSize, double angleDeg, QRgb fill)
{
    QPainterPath glyphs;
    glyphs.addText(0, 0, letteringFont(pixelSize), text);
    const QRectF box = glyphs.boundingRect();
    QTransform t;
    t.translate(centre.x(), centre.y());
    t.rotate(angleDeg);
    // The translation added last acts on the glyphs first: the word is centred on the origin
    // before it is turned and moved.
    t.translate(-box.center().x(), -box.center().y());
    const QPainterPath placed = t.map(glyphs);
    // A thick ink rim first, then the letters, so they stand out from any burst behind them.
    strokeOnly(p, placed, look::Ink, pixelSize * 0.16);
    fillOnly(p, placed, fill);
}

double Jitter::next()
{
    // A 32-bit linear congruential step; the top bits are the best mixed.
    m_state = m_state * 1664525u + 1013904223u;
    // The shift leaves 24 bits, 0 to 16777215, so the result runs from -1 to just under 1.
    return static_cast<double>(m_state >> 8) / static_cast<double>(1u << 23) - 1.0;
}

} // namespace artgen
