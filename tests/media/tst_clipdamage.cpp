/*
 * Feeds damaged, truncated, oversized and changing AVI clips to Clip::parse and Clip::open, and
 * checks that they are refused with a fitting reason or opened with the right frames. The helpers
 * start from a good clip and either edit its tree of chunks before writing it out, or overwrite
 * bytes in the finished file where a size has to disagree with its content. The data functions put
 * the resulting bytes in test tables beside a part of the expected error text, where an empty text
 * means the clip must open. Qt Test fills such a table first and then runs the test of the same
 * name once for each row. The later tests work on real files, because a file's length, its kind
 * and a change during the open can't be shown with bytes in memory.
 */
#include "media/Clip.h"
#include "tests/media/Variants.h"
#include "tulvo/config.h"

#include <QTest>

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#if TULVO_POSIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace tulvo::media;
using riff::Chunk;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Makes a deep copy, so a table row keeps its own bytes after the local clip it was built from is
// gone.
QByteArray qt(const Bytes &b)
{
    return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size()));
}

// Borrows the array's memory without copying, so the array must outlive the span and stay
// unmodified while it is in use.
std::span<const std::uint8_t> view(const QByteArray &a)
{
    return {reinterpret_cast<const std::uint8_t *>(a.constData()), std::size_t(a.size())};
}

// Offsets inside the headers.
constexpr std::size_t strhScale = 20, strhRate = 24;
// These offsets count from the start of the chunk's data. In a whole file the 8 bytes of chunk
// code and size come first, which is why sized() adds 8 and the edits on a tree don't. The bit
// count is a 16-bit field and is set with set16; the others here are 32 bits wide.
constexpr std::size_t biWidth = 4, biHeight = 8, biBitCount = 14, biCompression = 16, biClrUsed = 32;

// The fixture's tree, changed by `edit`, written out with its index made afresh.
template <typename Edit>
Bytes edited(Edit edit, WriteCompression c = WriteCompression::Rle8, bool reindex = true)
{
    // The edit sees a parsed tree, so chunk and list sizes are worked out again on writing and
    // stay consistent with the changed content. Pass reindex as false when the edit removes movi
    // or the index, or when the old index should stay as it is.
    auto t = variants::tree(c);
    edit(t);
    return reindex ? variants::withIndex(std::move(t)) : riff::write(t);
}

// The reference points into the tree's own vectors, so it is good only until a vector on its path
// grows, shrinks or moves. The lookup starts at t[0], the first RIFF form, and doesn't see forms
// appended after it.
Chunk &strf(std::vector<Chunk> &t)
{
    return riff::get(t[0], {"hdrl", "strl", "strf"});
}

Chunk &strh(std::vector<Chunk> &t)
{
    return riff::get(t[0], {"hdrl", "strl", "strh"});
}

Chunk &movi(std::vector<Chunk> &t)
{
    return riff::get(t[0], {"movi"});
}

// The offset counts from the four-letter code, at its first occurrence in the file. For a chunk, 4
// reaches the size field. For a list the code searched for is its type, which follows the size, so
// callers pass -4: it wraps around as an unsigned number and the addition wraps it back.
Bytes patched32(Bytes b, std::string_view at, std::size_t offset, std::uint32_t v)
{
    riff::set32(b, riff::offsetOf(b, at) + offset, v);
    return b;
}

// Replaces one frame's data with raw RLE8 codes and leaves the other frames alone. The frame
// number counts from zero here, while the error texts count from one, so a bad frame 2 is reported
// as "frame 3".
Bytes rleFrame(std::initializer_list<int> codes, int frame = 0)
{
    return edited([&](std::vector<Chunk> &t) {
        std::vector<std::uint8_t> d;
        for (const int c : codes)
            d.push_back(std::uint8_t(c));
        movi(t).kids.at(std::size_t(frame)).data = d;
    });
}

// A complete mono PCM stream at 22050 samples a second, so a clip that holds it is refused for
// having audio and not for a malformed header.
Chunk audioStream()
{
    std::vector<std::uint8_t> h(56, 0);
    riff::set32(h, 0, riff::code("auds"));
    riff::set32(h, strhScale, 1);
    riff::set32(h, strhRate, 22050);
    std::vector<std::uint8_t> wave(16, 0);
    riff::set16(wave, 0, 1); // PCM
    riff::set16(wave, 2, 1);
    return riff::list("strl", {riff::leaf("strh", h), riff::leaf("strf", wave)});
}

