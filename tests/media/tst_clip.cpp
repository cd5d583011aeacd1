/*
 * Checks the clip reader and writer against each other, against hand-altered RIFF trees and
 * against ffmpeg. Most tests take indexed frames from the fixtures, turn them into AVI bytes, open
 * these with Clip and compare each decoded picture with the palette colours the fixture predicts.
 * Some rows first rebuild the file as a chunk tree, so that padding, a missing index or an unusual
 * layout reaches the reader. A decoded picture is a view into the clip's own buffer, so each test
 * compares or copies it before it decodes the next frame. Tests that ask frames backwards or out
 * of order do so to make the reader rebuild delta frames from earlier ones.
 */
#include "media/Clip.h"
#include "media/ClipWriter.h"
#include "tests/common/Fixtures.h"
#include "tests/media/Variants.h"

#include <QTest>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

using namespace tulvo::media;

// Lets the enum travel through addColumn and QFETCH. The macro has to stand at global scope and
// before the first use of the type in either.
Q_DECLARE_METATYPE(tulvo::media::WriteCompression)

namespace {

// A span has no operator==, so the pixels are copied into a vector that can be compared with what
// fixtures::expected returns.
std::vector<std::uint32_t> toVector(std::span<const std::uint32_t> s)
{
    return {s.begin(), s.end()};
}

// Bytes this process has read from files so far (Linux), or -1.
qint64 bytesReadSoFar()
{
    // Where there is no /proc the open fails and the caller gets -1, which it takes as "cannot
    // measure" and not as an error.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    // The rchar line counts what read calls handed over, whether it came from disk or cache, so a
    // file written a moment ago still counts in full. The prefix is seven characters long, hence
    // mid(7).
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar: "))
            return line.mid(7).toLongLong();
    return -1;
}

// Where the writer's index ('idx1') disagrees with the frames it names, or nothing: a player
// that trusts the index reads each frame at the entry's offset from the 'movi' list's type, so
// every entry must land on a chunk of the same id and length, frame after frame in order, and
// call a frame a key frame exactly when it is one.
QString indexDisagreement(const std::vector<std::uint8_t> &bytes, const Clip &clip)
{
    using detail::readU32;
    // A list stores its length in the four bytes before its type and counts from the type on, so
    // moviCode plus that length is where the list ends.
    const std::size_t moviCode = riff::offsetOf(bytes, "movi");
    const std::size_t moviEnd = moviCode + readU32(bytes.data() + moviCode - 4);
    // The search starts behind movi, so pixel bytes that happen to spell the code cannot be taken
    // for the index.
    const std::size_t idx1 = riff::offsetOf(bytes, "idx1", moviEnd);
    // An entry is 16 bytes: id at 0, flags at 4, offset at 8 and length at 12. Nine frames
    // therefore give an index of 144 bytes.
    const std::size_t entries = readU32(bytes.data() + idx1 + 4) / 16;
    if (entries != std::size_t(clip.frameCount()))
        return QStringLiteral("%1 entries for %2 frames").arg(entries).arg(clip.frameCount());
    // Holds the position of the last entry's chunk. Offsets must strictly grow from it, so two
    // entries on one chunk are a disagreement too.
    std::size_t previous = 0;
    for (std::size_t e = 0; e < entries; ++e) {
        const std::uint8_t *entry = bytes.data() + idx1 + 8 + 16 * e;
        const std::size_t at = moviCode + readU32(entry + 8);
        const std::uint32_t size = readU32(entry + 12);
        const QString which = QStringLiteral("entry %1: ").arg(e);
        // Comes before the chunk is read: only an entry whose 8-byte header and data end inside
        // movi is followed.
        if (at <= previous || at + 8 + size > moviEnd)
            return which + QStringLiteral("offset %1 out of order or outside movi").arg(readU32(entry + 8));
        if (readU32(bytes.data() + at) != readU32(entry) || readU32(bytes.data() + at + 4) != size)
            return which +
                   QStringLiteral("no chunk of its id and length at offset %1").arg(readU32(entry + 8));
        // Bit 0x10 of the entry's flags marks a key frame. It is held against the reader's own
        // answer in both directions, so a missing mark fails as well as a false one.
        if (((readU32(entry + 4) & 0x10) != 0) != clip.isKeyFrame(int(e)))
            return which + QStringLiteral("key frame flag wrong");
        previous = at;
    }
    return {};
}

} // namespace

