// artgen draws every picture of the game and writes the files of assets/:
//   artgen --out DIR [--preview DIR] [--sheet FILE]
// --out writes the clips, the icons (PNGs and one Windows icon file) and the About picture into DIR;
// --preview writes every frame (as quantised for the clip) and every still as PNG into DIR;
// --sheet reads the written files back and lays them out on one contact sheet.

#include "tools/artgen/Fonts.h"
#include "tools/artgen/Look.h"
#include "tools/artgen/Palette.h"
#include "tools/artgen/Sheet.h"
#include "tools/artgen/Stills.h"
#include "tools/artgen/Strikes.h"

#include "media/ClipWriter.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <stdexcept>

namespace {

using namespace artgen;

// Colours kept for the resting frame in every clip; the rest of each palette is the clip's own.
constexpr int SharedColours = 112;

[[noreturn]] void fail(const QString &why)
{
    throw std::runtime_error(why.toStdString());
}

void ensureDir(const QString &dir)
{
    if (!QDir().mkpath(dir))
        fail(QStringLiteral("cannot create %1").arg(dir));
}

void savePng(const QImage &image, const QString &path)
{
    if (!image.save(path, "PNG"))
        fail(QStringLiteral("cannot write %1").arg(path));
}

QString iconName(int size)
{
    return QStringLiteral("icons/tulvobash-%1.png").arg(size);
}

// A Windows icon file holding the PNG of every icon size as it stands (PNG entries need
// Windows Vista or later; every 64-bit Windows has them). All numbers are little-endian.
QByteArray iconFile(const QList<QByteArray> &pngs, const QList<int> &sizes)
{
    QByteArray ico;
    const auto put16 = [&ico](quint32 v) {
        ico.append(char(v & 0xff));
        ico.append(char((v >> 8) & 0xff));
    };
    const auto put32 = [&put16](quint32 v) {
        put16(v & 0xffff);
        put16(v >> 16);
    };
    put16(0); // reserved
    put16(1); // an icon, not a cursor
    put16(quint32(pngs.size()));
    quint32 offset = 6 + 16 * quint32(pngs.size());
    for (qsizetype i = 0; i < pngs.size(); ++i) {
        const char side = char(sizes[i] >= 256 ? 0 : sizes[i]); // 0 stands for 256
        ico.append(side);
        ico.append(side);
        ico.append(char(0)); // no palette
        ico.append(char(0)); // reserved
        put16(1);            // colour planes
        put16(32);           // bits per pixel, as the PNGs have: colour and alpha
        put32(quint32(pngs[i].size()));
        put32(offset);
        offset += quint32(pngs[i].size());
    }
    for (const QByteArray &png : pngs)
        ico.append(png);
    return ico;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(path));
    return file.readAll();
}

void saveBytes(const QByteArray &bytes, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
        !file.flush())
        fail(QStringLiteral("cannot write %1").arg(path));
}

void writeClips(const QString &outDir, const QString &previewDir)
{
    for (const int scale : {1, tulvo::DenseScale}) {
        // Each scale has its own shared colours: the resting frame is drawn anew at each.
        const std::vector<std::uint32_t> shared =
            sharedPalette(renderRestFrame(look::ClipWidth, look::ClipHeight, scale), SharedColours);
        for (const StrikeClip &clip : strikeClips()) {
            const int width = clip.width * scale;
            const int height = clip.height * scale;
            std::vector<QImage> frames;
            for (int i = 0; i < clip.frameCount; ++i)
                frames.push_back(renderFrame(clip, i, scale));
            const IndexedClip indexed =
                quantiseClip(frames, renderRestFrame(clip.width, clip.height, scale), shared);
            const QString fileName = clipFileName(clip, scale);

            if (!outDir.isEmpty()) {
                tulvo::media::ClipSpec spec;
                spec.width = width;
                spec.height = height;
                spec.framePeriodUs = look::FramePeriodUs;
                spec.palette = indexed.palette;
                spec.compression = tulvo::media::WriteCompression::Rle8;
                const QString path = outDir + QStringLiteral("/avi/") + fileName;
                const std::string why = tulvo::media::writeClipFile(
                    QDir::toNativeSeparators(path).toStdString(), spec, indexed.frames);
                if (!why.empty())
                    fail(QStringLiteral("%1: %2").arg(path, QString::fromStdString(why)));
            }
            if (!previewDir.isEmpty()) {
                const QString stem = QFileInfo(fileName).completeBaseName();
                for (int i = 0; i < clip.frameCount; ++i)
                    savePng(expandFrame(indexed, i, width, height),
                            QStringLiteral("%1/%2-%3.png").arg(previewDir, stem).arg(i + 1));
            }
        }
    }
}

void writeStills(const QString &dir)
{
    ensureDir(dir + QStringLiteral("/icons"));
    QList<QByteArray> pngs;
    QList<int> sizes;
    for (const int size : IconSizes) {
        const QString path = dir + QLatin1Char('/') + iconName(size);
        savePng(drawIcon(size), path);
        pngs.append(readFile(path));
        sizes.append(size);
    }
    // The Windows program carries the same icons as a resource.
    saveBytes(iconFile(pngs, sizes), dir + QStringLiteral("/icons/tulvobash.ico"));
    saveBytes(drawScalableIcon(), dir + QStringLiteral("/icons/tulvobash.svg"));
    savePng(drawAboutPicture(), dir + QStringLiteral("/about.png"));
    savePng(drawAboutPicture(tulvo::DenseScale), dir + QStringLiteral("/about@2x.png"));
}

int run(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Draws the pictures and strike clips of Tulvobash II."));
    parser.addHelpOption();
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Write the assets into <dir>."),
                                 QStringLiteral("dir"));
    const QCommandLineOption preview(QStringLiteral("preview"),
                                     QStringLiteral("Write every frame and still as PNG into <dir>."),
                                     QStringLiteral("dir"));
    const QCommandLineOption sheet(QStringLiteral("sheet"),
                                   QStringLiteral("Read the written assets back into a contact sheet <png>."),
                                   QStringLiteral("png"));
    parser.addOptions({out, preview, sheet});
    parser.process(arguments);
    const QString outDir = parser.value(out);
    const QString previewDir = parser.value(preview);
    const QString sheetPath = parser.value(sheet);
    if (outDir.isEmpty() && previewDir.isEmpty())
        fail(QStringLiteral("nothing to do: give --out and/or --preview"));
    if (!sheetPath.isEmpty() && outDir.isEmpty())
        fail(QStringLiteral("--sheet reads what --out writes: give both"));

    if (const QString why = checkLetteringFont(); !why.isEmpty())
        fail(why);

    if (!outDir.isEmpty())
        ensureDir(outDir + QStringLiteral("/avi"));
    if (!previewDir.isEmpty())
        ensureDir(previewDir);
    writeClips(outDir, previewDir);
    if (!outDir.isEmpty())
        writeStills(outDir);
    if (!previewDir.isEmpty())
        writeStills(previewDir);

    if (!sheetPath.isEmpty()) {
        QString why;
        const QImage contact = contactSheet(outDir, &why);
        if (contact.isNull())
            fail(why);
        ensureDir(QFileInfo(sheetPath).absolutePath());
        savePng(contact, sheetPath);
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // A generator, not a window: it needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("artgen"));
    try {
        return run(QGuiApplication::arguments());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "artgen: %s\n", e.what());
        return 1;
    }
}