// A clip of 1 x 1 frames, each two bytes of RLE once the first is drawn.
Bytes tinyFrames(int count, bool index)
{
    const ClipSpec s = fixtures::spec(1, 1, WriteCompression::Rle8);
    // The writer gets at most maxFrames frames. For a count of maxFrames + 1 the last one is
    // appended to movi by hand below, as the codes 0 1, which end the bitmap without drawing.
    WriteResult r = writeClip(
        s, std::vector<IndexedFrame>(std::size_t(std::min(count, Limits::maxFrames)), IndexedFrame{1}));
    auto t = riff::parse(r.bytes);
    while (int(movi(t).kids.size()) < count)
        movi(t).kids.push_back(riff::leaf("00dc", {0, 1}));
    if (index)
        return variants::withIndex(std::move(t));
    // The index is the form's last chunk. Without it the frames can only be found by scanning
    // movi, which is the other path the limit must hold on.
    t[0].kids.pop_back();
    return riff::write(t);
}

// Builds from the inside out: with lists = 2 the result is a list holding a list holding the JUNK
// leaf. It goes between hdrl and movi, so the parser meets it before it reaches the frames. The
// RIFF form is a level too, which is why limits_data() passes maxListDepth - 1 for the deepest
// clip that opens.
Bytes nested(int lists)
{
    auto t = variants::tree();
    Chunk inner = riff::leaf("JUNK", {1, 2});
    for (int i = 0; i < lists; ++i)
        inner = riff::list("deep", {std::move(inner)});
    t[0].kids.insert(t[0].kids.begin() + 1, std::move(inner));
    return riff::write(t);
}

// Each added chunk is a bare 8-byte header with no data, so the number of chunks can reach the
// limit while the file stays small.
Bytes withZeroChunks(int count)
{
    auto t = variants::tree();
    t[0].kids.insert(t[0].kids.begin() + 1, std::size_t(count), riff::leaf("JUNK", {}));
    return riff::write(t);
}