// Qt Test calls each plain slot once for every row its _data slot adds, and a slot without one
// just once. A new test has to be a private slot here to be run at all.
class TestClip final : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void acceptedShapes_data();
    void acceptedShapes();
    void deltaFramesKeepSkippedPixels();
    void randomAccess();
    void otherDecoderAgrees_data();
    void otherDecoderAgrees();
    void writerRefuses_data();
    void writerRefuses();
    void heldBytesFollowTheFrames_data();
    void heldBytesFollowTheFrames();
    void scannedFramesPastTheFirstWindow_data();
    void scannedFramesPastTheFirstWindow();
};

void TestClip::roundTrip_data()
{
    QTest::addColumn<WriteCompression>("compression");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("frames");
    // Row values must have exactly the column's type, which is why the periods below carry the u
    // suffix.
    QTest::addColumn<quint32>("periodUs");

    for (const auto &[name, c] :
         {std::pair{"rle8", WriteCompression::Rle8}, {"raw8", WriteCompression::Uncompressed8}}) {
        const QByteArray n(name);
        QTest::newRow(n + " strike size") << c << 224 << 229 << 9 << 100000u;
        QTest::newRow(n + " one pixel") << c << 1 << 1 << 1 << 40000u;
        // Stored rows are filled up to a multiple of four bytes, so three pixels take four bytes
        // and a reader that forgot the filling would slant the picture.
        QTest::newRow(n + " odd width, rows need padding") << c << 3 << 5 << 4 << 66667u;
        // An RLE8 count is one byte, at most 255, so a row of 600 pixels needs at least three
        // codes.
        QTest::newRow(n + " wider than one run") << c << 600 << 7 << 3 << 1000000u;
        // The vertical move of an RLE8 skip is one byte as well, so 300 rows are more than one
        // skip can cross. The period of 1 is the shortest that is not zero.
        QTest::newRow(n + " taller than one skip") << c << 5 << 300 << 3 << 1u;
    }
}

// What the writer stores, the reader gives back: size, count, period and every pixel; and its
// index names every frame where it stands.
void TestClip::roundTrip()
{
    QFETCH(WriteCompression, compression);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, frames);
    QFETCH(quint32, periodUs);

    const ClipSpec spec = fixtures::spec(width, height, compression, periodUs);
    const auto input = fixtures::frames(width, height, frames);
    const WriteResult written = writeClip(spec, input);
    QVERIFY2(written, written.error.c_str());

    OpenResult opened = Clip::parse(written.bytes);
    QVERIFY2(opened, opened.error.c_str());
    Clip &clip = *opened.clip;
    QCOMPARE(clip.width(), width);
    QCOMPARE(clip.height(), height);
    QCOMPARE(clip.frameCount(), frames);
    QCOMPARE(clip.framePeriodUs(), periodUs);
    QCOMPARE(clip.bitCount(), 8);
    QCOMPARE(clip.compression(),
             compression == WriteCompression::Rle8 ? Compression::Rle8 : Compression::Rgb);
    // The first frame has no earlier one to build on, so it has to be complete in itself.
    QVERIFY(clip.isKeyFrame(0));
    for (int i = 0; i < frames; ++i) {
        std::string error;
        const auto px = clip.decodeFrame(i, &error);
        QVERIFY2(!px.empty(), error.c_str());
        QVERIFY2(toVector(px) == fixtures::expected(spec, input[std::size_t(i)]),
                 qPrintable(QString::number(i)));
        // The returned span is the clip's own picture, not a copy: the next decodeFrame may change
        // what it shows.
        QVERIFY(px.data() == clip.pixels().data());
    }
    const QString index = indexDisagreement(written.bytes, clip);
    QVERIFY2(index.isEmpty(), qPrintable(index));
}

