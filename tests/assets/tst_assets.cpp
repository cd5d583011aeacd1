#include "media/Clip.h"

#include <QFile>
#include <QImageReader>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

using tulvo::media::Clip;

namespace {

const QString assetsDir = QStringLiteral(TULVO_ASSETS_DIR);

// The clips in the order of the players, with the sizes the window's design gives them.
struct ClipRow {
    const char *file;
    int width;
    int height;
    int frames;
};
constexpr ClipRow Clips[] = {
    {"tulvo.avi", 224, 229, 9},  {"molot.avi", 224, 229, 9}, {"zagim.avi", 224, 229, 7},
    {"Shoker.avi", 223, 228, 9}, {"Gun.avi", 223, 228, 9},
};
constexpr int CommonWidth = 223;
constexpr int CommonHeight = 228;
constexpr std::uint32_t White = 0xffffffffu;

std::unique_ptr<Clip> openClip(const QString &file)
{
    auto result = Clip::open((assetsDir + QStringLiteral("/avi/") + file).toStdString());
    if (!result)
        qWarning("%s: %s", qPrintable(file), result.error.c_str());
    return std::move(result.clip);
}

std::vector<std::uint32_t> frame(Clip &clip, int index)
{
    std::string error;
    const auto pixels = clip.decodeFrame(index, &error);
    if (pixels.empty())
        qWarning("frame %d: %s", index, error.c_str());
    return {pixels.begin(), pixels.end()};
}

// The first pixel where two frames differ over the top-left w x h, or an empty string.
QString firstDifference(const std::vector<std::uint32_t> &a, int aWidth, const std::vector<std::uint32_t> &b,
                        int bWidth, int w, int h)
{
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t pa = a[static_cast<std::size_t>(y * aWidth + x)];
            const std::uint32_t pb = b[static_cast<std::size_t>(y * bWidth + x)];
            if (pa != pb)
                return QStringLiteral("(%1, %2): %3 vs %4").arg(x).arg(y).arg(pa, 8, 16).arg(pb, 8, 16);
        }
    }
    return {};
}

struct PngHeader {
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int colourType = -1;
};

// Reads the IHDR chunk, which a PNG must open with.
PngHeader pngHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(26);
    if (head.size() < 26 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
        return {};
    const auto u8 = [&](int i) { return static_cast<int>(static_cast<unsigned char>(head[i])); };
    const auto u32 = [&](int i) { return (u8(i) << 24) | (u8(i + 1) << 16) | (u8(i + 2) << 8) | u8(i + 3); };
    return {u32(16), u32(20), u8(24), u8(25)};
}

} // namespace

class TestAssets final : public QObject {
    Q_OBJECT

private slots:
    void clip_data();
    // Each clip opens with the reader at its design size and frame count, RLE8 in 8 bits,
    // every frame decodes, and one strike lasts well under a second.
    void clip();
    // Every clip starts and ends on the same resting frame, so switching players or going idle
    // never makes Tulvo jump; the background around him is the player's exact white.
    void restingFrameShared();
    void still_data();
    // The icons and the About picture have their sizes and are 24-bit colour without alpha.
    void still();
    // The Windows icon holds every icon size, each entry the committed PNG byte for byte, with
    // the directory's sizes and offsets true to its data.
    void windowsIcon();
};

void TestAssets::clip_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("frames");
    for (const ClipRow &row : Clips)
        QTest::newRow(row.file) << QString::fromLatin1(row.file) << row.width << row.height << row.frames;
}

void TestAssets::clip()
{
    QFETCH(QString, file);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, frames);
    const auto c = openClip(file);
    QVERIFY(c);
    QCOMPARE(c->width(), width);
    QCOMPARE(c->height(), height);
    QCOMPARE(c->frameCount(), frames);
    QCOMPARE(c->compression(), tulvo::media::Compression::Rle8);
    QCOMPARE(c->bitCount(), 8);
    QVERIFY2(static_cast<std::uint64_t>(c->framePeriodUs()) * static_cast<std::uint64_t>(frames) < 800000,
             qPrintable(QStringLiteral("%1 us per frame").arg(c->framePeriodUs())));
    const std::vector<std::uint32_t> first = frame(*c, 0);
    QCOMPARE(first.size(), static_cast<std::size_t>(width * height));
    // Between the resting frames every frame shows the strike, none is a copy of the rest.
    for (int i = 1; i + 1 < frames; ++i) {
        const std::vector<std::uint32_t> f = frame(*c, i);
        QCOMPARE(f.size(), first.size());
        QVERIFY2(f != first, qPrintable(QStringLiteral("frame %1 is the resting frame").arg(i + 1)));
    }
}