Bytes sized(int w, int h)
{
    // The clip is written at a size within the limits and the wanted size is then put in its
    // header. For a width of maxWidth + 1 only the header is over the limit; the frame data still
    // belongs to the clamped size.
    const ClipSpec s =
        fixtures::spec(std::min(w, Limits::maxWidth), std::min(h, Limits::maxHeight), WriteCompression::Rle8);
    WriteResult r = writeClip(s, {IndexedFrame(std::size_t(s.width) * std::size_t(s.height), 2)});
    riff::set32(r.bytes, riff::offsetOf(r.bytes, "strf") + 8 + biWidth, std::uint32_t(w));
    riff::set32(r.bytes, riff::offsetOf(r.bytes, "strf") + 8 + biHeight, std::uint32_t(h));
    return r.bytes;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them as tests in this order. A
// slot whose name ends in _data isn't a test itself but fills the table for the slot it is named
// after.
class TestClipDamage final : public QObject {
    Q_OBJECT

private slots:
    void damaged_data();
    void damaged();
    void everyTruncation_data();
    void everyTruncation();
    void framePeriod_data();
    void framePeriod();
    void limits_data();
    void limits();
    void fileSizeLimit();
    void missingOrUnreadable();
    void shorterThanItsMeasuredSize();
    void swappedForAPipe();
};

void TestClipDamage::damaged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason"); // a part of the failure's reason; empty: must open
    QTest::addColumn<int>("frames");     // when it opens

    const Bytes rle = variants::base();
    const Bytes raw = variants::base(WriteCompression::Uncompressed8);
    // The reason must not be empty here, since damaged() takes an empty one to mean that the clip
    // has to open. The frame count is unused for these rows.
    auto fails = [](const char *name, const Bytes &b, const char *why) {
        QTest::newRow(name) << qt(b) << QString(why) << 0;
    };
    auto opens = [](const char *name, const Bytes &b, int frames) {
        QTest::newRow(name) << qt(b) << QString() << frames;
    };

    fails("empty file", {}, "too short");
    fails("wrong magic", patched32(rle, "RIFF", 0, riff::code("RIFX")), "not a RIFF file");
    fails("not an AVI form", patched32(rle, "AVI ", 0, riff::code("WAVE")), "not an AVI file");
    // A RIFF size covers at least the 4 bytes of the form type, so 3 is the largest value that is
    // too small.
    fails("RIFF size too small for its form", patched32(rle, "RIFF", 4, 3), "RIFF size too small");
    {
        // The form ends inside hdrl while the file goes on.
        const std::size_t moviList = riff::offsetOf(rle, "movi") - 8;
        // A RIFF size counts from byte 8. With the movi list at byte 400 the size becomes 382 and
        // the form ends at byte 390, ten bytes short of where hdrl ends.
        fails("list runs past its parent", patched32(rle, "RIFF", 4, std::uint32_t(moviList - 8 - 10)),
              "runs past its list 'AVI '");
    }
    // Sizes near 2^32 catch sums done in 32 bits: 0xFFFFFFF8 plus the 8-byte chunk header is
    // exactly 2^32, which would wrap to 0 and look harmless. In a header chunk such a size is an
    // error. In the RIFF form, the index or a frame it is treated like a file cut short, and the
    // frames that are whole still open.
    fails("header chunk size near 2^32", patched32(rle, "strf", 4, 0xFFFFFFF8u), "past the end of the file");
    // The list then takes in the rest of the file, so movi is read as a child of hdrl and the form
    // itself has none.
    fails("list size near 2^32 swallows movi", patched32(rle, "hdrl", -4, 0xFFFFFFFFu), "no 'movi'");
    opens("RIFF size near 2^32: the file ends first", patched32(rle, "RIFF", 4, 0xFFFFFFF0u), 4);
    opens("idx1 size near 2^32: the frames are scanned", patched32(rle, "idx1", 4, 0xFFFFFFF0u), 4);
    {
        Bytes b = rle;
        // The search resumes 4 bytes after the first frame's code, so it finds the second frame
        // and not the first again.
        const std::size_t second = riff::offsetOf(b, "00dc", riff::offsetOf(b, "00dc") + 4);
        riff::set32(b, second + 4, 0xFFFFFFF0u);
        opens("frame size near 2^32: the frames before it stay", b, 1);
    }
    {
        // An index ahead of movi survives the cut and still names the last frame, which the file
        // holds but for one byte: the index is not to be believed, the whole frames before are.
        auto t = variants::tree();
        std::rotate(t[0].kids.begin() + 1, t[0].kids.end() - 1, t[0].kids.end()); // hdrl idx1 movi
        // Data of odd length is followed by a pad byte. Both the pad and one byte of real data
        // have to go, or the last frame would still be whole.
        const std::size_t pad = movi(t).kids.back().data.size() & 1;
        Bytes b = riff::write(t);
        b.resize(b.size() - pad - 1);
        opens("idx1 before movi, the file cut one byte into the last frame", b, variants::frameCount - 1);
    }
    // The list size leaves room for its type (4), one chunk header (8) and 10 bytes of data. The
    // file itself goes on, so this is a contradiction between sizes and not a truncation, and it
    // is refused.
    fails("frame runs past movi", patched32(rle, "movi", -4, 4 + 8 + 10), "runs past its list 'movi'");
    {
        // The empty chunk goes first so that the search for JUNK finds it. Renamed to LIST it
        // becomes a list of size 0, without the 4 bytes its type needs.
        Bytes b = edited([](auto &t) { t[0].kids.insert(t[0].kids.begin(), riff::leaf("JUNK", {})); },
                         WriteCompression::Rle8, false);
        fails("list too small for its type", patched32(b, "JUNK", 0, riff::code("LIST")), "list too small");
    }
    // The fixture's own chunks come on top of these, so the total is over the limit.
    fails("endless zero-size chunks", withZeroChunks(Limits::maxChunks), "chunks");
    fails("no main header", edited([](auto &t) {
              riff::get(t[0], {"hdrl"}).kids.erase(riff::get(t[0], {"hdrl"}).kids.begin());
          }),
          "'avih'");
    fails("main header too short", edited([](auto &t) {
              auto &avih = riff::get(t[0], {"hdrl", "avih"});
              avih.data.resize(20);
          }),
          "'avih' too short");
    fails("no stream", edited([](auto &t) { riff::get(t[0], {"hdrl"}).kids.pop_back(); }), "no stream");
    fails("no video stream", edited([](auto &t) { riff::set32(strh(t).data, 0, riff::code("txts")); }),
          "not video");
    fails("two streams", edited([](auto &t) {
              auto &hdrl = riff::get(t[0], {"hdrl"});
              hdrl.kids.push_back(hdrl.kids.back());
          }),
          "2 streams");
    fails("audio after the video",
          edited([](auto &t) { riff::get(t[0], {"hdrl"}).kids.push_back(audioStream()); }), "audio");
    fails("audio before the video", edited([](auto &t) {
              auto &hdrl = riff::get(t[0], {"hdrl"});
              hdrl.kids.insert(hdrl.kids.begin() + 1, audioStream());
          }),
          "audio");
    fails("stream header too short", edited([](auto &t) { strh(t).data.resize(40); }), "'strh'");
    fails("stream format too short", edited([](auto &t) { strf(t).data.resize(36); }), "'strf'");
    fails("bitmap header larger than its chunk", edited([](auto &t) { riff::set32(strf(t).data, 0, 1000); }),
          "bitmap header size");
    fails("zero width", edited([](auto &t) { riff::set32(strf(t).data, biWidth, 0); }), "empty");
    fails("negative width", edited([](auto &t) { riff::set32(strf(t).data, biWidth, std::uint32_t(-13)); }),
          "empty");
    fails("zero height", edited([](auto &t) { riff::set32(strf(t).data, biHeight, 0); }), "empty");
    fails("huge width", edited([](auto &t) { riff::set32(strf(t).data, biWidth, 0x7FFFFFFF); }), "exceeds");
    // 0x80000000 is the one negative height whose positive counterpart doesn't fit in 32 signed
    // bits, so a plain negation would overflow. The clip is uncompressed because a negative height
    // with RLE8 is refused for being top-down, as the next row shows.
    fails("most negative height",
          edited([](auto &t) { riff::set32(strf(t).data, biHeight, 0x80000000u); },
                 WriteCompression::Uncompressed8),
          "exceeds");
    fails("negative height with RLE8",
          edited([](auto &t) { riff::set32(strf(t).data, biHeight, std::uint32_t(-7)); }), "top-down");
    fails("16 bits per pixel",
          edited([](auto &t) { riff::set16(strf(t).data, biBitCount, 16); }, WriteCompression::Uncompressed8),
          "bit depth 16");
    fails("4 bits per pixel",
          edited([](auto &t) { riff::set16(strf(t).data, biBitCount, 4); }, WriteCompression::Uncompressed8),
          "bit depth 4");
    fails("RLE8 with 24 bits", edited([](auto &t) { riff::set16(strf(t).data, biBitCount, 24); }),
          "RLE8 with 24");
    fails("RLE4", edited([](auto &t) { riff::set32(strf(t).data, biCompression, 2); }),
          "unsupported compression");
    fails("a codec", edited([](auto &t) { riff::set32(strf(t).data, biCompression, riff::code("MJPG")); }),
          "unsupported compression 'MJPG'");
    fails("palette larger than 256", edited([](auto &t) { riff::set32(strf(t).data, biClrUsed, 257); }),
          "palette of 257");
    fails("palette count near 2^32",
          edited([](auto &t) { riff::set32(strf(t).data, biClrUsed, 0xFFFFFFFFu); }), "palette of");
    fails("palette past its chunk", edited([](auto &t) { riff::set32(strf(t).data, biClrUsed, 17); }),
          "palette runs past");
    // Only the 40-byte header is left. A colour count of 0 in an 8-bit bitmap stands for all 256
    // entries, so it can't be used to say that there is no palette.
    fails("no palette for 8 bits", edited([](auto &t) {
              strf(t).data.resize(40);
              riff::set32(strf(t).data, biClrUsed, 0);
          }),
          "palette runs past");
    // The main header's period has to be zeroed as well, since it is the fallback when the
    // stream's rate and scale are unusable.
    fails("zero rate and scale, none in the main header", edited([](auto &t) {
              riff::set32(strh(t).data, strhScale, 0);
              riff::set32(strh(t).data, strhRate, 0);
              riff::set32(riff::get(t[0], {"hdrl", "avih"}).data, 0, 0);
          }),
          "zero frame rate");
    // With movi gone there is nothing to index, so the tree is written as it stands.
    fails("no movi",
          edited([](auto &t) { t[0].kids.erase(t[0].kids.begin() + 1); }, WriteCompression::Rle8, false),
          "no 'movi'");
    fails("no frames",
          edited(
              [](auto &t) {
                  movi(t).kids.clear();
                  // Drops the index too, so that nothing in the clip names a frame any more.
                  t[0].kids.pop_back();
              },
              WriteCompression::Rle8, false),
          "no frames");
    fails("frames only in an extension form",
          edited(
              [](auto &t) {
                  // Has to be a copy: the original is emptied on the next line, and appending to t
                  // may move its chunks in memory.
                  Chunk frames = movi(t);
                  movi(t).kids.clear();
                  t[0].kids.pop_back();
                  t.push_back(riff::list("AVIX", {std::move(frames)}, "RIFF"));
              },
              WriteCompression::Rle8, false),
          "OpenDML extension");
    fails("uncompressed frame shorter than its frame",
          edited([](auto &t) { movi(t).kids.at(1).data.pop_back(); }, WriteCompression::Uncompressed8),
          "frame 2 is shorter than its frame");
    fails("uncompressed frame empty",
          edited([](auto &t) { movi(t).kids.at(0).data.clear(); }, WriteCompression::Uncompressed8),
          "frame 1 is shorter");
    // RLE8 codes come in pairs. A count and a colour draw a run; after a 0, the value 0 ends the
    // line, 1 ends the bitmap, 2 skips by the next two bytes (right, then up), and 3 or more
    // starts a block of that many literal pixels, padded to an even length.
    fails("RLE run leaves the frame", rleFrame({14, 1, 0, 1}), "frame 1: RLE run leaves the frame");
    // Skips up six rows, fills a row with a run of 13 and ends the line. Ending the last line is
    // still allowed; the single pixel drawn after it is what fails.
    fails("RLE run past the last row", rleFrame({0, 2, 0, 6, 13, 1, 0, 0, 1, 1}, 0),
          "RLE run leaves the frame");
    fails("RLE skip leaves the frame", rleFrame({0, 2, 0, 7, 0, 1}, 2), "frame 3: RLE skip leaves");
    fails("RLE skip past the row", rleFrame({0, 2, 14, 0, 0, 1}, 3), "frame 4: RLE skip leaves");
    // The block holds 15 pixels (1 to 9, then 1 to 6) and a pad byte, so its data is complete and
    // only its width is wrong. The next row is the opposite case: 9 pixels are promised and 3 are
    // there.
    fails("RLE literal block leaves the frame",
          rleFrame({0, 15, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6, 0}), "literal block leaves");
    fails("RLE literal block past the data", rleFrame({0, 9, 1, 2, 3}), "literal block runs past the data");
    fails("RLE end of line past the last row", rleFrame({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
          "past the last row");
    fails("RLE escape cut short", rleFrame({2, 1, 0}), "cut short");
    opens("RLE frame ends without end-of-bitmap", rleFrame({13, 1}, 1), 4);
    opens("RLE frame empty: nothing changes", rleFrame({}, 2), 4);
    opens("every RLE frame empty: no frame data at all", edited([](auto &t) {
              for (Chunk &f : movi(t).kids)
                  f.data.clear();
          }),
          4);
}

// Damaged clips fail with a reason, or open and decode every frame into the frame buffer
// (the sanitizer builds watch that nothing is written outside it).
void TestClipDamage::damaged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    QFETCH(int, frames);

    OpenResult opened = Clip::parse(view(bytes));
    if (!reason.isEmpty()) {
        QVERIFY2(!opened, "opened a clip that must fail");
        QVERIFY2(QString::fromStdString(opened.error).contains(reason), opened.error.c_str());
        return;
    }
    QVERIFY2(opened, opened.error.c_str());
    // The count is checked before the loop, so the frame numbers used below are known to exist in
    // the clip.
    QCOMPARE(opened.clip->frameCount(), frames);
    for (int i = 0; i < frames; ++i) {
        std::string error;
        QVERIFY2(opened.clip->decodeFrame(i, &error).size() ==
                     std::size_t(variants::width * variants::height),
                 error.c_str());
    }
}

void TestClipDamage::everyTruncation_data()
{
    QTest::addColumn<WriteCompression>("compression");
    QTest::newRow("rle8") << WriteCompression::Rle8;
    QTest::newRow("uncompressed") << WriteCompression::Uncompressed8;
}

// Every prefix of a clip fails with a reason, or opens with exactly the frames it holds whole,
// and those frames decode to what was written.
void TestClipDamage::everyTruncation()
{
    QFETCH(WriteCompression, compression);
    const Bytes full = variants::base(compression);
    std::vector<std::size_t> frameEnds;
    // Finds where each frame's data ends: the chunk's position, plus 8 for its header, plus its
    // size. A pad byte isn't counted, so a clip cut just before the pad still holds that frame
    // whole. Each search starts 4 bytes further on to step over the code just found, and the loop
    // stops at frameCount before it reaches the same codes in the index.
    for (std::size_t at = riff::offsetOf(full, "movi");
         frameEnds.size() < std::size_t(variants::frameCount);) {
        at = riff::offsetOf(full, "00dc", at + 4);
        frameEnds.push_back(at + 8 + riff::readU32(full.data() + at + 4));
    }
    const ClipSpec spec = variants::spec(compression);
    for (std::size_t len = 0; len < full.size(); ++len) {
        // With ends at 100 and 150, a prefix of 149 bytes holds one whole frame and a prefix of
        // 150 holds two.
        const int present =
            int(std::count_if(frameEnds.begin(), frameEnds.end(), [&](std::size_t e) { return e <= len; }));
        OpenResult opened = Clip::parse({full.data(), len});
        const QByteArray where = "prefix of " + QByteArray::number(qulonglong(len)) + " bytes";
        if (present == 0) {
            QVERIFY2(!opened, where);
            QVERIFY2(!opened.error.empty(), where);
            continue;
        }
        QVERIFY2(opened, (where + ": " + opened.error.c_str()).constData());
        QVERIFY2(opened.clip->frameCount() == present, where);
        // Runs from the last frame to the first, so no decode can simply carry on from the one
        // before it. A frame may depend on earlier ones, and going back must still give the right
        // picture.
        for (int i = present - 1; i >= 0; --i) {
            const auto px = opened.clip->decodeFrame(i);
            QVERIFY2(std::vector<std::uint32_t>(px.begin(), px.end()) ==
                         fixtures::expected(spec, variants::frames()[std::size_t(i)]),
                     where);
        }
    }
}

void TestClipDamage::framePeriod_data()
{
    QTest::addColumn<quint32>("scale");
    QTest::addColumn<quint32>("rate");
    QTest::addColumn<quint32>("mainHeaderUs");
    QTest::addColumn<quint32>("periodUs"); // 0: fails

    // The period is scale / rate seconds: 1 / 25 gives 40000 microseconds, and the main header's
    // 100000 is ignored.
    QTest::newRow("rate and scale win over the main header") << 1u << 25u << 100000u << 40000u;
    // 1001 / 30000 of a second is 33366.67 microseconds, so cutting off the fraction instead of
    // rounding would give 33366.
    QTest::newRow("NTSC rate rounds to the microsecond") << 1001u << 30000u << 0u << 33367u;
    QTest::newRow("zero rate: the main header") << 1u << 0u << 66000u << 66000u;
    QTest::newRow("zero scale: the main header") << 0u << 10u << 70000u << 70000u;
    // 1 / 4000000 of a second is a quarter of a microsecond and rounds to 0, which can't serve as
    // a period.
    QTest::newRow("rate too fast for a microsecond: the main header") << 1u << 4000000u << 50000u << 50000u;
    QTest::newRow("period beyond 32 bits: the main header") << 0xFFFFFFFFu << 1u << 90000u << 90000u;
    QTest::newRow("zero rate and scale, zero main header") << 0u << 0u << 0u << 0u;
    QTest::newRow("zero rate, zero main header") << 1u << 0u << 0u << 0u;
}

// The period comes from the stream's rate and scale, else from the main header, never zero.
void TestClipDamage::framePeriod()
{
    QFETCH(quint32, scale);
    QFETCH(quint32, rate);
    QFETCH(quint32, mainHeaderUs);
    QFETCH(quint32, periodUs);
    // The main header's period is the first field of avih, hence offset 0.
    const Bytes b = edited([&](auto &t) {
        riff::set32(strh(t).data, strhScale, scale);
        riff::set32(strh(t).data, strhRate, rate);
        riff::set32(riff::get(t[0], {"hdrl", "avih"}).data, 0, mainHeaderUs);
    });
    const OpenResult opened = Clip::parse(b);
    if (periodUs == 0) {
        QVERIFY(!opened);
        QVERIFY2(opened.error.find("zero frame rate") != std::string::npos, opened.error.c_str());
        return;
    }
    QVERIFY2(opened, opened.error.c_str());
    QCOMPARE(opened.clip->framePeriodUs(), periodUs);
}

void TestClipDamage::limits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason"); // empty: at the limit, must open

    // The fixture holds 12 chunks and lists of its own, the RIFF form included.
    QTest::newRow("chunks: at the limit") << qt(withZeroChunks(Limits::maxChunks - 12)) << "";
    QTest::newRow("chunks: one more") << qt(withZeroChunks(Limits::maxChunks - 11)) << "chunks";
    QTest::newRow("list depth: at the limit") << qt(nested(Limits::maxListDepth - 1)) << "";
    QTest::newRow("list depth: one more") << qt(nested(Limits::maxListDepth)) << "nested deeper";
    QTest::newRow("width: at the limit") << qt(sized(Limits::maxWidth, 1)) << "";
    QTest::newRow("width: one more") << qt(sized(Limits::maxWidth + 1, 1)) << "exceeds";
    QTest::newRow("height: at the limit") << qt(sized(1, Limits::maxHeight)) << "";
    QTest::newRow("height: one more") << qt(sized(1, Limits::maxHeight + 1)) << "exceeds";
    QTest::newRow("frames: at the limit, indexed") << qt(tinyFrames(Limits::maxFrames, true)) << "";
    QTest::newRow("frames: one more, indexed") << qt(tinyFrames(Limits::maxFrames + 1, true)) << "frames";
    QTest::newRow("frames: at the limit, scanned") << qt(tinyFrames(Limits::maxFrames, false)) << "";
    QTest::newRow("frames: one more, scanned") << qt(tinyFrames(Limits::maxFrames + 1, false)) << "frames";
}