void TestClip::acceptedShapes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("bits");
    for (const auto &[name, bytes] : variants::accepted()) {
        // The depth is read from the start of the variant's name, and whatever does not begin with
        // 24 or 32 counts as 8-bit. A new truecolour variant has to be named accordingly or the
        // bitCount check fails.
        const int bits = name.starts_with("24") ? 24 : name.starts_with("32") ? 32 : 8;
        QTest::newRow(name.c_str()) << QByteArray(reinterpret_cast<const char *>(bytes.data()),
                                                  qsizetype(bytes.size()))
                                    << bits;
    }
}

// Every layout the reader takes gives the fixture's frames back exactly, and nothing more.
void TestClip::acceptedShapes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, bits);
    OpenResult opened =
        Clip::parse({reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size())});
    QVERIFY2(opened, opened.error.c_str());
    Clip &clip = *opened.clip;
    QCOMPARE(clip.width(), variants::width);
    QCOMPARE(clip.height(), variants::height);
    QCOMPARE(clip.frameCount(), variants::frameCount);
    QCOMPARE(clip.framePeriodUs(), 100000u);
    QCOMPARE(clip.bitCount(), bits);
    // Only the palette of this spec is used by fixtures::expected, so the one spec serves for
    // every layout, whatever its compression.
    const ClipSpec spec = variants::spec(WriteCompression::Rle8);
    // Going backwards makes each step after the first a seek back, so a delta frame cannot simply
    // be painted over the picture left from its predecessor.
    for (int i = variants::frameCount - 1; i >= 0; --i) {
        std::string error;
        const auto px = clip.decodeFrame(i, &error);
        QVERIFY2(!px.empty(), error.c_str());
        QVERIFY2(toVector(px) == fixtures::expected(spec, variants::frames()[std::size_t(i)]),
                 qPrintable(QString("frame %1").arg(i)));
    }
}

// A delta frame repaints only what changed; the rest must come from the frame before.
void TestClip::deltaFramesKeepSkippedPixels()
{
    const ClipSpec spec = fixtures::spec(224, 229, WriteCompression::Rle8);
    auto input = fixtures::frames(224, 229, 3);
    input[2] = input[1];
    // Row 100, column 50 lies on a stripe of colour 0, left of the moving block, which starts at
    // column 58 in frame 1. Colour 15 is the last of the 16 and is not used by these frames, so
    // the pixel really changes.
    input[2][100 * 224 + 50] = 15; // one changed pixel
    const WriteResult written = writeClip(spec, input);
    QVERIFY2(written, written.error.c_str());
    OpenResult opened = Clip::parse(written.bytes);
    QVERIFY2(opened, opened.error.c_str());
    // Both later frames must be deltas, or the comparison below would pass without any skipped
    // pixel having been kept.
    QVERIFY(!opened.clip->isKeyFrame(1));
    QVERIFY(!opened.clip->isKeyFrame(2));
    for (int i = 0; i < 3; ++i)
        QVERIFY(toVector(opened.clip->decodeFrame(i)) == fixtures::expected(spec, input[std::size_t(i)]));
    // The one-pixel change costs a few bytes, not a frame.
    QVERIFY(written.bytes.size() < 224 * 229);
}

