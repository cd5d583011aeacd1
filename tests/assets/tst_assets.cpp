#include "media/Clip.h"
#include "tulvo/IconSizes.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#ifdef TULVO_HAVE_SVG
#include <QSvgRenderer>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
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
// Each clip is drawn again at twice the size for high-density screens, Qt's "@2x" before the
// extension.
constexpr int Dense = 2;

QString denseName(const char *file)
{
    QString name = QString::fromLatin1(file);
    return name.insert(name.lastIndexOf(QLatin1Char('.')), QStringLiteral("@2x"));
}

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

// How far `dense` (Dense times the size) strays from `design` when each Dense x Dense block is
// averaged: the mean difference per channel, and the share of pixels off by more than a quarter
// of the range in some channel. Antialiased edges differ a little; a shifted or wrong drawing a
// lot.
struct Stray {
    double mean = 0;
    double farShare = 0;
};

Stray strayOf(const std::vector<std::uint32_t> &dense, const std::vector<std::uint32_t> &design, int w, int h)
{
    std::uint64_t sum = 0;
    std::uint64_t far = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int worst = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                int total = 0;
                for (int dy = 0; dy < Dense; ++dy)
                    for (int dx = 0; dx < Dense; ++dx)
                        total +=
                            int((dense[std::size_t((y * Dense + dy) * w * Dense + x * Dense + dx)] >> shift) &
                                0xffu);
                const int mean = (total + Dense * Dense / 2) / (Dense * Dense);
                const int d = std::abs(mean - int((design[std::size_t(y * w + x)] >> shift) & 0xffu));
                sum += std::uint64_t(d);
                worst = std::max(worst, d);
            }
            if (worst > 64)
                ++far;
        }
    }
    const double pixels = double(w) * double(h);
    return {double(sum) / (3 * pixels), double(far) / pixels};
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
    // Each clip opens with the reader at its design size (twice that for @2x) and frame count,
    // RLE8 in 8 bits, every frame decodes, and one strike lasts well under a second.
    void clip();
    void restingFrameShared_data();
    // Every clip starts and ends on the same resting frame, so switching players or going idle
    // never makes Tulvo jump; the background around him is the player's exact white. The same
    // holds among the @2x clips.
    void restingFrameShared();
    void denseMatchesDesign_data();
    // Each @2x clip is its design clip drawn larger: the same period, and every frame, averaged
    // down, is the design clip's frame up to antialiasing.
    void denseMatchesDesign();
    void otherDecoderAgrees_data();
    // ffmpeg decodes every committed clip to exactly the pixels our reader gives.
    void otherDecoderAgrees();
    void still_data();
    // The icons (with alpha, transparent in the corners, the figure opaque) and the About
    // pictures (24-bit) have their sizes.
    void still();
    // The scalable icon is SVG that draws the same picture as the largest PNG.
    void scalableIcon();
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
    for (const ClipRow &row : Clips) {
        QTest::newRow(row.file) << QString::fromLatin1(row.file) << row.width << row.height << row.frames;
        const QString dense = denseName(row.file);
        QTest::newRow(qPrintable(dense)) << dense << row.width * Dense << row.height * Dense << row.frames;
    }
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

void TestAssets::restingFrameShared_data()
{
    QTest::addColumn<int>("scale");
    QTest::newRow("design clips") << 1;
    QTest::newRow("@2x clips") << Dense;
}

void TestAssets::restingFrameShared()
{
    QFETCH(int, scale);
    const auto name = [scale](const ClipRow &row) {
        return scale == 1 ? QString::fromLatin1(row.file) : denseName(row.file);
    };
    const auto reference = openClip(name(Clips[0]));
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

    const int commonWidth = CommonWidth * scale;
    const int commonHeight = CommonHeight * scale;
    for (const ClipRow &row : Clips) {
        const auto c = openClip(name(row));
        QVERIFY(c);
        const std::vector<std::uint32_t> first = frame(*c, 0);
        const std::vector<std::uint32_t> last = frame(*c, c->frameCount() - 1);
        QVERIFY(!first.empty() && !last.empty());
        QString diff = firstDifference(first, c->width(), rest, w, commonWidth, commonHeight);
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("%1 first frame at %2").arg(row.file, diff)));
        diff = firstDifference(last, c->width(), first, c->width(), c->width(), c->height());
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("%1 last frame at %2").arg(row.file, diff)));
        // Beyond the common area, the larger clips show only white: nothing there to jump.
        for (int y = 0; y < c->height(); ++y) {
            for (int x = 0; x < c->width(); ++x) {
                if (x >= commonWidth || y >= commonHeight)
                    QCOMPARE(first[static_cast<std::size_t>(y * c->width() + x)], White);
            }
        }
    }
}

void TestAssets::denseMatchesDesign_data()
{
    QTest::addColumn<QString>("file");
    for (const ClipRow &row : Clips)
        QTest::newRow(row.file) << QString::fromLatin1(row.file);
}