// Each limit takes what is at it and refuses one step beyond.
void TestClipDamage::limits()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    const OpenResult opened = Clip::parse(view(bytes));
    if (reason.isEmpty()) {
        QVERIFY2(opened, opened.error.c_str());
        // Asks for the last frame, so a clip at a limit is shown to be usable to its end and not
        // merely accepted.
        QVERIFY(!opened.clip->decodeFrame(opened.clip->frameCount() - 1).empty());
    } else {
        QVERIFY(!opened);
        QVERIFY2(QString::fromStdString(opened.error).contains(reason), opened.error.c_str());
    }
}

// A file over the size limit is refused before it is read; one at the limit opens.
void TestClipDamage::fileSizeLimit()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::filesystem::path path = dir.filePath("big.avi").toStdString();
    const Bytes clip = variants::base();
    {
        // The inner block closes the stream, so the clip's bytes are written out before the file
        // is resized.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char *>(clip.data()), std::streamsize(clip.size()));
    }
    // Sparse: the zeros after the form are never written to disk.
    std::filesystem::resize_file(path, Limits::maxFileBytes);
    OpenResult opened = Clip::open(path);
    QVERIFY2(opened, opened.error.c_str());
    // The RIFF size still describes the original clip, so the zeros lie beyond the form and add no
    // frames.
    QCOMPARE(opened.clip->frameCount(), variants::frameCount);

    std::filesystem::resize_file(path, Limits::maxFileBytes + 1);
    opened = Clip::open(path);
    QVERIFY(!opened);
    QVERIFY2(opened.error.find("larger than") != std::string::npos, opened.error.c_str());

    // All zeros, so this has no RIFF code either. Getting "larger than" as the reason shows that
    // the size is checked before the content.
    const std::vector<std::uint8_t> tooBig(Limits::maxFileBytes + 1);
    opened = Clip::parse(tooBig);
    QVERIFY(!opened);
    QVERIFY2(opened.error.find("larger than") != std::string::npos, opened.error.c_str());
}