// Frames in any order decode as in order: replay from the key frame or from the last frame.
void TestClip::randomAccess()
{
    const ClipSpec spec = fixtures::spec(64, 48, WriteCompression::Rle8);
    auto input = fixtures::frames(64, 48, 9);
    input[5] = fixtures::frames(64, 48, 1, 16)[0]; // a frame unlike its neighbour: a key frame
    // Reversing the pixels turns the picture by 180 degrees, which moves the block and the stripes
    // far enough from frame 4 that the writer stores frame 5 whole.
    std::reverse(input[5].begin(), input[5].end());
    const WriteResult written = writeClip(spec, input);
    QVERIFY2(written, written.error.c_str());
    OpenResult opened = Clip::parse(written.bytes);
    QVERIFY2(opened, opened.error.c_str());
    Clip &clip = *opened.clip;
    QVERIFY(clip.isKeyFrame(5));
    QVERIFY(!clip.isKeyFrame(4));
    // The order below begins with frame 8 on a fresh clip. As that is a delta, the reader has to
    // work its way up from a key frame.
    QVERIFY(!clip.isKeyFrame(8));
    // The order holds the cases apart: a jump forward (0 to 4), the same frame twice (4, 4), a
    // step back onto the key frame (6 to 5), and a jump back across it (5 to 2).
    for (const int i : {8, 0, 4, 4, 6, 5, 2, 7, 1, 3, 8, 0}) {
        const auto px = clip.decodeFrame(i);
        QVERIFY(toVector(px) == fixtures::expected(spec, input[std::size_t(i)]));
    }
    // Frames run from 0 to 8, so 9 is the first index past the end. It must give an empty span and
    // a reason, and -1 is refused the same way even with no error string passed.
    std::string error;
    QVERIFY(clip.decodeFrame(9, &error).empty());
    QVERIFY(!error.empty());
    QVERIFY(clip.decodeFrame(-1).empty());
}

void TestClip::otherDecoderAgrees_data()
{
    QTest::addColumn<WriteCompression>("compression");
    QTest::newRow("rle8") << WriteCompression::Rle8;
    QTest::newRow("uncompressed") << WriteCompression::Uncompressed8;
}

// ffmpeg decodes our files without complaint and to the same pixels, delta frames included.
void TestClip::otherDecoderAgrees()
{
    QFETCH(WriteCompression, compression);
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (ffmpeg.isEmpty())
        QSKIP("ffmpeg is not installed (Debian package ffmpeg); cannot check the files elsewhere");

    const int w = 37; // odd: rows carry padding
    const int h = 29;
    const ClipSpec spec = fixtures::spec(w, h, compression);
    const auto input = fixtures::frames(w, h, 6);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("clip.avi");
    const std::string error = writeClipFile(file.toStdString(), spec, input);
    QVERIFY2(error.empty(), error.c_str());
    if (compression == WriteCompression::Rle8) {
        // Without this check the writer could store every frame whole, and ffmpeg's agreement
        // would then say nothing about deltas.
        const OpenResult ours = Clip::open(file.toStdString());
        QVERIFY2(ours, ours.error.c_str());
        QVERIFY(!ours.clip->isKeyFrame(3)); // delta frames are part of what is checked
    }

    QProcess p;
    // With "-v error" ffmpeg prints errors only, so anything on its error output is a complaint
    // about the file. Passthrough keeps it from repeating or dropping frames to fit a rate, so
    // output frame f is input frame f.
    p.start(ffmpeg, {"-nostdin", "-v", "error", "-i", file, "-fps_mode", "passthrough", "-f", "rawvideo",
                     "-pix_fmt", "bgra", "-"});
    // QProcess collects both outputs while it waits, so the pixels cannot fill the pipe and stall
    // ffmpeg. The wait ends after 60 seconds.
    QVERIFY(p.waitForFinished(60000));
    const QByteArray complaints = p.readAllStandardError();
    QVERIFY2(complaints.isEmpty(), complaints.constData());
    QCOMPARE(p.exitCode(), 0);
    const QByteArray raw = p.readAllStandardOutput();
    // Six frames of 37 by 29 pixels at four bytes make 25752 bytes. The loop below indexes raw
    // without further checks and relies on this.
    QCOMPARE(raw.size(), qsizetype(input.size()) * w * h * 4);
    for (std::size_t f = 0; f < input.size(); ++f) {
        const auto want = fixtures::expected(spec, input[f]);
        for (int i = 0; i < w * h; ++i) {
            const auto *px =
                reinterpret_cast<const uchar *>(raw.constData()) + (qsizetype(f) * w * h + i) * 4;
            // The bytes arrive as blue, green, red, alpha: 10 20 30 in hex becomes 0xFF302010.
            // Alpha is set here and not compared, as the palette carries none.
            const std::uint32_t got =
                0xFF000000u | std::uint32_t(px[2]) << 16 | std::uint32_t(px[1]) << 8 | px[0];
            if (got != want[std::size_t(i)])
                QFAIL(qPrintable(QString("frame %1 pixel %2: ffmpeg %3, expected %4")
                                     .arg(f)
                                     .arg(i)
                                     .arg(got, 8, 16)
                                     .arg(want[std::size_t(i)], 8, 16)));
        }
    }
}

