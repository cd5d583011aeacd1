/*
 * Draws the still pictures: the icon as pixels or as SVG, and the About picture. Both icon forms
 * go through paintIcon(), so they share one crop and one face, adjusted only by size. The About
 * picture is laid out in design units and enlarged by the painter, so text and figure are redrawn
 * sharply at higher scales instead of being stretched.
 */
#include "tools/artgen/Stills.h"

#include "tools/artgen/Draw.h"
#include "tools/artgen/Fonts.h"
#include "tools/artgen/Look.h"
#include "tools/artgen/Props.h"
#include "tools/artgen/Tulvo.h"

#include "game/Site.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QSvgGenerator>

#include <algorithm>

namespace artgen {

namespace {

QImage blank(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(look::colour(colour));
    return image;
}

// Centred text fitted into `maxWidth`, with an ink rim.
void drawTitle(QPainter &p, QPointF centre, const QString &text, double pixelSize, double maxWidth, QRgb fill)
{
    // Measured at the wanted size, then shrunk in proportion if too wide, never enlarged: 250 wide
    // at size 30 with a limit of 200 gives size 24.
    const QFontMetricsF metrics(letteringFont(pixelSize));
    const double width = metrics.horizontalAdvance(text);
    const double size = width > maxWidth ? pixelSize * maxWidth / width : pixelSize;
    drawWord(p, centre, text, size, 0, fill);
}

// Centres the text horizontally on the point, whose y is the baseline. Unlike drawTitle it does
// not shrink text that is too wide.
void drawLine(QPainter &p, QPointF baselineCentre, const QString &text, double pixelSize, bool bold,
              QRgb colour)
{
    const QFont font = letteringFont(pixelSize, bold);
    const QFontMetricsF metrics(font);
    QPainterPath glyphs;
    glyphs.addText(baselineCentre.x() - metrics.horizontalAdvance(text) / 2, baselineCentre.y(), font, text);
    fillOnly(p, glyphs, colour);
}

} // namespace

void paintIcon(QPainter &p, int size)
{
    p.setRenderHint(QPainter::Antialiasing);
    // Tulvo from the tuft down, on nothing: the egg of his head stands free, the icon's edge
    // cuts him at the belly. At the smallest size the crop is tighter and the eyes wide open,
    // so they still read.
    const bool tiny = size <= 16;
    // Side of the square cut from Tulvo's drawing space; a smaller one makes him larger in the
    // icon.
    const double cropSize = tiny ? 104 : 150;
    const QPointF cropCentre = look::RestFeet + QPointF(0, tiny ? -104 : -100);
    const double k = size / cropSize;
    p.save();
    p.scale(k, k);
    // Moves cropCentre to the middle of the crop square, which the scale above then takes to the
    // middle of the icon.
    p.translate(cropSize / 2 - cropCentre.x(), cropSize / 2 - cropCentre.y());
    // Small icons get bolder outlines, or the face would blur into the skin.
    const double lineScale = tiny ? 1.6 : std::max(1.0, 0.75 / (4.0 * k) + 0.5);
    // By the formula above, size 32 gives about 1.38 and size 48 about 1.09; from 57 up the factor
    // stays at 1.
    Pose face = restPose();
    face.lid = 0.2;
    if (tiny) {
        face.lid = 0;
        face.browLift = 5;
        face.cheekyBrow = false;
        face.look = {0, 0.1};
    }
    drawTulvo(p, face, lineScale);
    p.restore();
}

QImage drawIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so the transparent ground has to be filled in.
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintIcon(p, size);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QByteArray drawScalableIcon()
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&out);
    svg.setSize(QSize(ScalableIconSize, ScalableIconSize));
    svg.setViewBox(QRect(0, 0, ScalableIconSize, ScalableIconSize));
    svg.setTitle(QStringLiteral("Tulvobash II"));
    svg.setDescription(QStringLiteral("Tulvo, the target of Tulvobash II"));
    QPainter p(&svg);
    paintIcon(p, ScalableIconSize);
    // Ending the painter completes the SVG document, so the buffer is read only after this.
    p.end();
    return out.data();
}

QImage drawAboutPicture(int scale)
{
    QImage image = blank(AboutWidth * scale, AboutHeight * scale, look::AboutTop);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);

    QLinearGradient sky(0, 0, 0, AboutHeight);
    sky.setColorAt(0, look::colour(look::AboutTop));
    sky.setColorAt(1, look::colour(look::AboutBottom));
    const QRectF whole(0, 0, AboutWidth, AboutHeight);
    p.fillRect(whole, sky);
    // White at alpha 70 in the centre fades to nothing at radius 80 and stays clear beyond it.
    QRadialGradient spot(QPointF(AboutWidth / 2.0, 128), 80);
    QColor light = look::colour(look::White);
    light.setAlpha(70);
    spot.setColorAt(0, light);
    light.setAlpha(0);
    spot.setColorAt(1, light);
    p.fillRect(whole, spot);

    // The x position doubles as the rotation in degrees, which gives each star a different tilt.
    for (const QPointF star : {QPointF(20, 70), QPointF(203, 84), QPointF(34, 150), QPointF(192, 160)})
        drawStar(p, star, 6, star.x());

    drawTitle(p, {AboutWidth / 2.0, 30}, QStringLiteral("Tulvobash II"), 30, AboutWidth - 20,
              look::AboutTitle);

    p.save();
    constexpr double figureScale = 0.58;
    const QPointF feet(AboutWidth / 2.0, 182);
    // Read from the last call up: the resting feet move to the origin, the figure shrinks around
    // them, and they land at y 182, 20 above the first text baseline.
    p.translate(feet);
    p.scale(figureScale, figureScale);
    p.translate(-look::RestFeet);
    drawTulvo(p, restPose(), 1.3);
    p.restore();

    drawLine(p, {AboutWidth / 2.0, 202}, QStringLiteral("Официальный сайт игры:"), 11, false,
             look::AboutText);
    // The length is passed explicitly, so the conversion needs no terminating zero.
    drawLine(p, {AboutWidth / 2.0, 220},
             QString::fromUtf8(tulvo::SiteAddress.data(), static_cast<qsizetype>(tulvo::SiteAddress.size())),
             13, true, look::AboutTitle);
    p.end();
    return image;
}

} // namespace artgen