// Paths that hold no clip fail with a reason that names the path.
void TestClipDamage::missingOrUnreadable()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::filesystem::path base = dir.path().toStdString();
    // The second path is the directory itself, which exists but can't be opened as a clip.
    for (const auto &path : {base / "missing.avi", base}) {
        const OpenResult opened = Clip::open(path);
        QVERIFY(!opened);
        QVERIFY2(opened.error.find(path.string()) != std::string::npos, opened.error.c_str());
    }
    {
        // The temporary stream creates the file and closes it at once, leaving it with no bytes.
        std::ofstream(base / "empty.avi");
    }
    const OpenResult empty = Clip::open(base / "empty.avi");
    QVERIFY(!empty);
    QVERIFY2(empty.error.find("too short") != std::string::npos, empty.error.c_str());
}

// A file that ends before the size measured when it was opened (as a clip cut while it is
// read does) says so, rather than being read as whatever the missing bytes would have held.
// Kernel attribute files are such files: a page's size measured, a few bytes to read.
void TestClipDamage::shorterThanItsMeasuredSize()
{
    for (const char *name :
         {"/sys/devices/system/cpu/online", "/sys/kernel/mm/transparent_hugepage/enabled"}) {
        const std::filesystem::path path = name;
        std::error_code ec;
        const auto measured = std::filesystem::file_size(path, ec);
        if (ec || !std::filesystem::is_regular_file(path, ec))
            continue;
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes(measured);
        in.read(bytes.data(), std::streamsize(measured));
        // A short read sets the stream's fail and end flags, which is just what is wanted here, so
        // only a real read error (bad) or a full read rules the file out. The first file that
        // qualifies is tested and ends the test; if none does, the test is skipped.
        if (in.bad() || std::uintmax_t(in.gcount()) >= measured)
            continue;
        const OpenResult opened = Clip::open(path);
        QVERIFY(!opened);
        QVERIFY2(opened.error.find("changed while it was read") != std::string::npos, opened.error.c_str());
        QVERIFY2(opened.error.find(path.string()) != std::string::npos, opened.error.c_str());
        return;
    }
    QSKIP("no file here is shorter than its measured size");
}