void TestClip::writerRefuses_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("colours");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("badPixel"); // -1: none
    // How many pixels the last frame lacks.
    QTest::addColumn<int>("shortBy");

    QTest::newRow("zero width") << 0 << 4 << 16 << 1 << -1 << 0;
    QTest::newRow("negative height") << 4 << -4 << 16 << 1 << -1 << 0;
    // The frame made for this row has the matching number of pixels, so the width alone is at
    // fault.
    QTest::newRow("wider than the reader takes") << Limits::maxWidth + 1 << 1 << 16 << 1 << -1 << 0;
    QTest::newRow("no frames") << 4 << 4 << 16 << 0 << -1 << 0;
    QTest::newRow("no palette") << 4 << 4 << 0 << 1 << -1 << 0;
    QTest::newRow("palette over 256") << 4 << 4 << 257 << 1 << -1 << 0;
    // Sixteen colours have the indices 0 to 15, so 16 is the first that names none. It sits in the
    // second frame, which shows that the writer looks past the first.
    QTest::newRow("pixel beyond the palette") << 4 << 4 << 16 << 2 << 16 << 0;
    QTest::newRow("frame too short") << 4 << 4 << 16 << 2 << -1 << 1;
}

// The writer reports what it cannot write instead of making a file nothing reads.
void TestClip::writerRefuses()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, colours);
    QFETCH(int, frames);
    QFETCH(int, badPixel);
    QFETCH(int, shortBy);

    // Sizes are raised to at least 1 while the frames are built, because a height of -4 cast to
    // size_t would ask for an enormous frame. The row's real size goes into the spec afterwards.
    ClipSpec spec = fixtures::spec(std::max(width, 1), std::max(height, 1), WriteCompression::Rle8);
    std::vector<IndexedFrame> input(std::size_t(frames),
                                    IndexedFrame(std::size_t(spec.width) * std::size_t(spec.height), 1));
    spec.width = width;
    spec.height = height;
    spec.palette.resize(std::size_t(colours));
    // Calling back() needs at least one frame, so a row with no frames must leave badPixel at -1
    // and shortBy at 0.
    if (badPixel >= 0)
        input.back()[0] = std::uint8_t(badPixel);
    if (shortBy > 0)
        input.back().resize(input.back().size() - std::size_t(shortBy));
    const WriteResult written = writeClip(spec, input);
    QVERIFY(!written);
    QVERIFY(!written.error.empty());
    QVERIFY(written.bytes.empty());
}