void TestAssets::restingFrameShared()
{
    const auto reference = openClip(QString::fromLatin1(Clips[0].file));
    QVERIFY(reference);
    const std::vector<std::uint32_t> rest = frame(*reference, 0);
    QVERIFY(!rest.empty());

    // A figure stands on white: the corners are white, and he covers a fair part of the frame.
    const int w = reference->width();
    const int h = reference->height();
    for (const std::size_t corner :
         {std::size_t(0), std::size_t(w - 1), std::size_t((h - 1) * w), std::size_t(h * w - 1)})
        QCOMPARE(rest[corner], White);
    const auto drawn = std::count_if(rest.begin(), rest.end(), [](std::uint32_t px) { return px != White; });
    QVERIFY2(drawn > static_cast<std::ptrdiff_t>(rest.size() / 5), qPrintable(QString::number(drawn)));

    for (const ClipRow &row : Clips) {
        const auto c = openClip(QString::fromLatin1(row.file));
        QVERIFY(c);
        const std::vector<std::uint32_t> first = frame(*c, 0);
        const std::vector<std::uint32_t> last = frame(*c, c->frameCount() - 1);
        QVERIFY(!first.empty() && !last.empty());
        QString diff = firstDifference(first, c->width(), rest, w, CommonWidth, CommonHeight);
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("%1 first frame at %2").arg(row.file, diff)));
        diff = firstDifference(last, c->width(), first, c->width(), c->width(), c->height());
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("%1 last frame at %2").arg(row.file, diff)));
        // Beyond the common area, the larger clips show only white: nothing there to jump.
        for (int y = 0; y < c->height(); ++y) {
            for (int x = 0; x < c->width(); ++x) {
                if (x >= CommonWidth || y >= CommonHeight)
                    QCOMPARE(first[static_cast<std::size_t>(y * c->width() + x)], White);
            }
        }
    }
}

void TestAssets::still_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("height");
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const QString path = QStringLiteral("icons/tulvobash-%1.png").arg(size);
        QTest::newRow(qPrintable(path)) << path << size << size;
    }
    QTest::newRow("about.png") << QStringLiteral("about.png") << 223 << 228;
}

void TestAssets::still()
{
    QFETCH(QString, path);
    QFETCH(int, size);
    QFETCH(int, height);
    const QString full = assetsDir + QLatin1Char('/') + path;
    const PngHeader header = pngHeader(full);
    QCOMPARE(header.width, size);
    QCOMPARE(header.height, height);
    QCOMPARE(header.bitDepth, 8);
    QCOMPARE(header.colourType, 2); // truecolour, no alpha, no palette
    QImageReader reader(full);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), QSize(size, height));
    QVERIFY(!image.hasAlphaChannel());
}

void TestAssets::windowsIcon()
{
    QFile file(assetsDir + QStringLiteral("/icons/tulvobash.ico"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray ico = file.readAll();
    const auto u8 = [&](qsizetype i) { return quint32(static_cast<unsigned char>(ico[i])); };
    const auto u16 = [&](qsizetype i) { return u8(i) | (u8(i + 1) << 8); };
    const auto u32 = [&](qsizetype i) { return u16(i) | (u16(i + 2) << 16); };
    QVERIFY(ico.size() >= 6);
    QCOMPARE(u16(0), 0u);
    QCOMPARE(u16(2), 1u);
    const QList<int> sizes{16, 32, 48, 64, 128, 256};
    QCOMPARE(u16(4), quint32(sizes.size()));
    quint32 end = 6 + 16 * quint32(sizes.size());
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const qsizetype entry = 6 + 16 * i;
        QVERIFY(ico.size() >= entry + 16);
        const quint32 side = sizes[i] == 256 ? 0 : quint32(sizes[i]);
        QCOMPARE(u8(entry), side);
        QCOMPARE(u8(entry + 1), side);
        const quint32 length = u32(entry + 8);
        const quint32 offset = u32(entry + 12);
        QCOMPARE(offset, end);
        QVERIFY(qsizetype(offset + length) <= ico.size());
        end = offset + length;

        QFile png(assetsDir + QStringLiteral("/icons/tulvobash-%1.png").arg(sizes[i]));
        QVERIFY(png.open(QIODevice::ReadOnly));
        QVERIFY2(ico.mid(offset, length) == png.readAll(), qPrintable(png.fileName()));
    }
    QCOMPARE(qsizetype(end), ico.size());
}

QTEST_GUILESS_MAIN(TestAssets)
#include "tst_assets.moc"
