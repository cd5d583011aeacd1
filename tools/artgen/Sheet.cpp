/*
 * Assembles one large picture from the artwork files on disk, for judging them by eye.
 * contactSheet() decodes the clips and loads the stills first, giving up at the first failure,
 * because the size of the sheet depends on what was read. decode() goes through the game's own
 * clip reader, so the frames shown are the stored ones, not fresh drawings. The layout is added up
 * once to size the sheet and again while painting, so a changed distance has to be changed in both
 * places.
 */
#include "tools/artgen/Sheet.h"

#include "tools/artgen/Draw.h"
#include "tools/artgen/Fonts.h"
#include "tools/artgen/Look.h"
#include "tools/artgen/Stills.h"
#include "tools/artgen/Strikes.h"

#include "game/Clips.h"
#include "media/Clip.h"

#include <QDir>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace artgen {

namespace {

constexpr int Margin = 16;
// Frames start at Margin + LabelWidth = 148, to the right of the clip's name and figures.
constexpr int LabelWidth = 132;
constexpr int Gap = 10;
// Room under a row for the frame numbers, whose baseline lies 16 below the pictures.
constexpr int CaptionHeight = 22;
constexpr QRgb Paper = 0xe4e4e8;
constexpr QRgb Border = 0xa8a8b0;

struct DecodedClip {
    QString name;
    int width = 0;
    int height = 0;
    unsigned periodUs = 0;
    std::vector<QImage> frames;
};

// `error` must not be null. On failure it is set, and `out` may already hold some frames, so the
// caller has to drop it.
bool decode(const QString &path, const QString &name, DecodedClip &out, QString *error)
{
    auto opened = tulvo::media::Clip::open(QDir::toNativeSeparators(path).toStdString());
    if (!opened) {
        *error = QStringLiteral("%1: %2").arg(path, QString::fromStdString(opened.error));
        return false;
    }
    tulvo::media::Clip &clip = *opened.clip;
    out.name = name;
    out.width = clip.width();
    out.height = clip.height();
    out.periodUs = clip.framePeriodUs();
    for (int i = 0; i < clip.frameCount(); ++i) {
        std::string why;
        const auto pixels = clip.decodeFrame(i, &why);
        // An empty result means the frame failed to decode. The message counts frames from 1, as
        // the captions on the sheet do.
        if (pixels.empty()) {
            *error = QStringLiteral("%1: frame %2: %3").arg(path).arg(i + 1).arg(QString::fromStdString(why));
            return false;
        }
        // Copied row by row, each to the address scanLine() gives. The source is read as packed
        // 32-bit pixels, rows top-down: row 3 of a clip 200 wide begins at pixel 600.
        QImage frame(out.width, out.height, QImage::Format_RGB32);
        for (int y = 0; y < out.height; ++y)
            std::memcpy(frame.scanLine(y), pixels.data() + static_cast<std::size_t>(y) * out.width,
                        static_cast<std::size_t>(out.width) * sizeof(std::uint32_t));
        out.frames.push_back(frame);
    }
    return true;
}

// `at` is the left end of the baseline, not the top corner of the text.
void text(QPainter &p, QPointF at, const QString &s, double size, bool bold, QRgb colour = look::Ink)
{
    QPainterPath glyphs;
    glyphs.addText(at, letteringFont(size, bold), s);
    fillOnly(p, glyphs, colour);
}

// A picture in a thin border; where it is transparent (the icons) the paper shows through.
void framed(QPainter &p, int x, int y, const QImage &image)
{
    // The border lies one pixel outside the picture, so it hides none of it; neighbours need at
    // least 2 pixels between them.
    p.fillRect(QRect(x - 1, y - 1, image.width() + 2, image.height() + 2), look::colour(Border));
    p.fillRect(QRect(x, y, image.width(), image.height()), look::colour(Paper));
    p.drawImage(x, y, image);
}

} // namespace