void TestClip::heldBytesFollowTheFrames_data()
{
    using riff::Chunk;
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qulonglong>("frameBytes"); // what playing needs: the frames' data
    QTest::addColumn<bool>("allFirst");         // every frame is the first

    // 24 MiB, far beyond the 256 KiB of slack the reading check allows, so padding that is read or
    // kept cannot go unnoticed.
    constexpr std::size_t pad = 24u << 20;
    // Adds a row for a padded tree. The collected pointers lead into t, so the frame bytes are
    // summed before t is moved away.
    const auto row = [](const char *name, std::vector<Chunk> t) {
        std::vector<Chunk *> frames;
        variants::collectFrames(riff::get(t[0], {"movi"}), frames);
        qulonglong sum = 0;
        for (const Chunk *f : frames)
            sum += f->data.size();
        const std::vector<std::uint8_t> bytes = variants::withIndex(std::move(t));
        QTest::newRow(name) << QByteArray(reinterpret_cast<const char *>(bytes.data()),
                                          qsizetype(bytes.size()))
                            << sum << false;
    };
    for (const auto c : {WriteCompression::Rle8, WriteCompression::Uncompressed8}) {
        const bool rle = c == WriteCompression::Rle8;
        auto t = variants::tree(c);
        t[0].kids.insert(t[0].kids.begin() + 1, variants::junk(pad));
        row(rle ? "rle8, JUNK before movi" : "uncompressed, JUNK before movi", std::move(t));
    }
    {
        auto t = variants::tree();
        Chunk &movi = riff::get(t[0], {"movi"});
        // Position 1 is right behind the first frame, so the later frames are pushed 24 MiB away
        // from it.
        movi.kids.insert(movi.kids.begin() + 1, variants::junk(pad));
        row("JUNK between frames", std::move(t));
    }
    {
        auto t = variants::tree();
        t[0].kids.push_back(variants::junk(pad));
        row("JUNK after the index", std::move(t));
    }
    {
        // Uncompressed chunks longer than their frames: what lies past a frame is never kept.
        auto t = variants::tree(WriteCompression::Uncompressed8);
        std::vector<Chunk *> frames;
        variants::collectFrames(riff::get(t[0], {"movi"}), frames);
        qulonglong sum = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // The sum takes the length before the chunk grows, so the surplus is not part of what
            // the clip may hold.
            sum += frames[i]->data.size();
            // Each frame gets a different surplus, 37 bytes for the first and 101 for the second,
            // so no single fixed length fits them all. Only the data grows, not the kids, so the
            // pointers stay valid.
            frames[i]->data.resize(frames[i]->data.size() + 37 + 64 * i, 0xEE);
        }
        const std::vector<std::uint8_t> indexed = variants::withIndex(t);
        QTest::newRow("uncompressed chunks longer than their frames")
            << QByteArray(reinterpret_cast<const char *>(indexed.data()), qsizetype(indexed.size())) << sum
            << false;
        // The index is the last chunk of the file. With it gone the reader has only the chunk
        // lengths to go by, and these are longer than the frames.
        t[0].kids.pop_back();
        const std::vector<std::uint8_t> scanned = riff::write(t);
        QTest::newRow("uncompressed chunks longer than their frames, no idx1")
            << QByteArray(reinterpret_cast<const char *>(scanned.data()), qsizetype(scanned.size())) << sum
            << false;
    }
    {
        // An index that names one frame over and over keeps that frame's bytes once.
        auto t = variants::tree();
        t[0].kids.insert(t[0].kids.begin() + 1, variants::junk(pad));
        std::vector<std::uint8_t> bytes = variants::withIndex(t);
        // Steps over the index chunk's id and length to its first entry.
        const std::size_t idx = riff::offsetOf(bytes, "idx1") + 8;
        const std::uint32_t firstAt = riff::readU32(bytes.data() + idx + 8);
        const std::uint32_t firstSize = riff::readU32(bytes.data() + idx + 12);
        // Offset and length of the later entries are overwritten in the finished bytes, while
        // their ids and flags stay as they were.
        for (int e = 1; e < variants::frameCount; ++e) {
            riff::set32(bytes, idx + std::size_t(e) * 16 + 8, firstAt);
            riff::set32(bytes, idx + std::size_t(e) * 16 + 12, firstSize);
        }
        // The limit is one frame's length, so keeping a copy for each entry would exceed it.
        QTest::newRow("every index entry names the first frame")
            << QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()))
            << qulonglong(firstSize) << true;
    }
}

