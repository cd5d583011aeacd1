#include "tools/artgen/Sheet.h"

#include "tools/artgen/Draw.h"
#include "tools/artgen/Fonts.h"
#include "tools/artgen/Look.h"
#include "tools/artgen/Stills.h"
#include "tools/artgen/Strikes.h"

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
constexpr int LabelWidth = 132;
constexpr int Gap = 10;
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
        if (pixels.empty()) {
            *error = QStringLiteral("%1: frame %2: %3").arg(path).arg(i + 1).arg(QString::fromStdString(why));
            return false;
        }
        QImage frame(out.width, out.height, QImage::Format_RGB32);
        for (int y = 0; y < out.height; ++y)
            std::memcpy(frame.scanLine(y), pixels.data() + static_cast<std::size_t>(y) * out.width,
                        static_cast<std::size_t>(out.width) * sizeof(std::uint32_t));
        out.frames.push_back(frame);
    }
    return true;
}

void text(QPainter &p, QPointF at, const QString &s, double size, bool bold, QRgb colour = look::Ink)
{
    QPainterPath glyphs;
    glyphs.addText(at, letteringFont(size, bold), s);
    fillOnly(p, glyphs, colour);
}

void framed(QPainter &p, int x, int y, const QImage &image)
{
    p.fillRect(QRect(x - 1, y - 1, image.width() + 2, image.height() + 2), look::colour(Border));
    p.drawImage(x, y, image);
}

} // namespace

QImage contactSheet(const QString &assetsDir, QString *error)
{
    std::vector<DecodedClip> clips;
    for (const StrikeClip &clip : strikeClips()) {
        DecodedClip decoded;
        if (!decode(assetsDir + QStringLiteral("/avi/") + clip.fileName, clip.fileName, decoded, error))
            return {};
        clips.push_back(std::move(decoded));
    }
    std::vector<QImage> icons;
    for (const int size : IconSizes) {
        const QString path = assetsDir + QStringLiteral("/icons/tulvobash-%1.png").arg(size);
        QImage icon(path);
        if (icon.isNull()) {
            *error = path + QStringLiteral(": cannot be read");
            return {};
        }
        icons.push_back(icon);
    }
    const QString aboutPath = assetsDir + QStringLiteral("/about.png");
    const QImage about(aboutPath);
    if (about.isNull()) {
        *error = aboutPath + QStringLiteral(": cannot be read");
        return {};
    }

    std::size_t mostFrames = 0;
    for (const DecodedClip &clip : clips)
        mostFrames = std::max(mostFrames, clip.frames.size());
    const int cell = look::ClipWidth + Gap;
    const int rowHeight = look::ClipHeight + CaptionHeight + Gap;
    const int width = Margin * 2 + LabelWidth + static_cast<int>(mostFrames) * cell;
    const int iconsTop = Margin + 40 + static_cast<int>(clips.size()) * rowHeight;
    const int height = iconsTop + 30 + std::max(256, about.height()) + Margin + CaptionHeight;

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
        text(p, {Margin, y + 58.0},
             QStringLiteral("%1 frames, %2 ms").arg(clip.frames.size()).arg(clip.periodUs / 1000), 12, false);
        for (std::size_t i = 0; i < clip.frames.size(); ++i) {
            const int x = Margin + LabelWidth + static_cast<int>(i) * cell;
            framed(p, x, y, clip.frames[i]);
            text(p, {x + 2.0, y + look::ClipHeight + 16.0}, QString::number(i + 1), 12, false);
        }
        y += rowHeight;
    }

    text(p, {Margin, iconsTop + 18.0}, QStringLiteral("Icon"), 15, true);
    int x = Margin + LabelWidth;
    const int iconsBase = iconsTop + 30;
    for (const QImage &icon : icons) {
        framed(p, x, iconsBase + 256 - icon.height(), icon);
        text(p, {x + 0.0, iconsBase + 256 + 16.0}, QString::number(icon.width()), 12, false);
        x += icon.width() + 2 * Gap;
    }
    x += 2 * Gap;
    text(p, {x + 0.0, iconsTop + 18.0}, QStringLiteral("About"), 15, true);
    framed(p, x, iconsBase + 256 - about.height(), about);
    x += about.width() + 4 * Gap;
    // The icon as a desktop shows it: 32 and 16 pixels, doubled so they can be judged.
    const QImage big32 = icons[1].scaled(icons[1].size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const QImage big16 = icons[0].scaled(icons[0].size() * 8, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    text(p, {x + 0.0, iconsTop + 18.0}, QStringLiteral("32 and 16, magnified"), 15, true);
    framed(p, x, iconsBase + 256 - big32.height(), big32);
    framed(p, x + big32.width() + 2 * Gap, iconsBase + 256 - big16.height(), big16);
    p.end();
    return sheet;
}

} // namespace artgen