QImage contactSheet(const QString &assetsDir, QString *error)
{
    // The design clips first, then the same clips drawn for high-density screens, each frame at
    // its own size: the dense ones are there to be judged pixel by pixel.
    std::vector<DecodedClip> clips;
    for (const int scale : {1, tulvo::DenseScale}) {
        for (const StrikeClip &clip : strikeClips()) {
            const QString name = clipFileName(clip, scale);
            DecodedClip decoded;
            if (!decode(assetsDir + QStringLiteral("/avi/") + name, name, decoded, error))
                return {};
            clips.push_back(std::move(decoded));
        }
    }
    std::vector<QImage> icons;
    // `icons` keeps the order of IconSizes, and the magnified pictures at the end rely on it:
    // index 0 has to be the 16-pixel icon and index 1 the 32-pixel one.
    for (const int size : IconSizes) {
        const QString path = assetsDir + QStringLiteral("/icons/tulvobash-%1.png").arg(size);
        QImage icon(path);
        if (icon.isNull()) {
            *error = path + QStringLiteral(": cannot be read");
            return {};
        }
        icons.push_back(icon);
    }
    std::vector<QImage> abouts;
    // The denser picture has to stay last, because back() takes its height for the stills row.
    for (const QString &name : {QStringLiteral("about.png"), QStringLiteral("about@2x.png")}) {
        const QString path = assetsDir + QLatin1Char('/') + name;
        QImage about(path);
        if (about.isNull()) {
            *error = path + QStringLiteral(": cannot be read");
            return {};
        }
        about.setDevicePixelRatio(1); // the reader takes "@2x" for a pixel ratio: shown as it is here
        abouts.push_back(about);
    }
    const int stillsHeight = std::max(256, abouts.back().height());

    int width = 0;
    int clipsHeight = 0;
    for (const DecodedClip &clip : clips) {
        // The widest clip row sets the width: ten frames 200 wide need 32 + 132 + 10 * 210 = 2264.
        // The stills row is not measured and has to fit into that.
        width = std::max(width,
                         Margin * 2 + LabelWidth + static_cast<int>(clip.frames.size()) * (clip.width + Gap));
        clipsHeight += clip.height + CaptionHeight + Gap;
    }
    // The 40 is the title's space and must match the starting `y` of the painting loop.
    const int iconsTop = Margin + 40 + clipsHeight;
    const int height = iconsTop + 30 + stillsHeight + Margin + CaptionHeight;

    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(look::colour(Paper));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    text(p, {Margin, Margin + 20}, QStringLiteral("Tulvobash II: artwork, decoded from the written clips"),
         20, true);

    int y = Margin + 40;
    for (const DecodedClip &clip : clips) {
        text(p, {Margin, y + 20.0}, clip.name, 15, true);
        text(p, {Margin, y + 40.0}, QStringLiteral("%1 × %2").arg(clip.width).arg(clip.height), 12, false);
        // Whole milliseconds, rounded down: a period of 66667 µs is shown as 66 ms.
        text(p, {Margin, y + 58.0},
             QStringLiteral("%1 frames, %2 ms").arg(clip.frames.size()).arg(clip.periodUs / 1000), 12, false);
        for (std::size_t i = 0; i < clip.frames.size(); ++i) {
            const int x = Margin + LabelWidth + static_cast<int>(i) * (clip.width + Gap);
            framed(p, x, y, clip.frames[i]);
            text(p, {x + 2.0, y + clip.height + 16.0}, QString::number(i + 1), 12, false);
        }
        // The same step as in clipsHeight, so after the last clip `y` equals iconsTop.
        y += clip.height + CaptionHeight + Gap;
    }

    text(p, {Margin, iconsTop + 18.0}, QStringLiteral("Icon"), 15, true);
    int x = Margin + LabelWidth;
    // The common lower edge is iconsBase + 256, and each still subtracts its own height from it.
    // With stillsHeight 480 that edge is iconsTop + 510.
    const int iconsBase = iconsTop + 30 + stillsHeight - 256; // the stills stand on one line
    for (const QImage &icon : icons) {
        framed(p, x, iconsBase + 256 - icon.height(), icon);
        text(p, {x + 0.0, iconsBase + 256 + 16.0}, QString::number(icon.width()), 12, false);
        x += icon.width() + 2 * Gap;
    }
    x += 2 * Gap;
    text(p, {x + 0.0, iconsTop + 18.0}, QStringLiteral("About, and @2x"), 15, true);
    for (const QImage &about : abouts) {
        framed(p, x, iconsBase + 256 - about.height(), about);
        x += about.width() + 2 * Gap;
    }
    x += 2 * Gap;
    // The icon as a desktop shows it: 32 and 16 pixels, doubled so they can be judged.
    const QImage big32 = icons[1].scaled(icons[1].size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // Factor 8 here and 4 above bring both icons to 128 pixels. FastTransformation repeats pixels
    // instead of blending them, so single pixels stay visible.
    const QImage big16 = icons[0].scaled(icons[0].size() * 8, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    text(p, {x + 0.0, iconsTop + 18.0}, QStringLiteral("32 and 16, magnified"), 15, true);
    framed(p, x, iconsBase + 256 - big32.height(), big32);
    framed(p, x + big32.width() + 2 * Gap, iconsBase + 256 - big16.height(), big16);
    // Painting has to end before the image is handed out.
    p.end();
    return sheet;
}

} // namespace artgen