// A clip keeps the frames it plays and nothing else of its file: padding costs no memory, and
// opening the file does not even read it.
void TestClip::heldBytesFollowTheFrames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qulonglong, frameBytes);
    QFETCH(bool, allFirst);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("padded.avi");
    {
        // The inner scope closes the file, and so flushes it, before the clip opens it by path.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    // The two readings enclose Clip::open alone, so neither the parse from memory nor the decoding
    // below counts.
    const qint64 readBefore = bytesReadSoFar();
    OpenResult fromFile = Clip::open(path.toStdString());
    const qint64 readAfter = bytesReadSoFar();
    QVERIFY2(fromFile, fromFile.error.c_str());
    OpenResult fromMemory =
        Clip::parse({reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size())});
    QVERIFY2(fromMemory, fromMemory.error.c_str());

    // The same limits hold for both ways in, from a file and from memory.
    for (Clip *clip : {fromFile.clip.get(), fromMemory.clip.get()}) {
        QCOMPARE(clip->frameCount(), variants::frameCount);
        QVERIFY2(
            clip->heldBytes() <= frameBytes,
            qPrintable(QString("%1 bytes held for %2 of frames").arg(clip->heldBytes()).arg(frameBytes)));
        const ClipSpec spec = variants::spec(WriteCompression::Rle8);
        for (int i = variants::frameCount - 1; i >= 0; --i)
            QVERIFY2(toVector(clip->decodeFrame(i)) ==
                         fixtures::expected(spec, variants::frames()[std::size_t(allFirst ? 0 : i)]),
                     qPrintable(QString("frame %1").arg(i)));
    }
    // Headers, index and frames are read through a window of a few kilobytes.
    if (readBefore >= 0)
        QVERIFY2(readAfter - readBefore < qint64(frameBytes) + (256 << 10),
                 qPrintable(
                     QString("%1 bytes read of a file of %2").arg(readAfter - readBefore).arg(bytes.size())));
}

void TestClip::scannedFramesPastTheFirstWindow_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<WriteCompression>("compression");

    QTest::newRow("small RLE frames") << 13 << 7 << WriteCompression::Rle8;
    QTest::newRow("small uncompressed frames") << 13 << 7 << WriteCompression::Uncompressed8;
    QTest::newRow("RLE frames larger than a window") << 224 << 229 << WriteCompression::Rle8;
    QTest::newRow("uncompressed frames larger than a window")
        << 224 << 229 << WriteCompression::Uncompressed8;
}

// A clip without an index, its frames found by the walk alone: JUNK before movi and between the
// frames puts each frame in a read window of its own, past the first 4 KiB the headers are read
// through. Every frame still decodes to what was written.
void TestClip::scannedFramesPastTheFirstWindow()
{
    using riff::Chunk;
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(WriteCompression, compression);
    const ClipSpec spec = fixtures::spec(width, height, compression);
    const std::vector<IndexedFrame> input = fixtures::frames(width, height, 4);
    const WriteResult written = writeClip(spec, input);
    QVERIFY2(written, written.error.c_str());
    std::vector<Chunk> t = riff::parse(written.bytes);
    t[0].kids.pop_back(); // idx1
    // More than 4096 bytes, so movi begins behind the first window whatever the headers take.
    t[0].kids.insert(t[0].kids.begin() + 1, variants::junk(4099));
    // Taken only after the insertion above, which may move the top-level chunks and leave an
    // earlier reference dangling.
    Chunk &movi = riff::get(t[0], {"movi"});
    // Works from the back so that an insertion does not shift the places still to come. For four
    // frames i runs 3, 2, 1 and asks for 4097, 4095 and 4093 bytes: odd lengths, so the walk must
    // also step over the filler byte after each.
    for (std::size_t i = movi.kids.size() - 1; i > 0; --i)
        movi.kids.insert(movi.kids.begin() + std::ptrdiff_t(i), variants::junk(4091 + 2 * i));
    const std::vector<std::uint8_t> bytes = riff::write(t);

    OpenResult opened = Clip::parse(bytes);
    QVERIFY2(opened, opened.error.c_str());
    QCOMPARE(opened.clip->frameCount(), int(input.size()));
    // Last frame first, so the reader cannot depend on having gone through the earlier ones in
    // order.
    for (int i = int(input.size()) - 1; i >= 0; --i) {
        std::string error;
        const auto px = opened.clip->decodeFrame(i, &error);
        QVERIFY2(!px.empty(), error.c_str());
        QVERIFY2(toVector(px) == fixtures::expected(spec, input[std::size_t(i)]),
                 qPrintable(QString("frame %1").arg(i)));
    }
}

// Makes a core application without a GUI, so the test runs without a display. The moc include
// after it is needed because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestClip)
#include "tst_clip.moc"