// A clip renamed back and forth with a pipe while it is opened: each open answers at once with the
// clip or "not a file", never with whatever the path held a moment before or after its check.
void TestClipDamage::swappedForAPipe()
{
#if !TULVO_POSIX
    QSKIP("no named pipes in the file tree");
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::filesystem::path base = dir.path().toStdString();
    const auto clip = base / "clip.avi", pipe = base / "pipe", swap = base / "swap",
               path = base / "molot.avi";
    {
        const Bytes b = variants::base();
        std::ofstream(clip, std::ios::binary)
            .write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
    }
    QCOMPARE(::mkfifo(pipe.c_str(), 0600), 0);
    // A hard link, so that path can be replaced again and again while clip.avi stays available to
    // be linked anew.
    QCOMPARE(::link(clip.c_str(), path.c_str()), 0);

    std::atomic<bool> done = false;
    // The thread uses this function's locals by reference, so it has to be joined before they go
    // out of scope.
    std::thread swapper([&] {
        while (!done) {
            // The rename replaces path in one step, so it never goes missing. The pipe must come
            // first because path starts out as the clip: renaming one link over another link to
            // the same file does nothing and leaves swap behind, after which each new link would
            // fail and path would stay the clip.
            for (const auto &what : {pipe, clip}) {
                ::link(what.c_str(), swap.c_str());
                ::rename(swap.c_str(), path.c_str());
            }
            // An open stuck on the pipe is let go (to read nothing), so a fault fails, not hangs.
            const int w = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
            // With no reader waiting, a non-blocking open for writing fails on a pipe, so a
            // negative result is normal here.
            if (w >= 0)
                ::close(w);
        }
    });
    int clips = 0, pipes = 0;
    // Problems are collected and not checked inside the loop. A failing QVERIFY returns from the
    // function, and destroying a thread that hasn't been joined ends the whole program.
    QStringList wrong;
    // At least 3000 opens, and on until both the clip and the pipe have been met: on a small or
    // busy machine the swapper may run seldom, so the count follows what the opens saw.
    for (int i = 0; (i < 3000 || clips == 0 || pipes == 0) && i < 1000000 && wrong.isEmpty(); ++i) {
        if (i % 64 == 63)
            std::this_thread::yield(); // give the swapper its turn where there is one core to share
        const OpenResult opened = Clip::open(path);
        if (opened && opened.clip->frameCount() == variants::frameCount)
            ++clips;
        else if (!opened && opened.error.starts_with("not a file"))
            ++pipes;
        else
            wrong << QString::fromStdString(opened ? "a clip of the wrong length" : opened.error);
    }
    done = true;
    swapper.join();
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    // The loop gives up after 1000000 opens, so it can end without having met one of the two. That
    // must fail, since the swap would not have been tested.
    QVERIFY(clips > 0);
    QVERIFY(pipes > 0);
#endif
}

// Supplies a main() without a GUI application. The moc output is included after it because a class
// with Q_OBJECT that is declared in a source file needs its generated code in the same file.
QTEST_GUILESS_MAIN(TestClipDamage)
#include "tst_clipdamage.moc"
