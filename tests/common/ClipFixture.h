#pragma once

#include "game/Weapons.h"
#include "media/ClipWriter.h"
#include "ui/Form1Design.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Clip files written for the Qt tests by the media writer, all through writeClip.
namespace fixture {

// Writes the frames to dir/name and returns the path ("" on failure).
inline QString writeClip(const QDir &dir, const QString &name, const tulvo::media::ClipSpec &spec,
                         const std::vector<tulvo::media::IndexedFrame> &frames)
{
    const QString path = dir.filePath(name);
    if (!tulvo::media::writeClipFile(QFile::encodeName(path).toStdString(), spec, frames).empty())
        return {};
    return path;
}

// In a solid clip frame k (1-based) is one colour, frameColour(k), so a grabbed picture tells
// which frame is on screen.

inline QRgb frameColour(int k)
{
    static const QRgb colours[] = {
        qRgb(200, 30, 30),  qRgb(30, 160, 40),  qRgb(40, 60, 210), qRgb(220, 200, 20), qRgb(150, 40, 170),
        qRgb(20, 180, 190), qRgb(240, 130, 20), qRgb(90, 90, 90),  qRgb(0, 0, 0),      qRgb(120, 60, 20)};
    return colours[(k - 1) % 10];
}

inline std::uint32_t periodMs(int ms)
{
    return std::uint32_t(ms) * 1000u;
}

// Writes `frames` solid frames of `size` to dir/name and returns the path ("" on failure).
inline QString writeSolidClip(const QDir &dir, const QString &name, int frames, QSize size,
                              std::uint32_t framePeriodUs = periodMs(15))
{
    tulvo::media::ClipSpec spec;
    spec.width = size.width();
    spec.height = size.height();
    spec.framePeriodUs = framePeriodUs;
    for (int k = 1; k <= 10; ++k)
        spec.palette.push_back(frameColour(k) & 0xFFFFFFu);
    std::vector<tulvo::media::IndexedFrame> data;
    for (int k = 1; k <= frames; ++k)
        data.emplace_back(std::size_t(size.width()) * std::size_t(size.height()), std::uint8_t((k - 1) % 10));
    return writeClip(dir, name, spec, data);
}

// Solid clips clip1.avi …, one a player, with the frame counts of the game's weapon table; returns their
// paths, or an empty list on failure.
inline QStringList writePlayerClips(const QDir &dir, QSize size, std::uint32_t framePeriodUs)
{
    QStringList paths;
    for (std::size_t k = 0; k < tulvo::WeaponTable.size(); ++k) {
        const QString path = writeSolidClip(dir, QStringLiteral("clip%1.avi").arg(k + 1),
                                            form1::playerOf(int(k) + 1).frames, size, framePeriodUs);
        if (path.isEmpty())
            return {};
        paths << path;
    }
    return paths;
}

// A clip that looks like something, for pictures of the players: a round figure at rest on
// frame 1 and 9, a block swinging down onto it in between.
inline const QSize FigureSize(224, 229);

inline QString writeFigureClip(const QDir &dir, const QString &name)
{
    const std::vector<QRgb> palette = {qRgb(255, 255, 255), qRgb(240, 190, 120), qRgb(40, 30, 30),
                                       qRgb(200, 40, 40),   qRgb(110, 110, 120), qRgb(60, 120, 200)};
    tulvo::media::ClipSpec spec;
    spec.width = FigureSize.width();
    spec.height = FigureSize.height();
    spec.framePeriodUs = periodMs(100);
    for (QRgb c : palette)
        spec.palette.push_back(c & 0xFFFFFFu);

    const int drops[] = {0, 20, 45, 70, 90, 70, 45, 20, 0};
    std::vector<tulvo::media::IndexedFrame> frames;
    for (int drop : drops) {
        QImage img(FigureSize, QImage::Format_RGB32);
        img.fill(palette[0]);
        QPainter p(&img); // no antialiasing: every pixel keeps a palette colour
        p.setPen(QColor(palette[2]));
        p.setBrush(QColor(palette[5]));
        p.drawRect(72, 150, 80, 70); // body
        p.setBrush(QColor(palette[1]));
        p.drawEllipse(QPoint(112, 120 + drop / 6), 42, 40 - drop / 6); // head, squashed by the blow
        p.setBrush(QColor(palette[2]));
        p.drawEllipse(QPoint(98, 112 + drop / 6), 5, 5);
        p.drawEllipse(QPoint(126, 112 + drop / 6), 5, 5);
        p.setBrush(QColor(palette[3]));
        p.drawRect(96, 132 + drop / 8, 32, 6); // mouth
        p.setBrush(QColor(palette[4]));
        p.drawRect(82, 4 + drop / 2, 60, 30); // the falling block
        p.end();
        tulvo::media::IndexedFrame frame;
        frame.reserve(std::size_t(img.width()) * std::size_t(img.height()));
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = img.pixel(x, y);
                std::size_t i = 0;
                while (i + 1 < palette.size() && palette[i] != c)
                    ++i;
                frame.push_back(std::uint8_t(i));
            }
        frames.push_back(std::move(frame));
    }
    return writeClip(dir, name, spec, frames);
}

// The colour at the middle of a grabbed picture.
inline QRgb centreColour(const QImage &img)
{
    return img.pixel(img.width() / 2, img.height() / 2) & 0xFFFFFFu;
}

inline bool allWhite(const QImage &img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu)
                return false;
    return true;
}

} // namespace fixture