void TestAssets::denseMatchesDesign()
{
    QFETCH(QString, file);
    const auto design = openClip(file);
    const auto dense = openClip(denseName(qPrintable(file)));
    QVERIFY(design && dense);
    QCOMPARE(dense->width(), design->width() * Dense);
    QCOMPARE(dense->height(), design->height() * Dense);
    QCOMPARE(dense->frameCount(), design->frameCount());
    QCOMPARE(dense->framePeriodUs(), design->framePeriodUs());
    for (int i = 0; i < design->frameCount(); ++i) {
        const std::vector<std::uint32_t> small = frame(*design, i);
        const std::vector<std::uint32_t> large = frame(*dense, i);
        QVERIFY(!small.empty() && !large.empty());
        const Stray stray = strayOf(large, small, design->width(), design->height());
        QVERIFY2(
            stray.mean < 1.5 && stray.farShare < 0.005,
            qPrintable(
                QStringLiteral("frame %1: mean %2, far %3").arg(i + 1).arg(stray.mean).arg(stray.farShare)));
    }
}

void TestAssets::otherDecoderAgrees_data()
{
    QTest::addColumn<QString>("file");
    for (const ClipRow &row : Clips) {
        QTest::newRow(row.file) << QString::fromLatin1(row.file);
        QTest::newRow(qPrintable(denseName(row.file))) << denseName(row.file);
    }
}

void TestAssets::otherDecoderAgrees()
{
    QFETCH(QString, file);
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        QSKIP("ffmpeg is not installed (Debian package ffmpeg); cannot check the clips elsewhere");
    const auto c = openClip(file);
    QVERIFY(c);

    QProcess p;
    p.start(ffmpeg,
            {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"),
             assetsDir + QStringLiteral("/avi/") + file, QStringLiteral("-fps_mode"),
             QStringLiteral("passthrough"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
             QStringLiteral("-pix_fmt"), QStringLiteral("bgra"), QStringLiteral("-")});
    QVERIFY(p.waitForFinished(60000));
    const QByteArray complaints = p.readAllStandardError();
    QVERIFY2(complaints.isEmpty(), complaints.constData());
    QCOMPARE(p.exitCode(), 0);
    const QByteArray raw = p.readAllStandardOutput();
    const qsizetype framePixels = qsizetype(c->width()) * c->height();
    QCOMPARE(raw.size(), framePixels * 4 * c->frameCount());
    for (int f = 0; f < c->frameCount(); ++f) {
        const std::vector<std::uint32_t> ours = frame(*c, f);
        QCOMPARE(qsizetype(ours.size()), framePixels);
        const auto *px = reinterpret_cast<const uchar *>(raw.constData()) + f * framePixels * 4;
        for (qsizetype i = 0; i < framePixels; ++i, px += 4) {
            const std::uint32_t theirs =
                0xff000000u | std::uint32_t(px[2]) << 16 | std::uint32_t(px[1]) << 8 | px[0];
            if (theirs != ours[std::size_t(i)])
                QFAIL(qPrintable(QStringLiteral("frame %1 pixel (%2, %3): ffmpeg %4, ours %5")
                                     .arg(f + 1)
                                     .arg(i % c->width())
                                     .arg(i / c->width())
                                     .arg(theirs, 8, 16)
                                     .arg(ours[std::size_t(i)], 8, 16)));
        }
    }
}

void TestAssets::still_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("alpha");
    for (const int size : tulvo::IconSizes) {
        const QString path = QStringLiteral("icons/tulvobash-%1.png").arg(size);
        QTest::newRow(qPrintable(path)) << path << size << size << true;
    }
    QTest::newRow("about.png") << QStringLiteral("about.png") << 223 << 228 << false;
    QTest::newRow("about@2x.png") << QStringLiteral("about@2x.png") << 223 * Dense << 228 * Dense << false;
}

void TestAssets::still()
{
    QFETCH(QString, path);
    QFETCH(int, size);
    QFETCH(int, height);
    QFETCH(bool, alpha);
    const QString full = assetsDir + QLatin1Char('/') + path;
    const PngHeader header = pngHeader(full);
    QCOMPARE(header.width, size);
    QCOMPARE(header.height, height);
    QCOMPARE(header.bitDepth, 8);
    QCOMPARE(header.colourType, alpha ? 6 : 2); // truecolour with or without alpha, no palette
    QImageReader reader(full);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), QSize(size, height));
    QCOMPARE(image.hasAlphaChannel(), alpha);
    if (alpha) {
        // Tulvo stands free: nothing in the top corners, and his face solid in the middle.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(size - 1, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
    }
}

void TestAssets::scalableIcon()
{
#ifdef TULVO_HAVE_SVG
    const QString path = assetsDir + QStringLiteral("/icons/tulvobash.svg");
    QSvgRenderer svg(path);
    QVERIFY2(svg.isValid(), qPrintable(path));
    QCOMPARE(svg.viewBox(), QRect(0, 0, 256, 256));
    const QImage png = QImage(assetsDir + QStringLiteral("/icons/tulvobash-256.png"))
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage drawn(png.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter p(&drawn);
    svg.render(&p);
    p.end();
    // Antialiasing differs a little between the two renderers; the picture may not.
    std::uint64_t sum = 0;
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x) {
            const QRgb a = png.pixel(x, y);
            const QRgb b = drawn.pixel(x, y);
            sum += std::uint64_t(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                                 std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b)));
        }
    const double mean = double(sum) / (4.0 * png.width() * png.height());
    QVERIFY2(mean < 1, qPrintable(QString::number(mean)));
#else
    QSKIP("built without Qt SVG (Debian package qt6-svg-dev)");
#endif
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
    const QList<int> sizes(tulvo::IconSizes.begin(), tulvo::IconSizes.end());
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
