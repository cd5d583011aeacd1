#include "media/Clip.h"

#include "media/Bytes.h"
#include "media/FileSource.h"
#include "media/Rle8.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace tulvo::media {

using namespace detail;

namespace {

constexpr std::uint32_t kRiff = fourcc("RIFF");
constexpr std::uint32_t kList = fourcc("LIST");
constexpr std::uint32_t kAvi = fourcc("AVI ");
constexpr std::uint32_t kAvix = fourcc("AVIX");
constexpr std::uint32_t kHdrl = fourcc("hdrl");
constexpr std::uint32_t kStrl = fourcc("strl");
constexpr std::uint32_t kMovi = fourcc("movi");
constexpr std::uint32_t kRec = fourcc("rec ");
constexpr std::uint32_t kAvih = fourcc("avih");
constexpr std::uint32_t kStrh = fourcc("strh");
constexpr std::uint32_t kStrf = fourcc("strf");
constexpr std::uint32_t kIdx1 = fourcc("idx1");
constexpr std::uint32_t kVids = fourcc("vids");
constexpr std::uint32_t kAuds = fourcc("auds");
constexpr std::uint32_t kFrameDc = fourcc("00dc");
constexpr std::uint32_t kFrameDb = fourcc("00db");

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kIndexKeyFrame = 0x10;

constexpr std::size_t kAvihSize = 56;
constexpr std::size_t kStrhMinSize = 48; // some writers leave out rcFrame
constexpr std::size_t kBitmapHeaderSize = 40;

struct Piece {
    std::uint64_t at = 0;
    std::uint64_t size = 0;
    bool present = false;
};

struct FrameRef {
    std::uint64_t at = 0;
    std::uint32_t size = 0;
    bool key = false;
};

bool isFrameId(std::uint32_t id)
{
    return id == kFrameDc || id == kFrameDb;
}

std::string q(std::uint32_t code)
{
    std::string s = fourccText(code);
    s.insert(s.begin(), '\'');
    s.push_back('\'');
    return s;
}

} // namespace

namespace detail {

// The clip's bytes, read by offset: only the chunk headers, the headers' chunks, the index and
// the frames are ever read, so padding and chunks the reader skips cost no memory. Small reads
// go through one window of the file; the caller has checked every range against size() first.
class Source {
public:
    explicit Source(FileSource &file) : m_size(file.size()), m_file(file) {}

    std::uint64_t size() const { return m_size; }

    // `len` bytes from `at` (at most a window's worth), valid until the next call.
    const std::uint8_t *view(std::uint64_t at, std::size_t len)
    {
        fence(at, len);
        if (at < m_windowAt || at + len > m_windowAt + m_windowLen) {
            m_windowAt = at;
            m_windowLen = std::size_t(std::min<std::uint64_t>(std::max(len, kWindow), m_size - at));
            m_window.resize(m_windowLen);
            fill(at, m_window.data(), m_windowLen);
        }
        return m_window.data() + (at - m_windowAt);
    }

    std::uint32_t u32(std::uint64_t at) { return readU32(view(at, 4)); }

    // Any length, past the window: a read far from the last does not move it.
    void copy(std::uint64_t at, std::uint8_t *out, std::size_t len)
    {
        fence(at, len);
        if (len == 0)
            return; // `out` may be null then: frames that hold no data at all
        if (at >= m_windowAt && at + len <= m_windowAt + m_windowLen)
            std::memcpy(out, m_window.data() + (at - m_windowAt), len);
        else
            fill(at, out, len);
    }

private:
    static constexpr std::size_t kWindow = 4096;

    // The callers' checks come first; this is only a second fence.
    void fence(std::uint64_t at, std::size_t len) const
    {
        if (at > m_size || len > m_size - at)
            throw std::out_of_range("a read past the end of the file");
    }

    void fill(std::uint64_t at, std::uint8_t *out, std::size_t len)
    {
        if (len != 0 && m_file.readAt(at, out, len) != len)
            throw std::runtime_error("the file changed while it was read");
    }

    std::uint64_t m_size;
    FileSource &m_file;
    std::vector<std::uint8_t> m_window;
    std::uint64_t m_windowAt = 0;
    std::size_t m_windowLen = 0;
};

} // namespace detail

namespace {

// What one walk over the chunk tree finds; interpreted once the walk is over.
struct Layout {
    Piece avih;
    Piece strh; // of the first stream
    Piece strf;
    Piece idx1;
    std::uint64_t moviAt = 0; // the position of the 'movi' code, the base of idx1 offsets
    std::uint64_t moviEnd = 0;
    bool haveMovi = false;
    int streams = 0;
    bool audio = false;
    bool extension = false; // an OpenDML 'AVIX' form follows
    std::vector<FrameRef> scanned;
};

// One non-recursive walk over the chunk tree, a chunk header at a time: a fixed stack of open
// lists, so no input can deepen the call stack. What it finds goes into a Layout.
class ChunkWalk {
public:
    ChunkWalk(Source &b, Layout &out) : m_b(b), m_out(out) {}

    // The reason the tree cannot be read, or nothing.
    std::string run();

private:
    struct Level {
        std::uint32_t type = 0;
        std::uint64_t end = 0;
        std::uint64_t pad = 0; // the byte after an odd-sized list
    };
    struct Chunk {
        std::uint32_t id = 0;
        std::uint64_t size = 0;
        std::uint64_t dataAt = 0;
        std::uint64_t end = 0;
    };

    std::string openForm();
    void closeList(const Level &top);
    std::string bound(const Level &top, Chunk &c);
    std::string enterList(const Level &top, const Chunk &c);
    std::string fileLeaf(const Level &top, const Chunk &c);
    void lookForExtensions();

    static bool inMovi(const Level &level) { return level.type == kMovi || level.type == kRec; }

    Source &m_b;
    Layout &m_out;
    std::array<Level, Limits::maxListDepth> m_stack{};
    int m_depth = 0;
    std::uint64_t m_pos = 12;
    std::uint64_t m_riffNext = 0; // where a chunk after the RIFF form would start
    int m_chunks = 1;
    bool m_truncated = false;
};

std::string ChunkWalk::run()
{
    if (std::string error = openForm(); !error.empty())
        return error;
    while (m_depth > 0) {
        const Level top = m_stack[std::size_t(m_depth - 1)];
        if (m_pos + 8 > top.end) {
            closeList(top);
            continue;
        }
        if (++m_chunks > Limits::maxChunks)
            return "more than " + std::to_string(Limits::maxChunks) + " chunks";
        Chunk c{m_b.u32(m_pos), m_b.u32(m_pos + 4), m_pos + 8, 0};
        c.end = c.dataAt + c.size;
        std::string error = bound(top, c);
        if (m_truncated)
            break;
        if (error.empty())
            error = c.id == kList ? enterList(top, c) : fileLeaf(top, c);
        if (!error.empty())
            return error;
    }
    if (!m_truncated)
        lookForExtensions();
    return {};
}

// The RIFF header of an AVI form, opened as the first list.
std::string ChunkWalk::openForm()
{
    const std::uint64_t n = m_b.size();
    if (n < 12)
        return "too short for a RIFF header (" + std::to_string(n) + " bytes)";
    if (m_b.u32(0) != kRiff)
        return "not a RIFF file";
    if (m_b.u32(8) != kAvi)
        return "not an AVI file (RIFF form " + q(m_b.u32(8)) + ")";
    const std::uint64_t riffSize = m_b.u32(4);
    if (riffSize < 4)
        return "RIFF size too small";
    m_riffNext = 8 + riffSize + (riffSize & 1);
    // A file cut short keeps the frames it still holds: the form simply ends at the file's end.
    m_stack[std::size_t(m_depth++)] = {kAvi, std::min<std::uint64_t>(8 + riffSize, n)};
    return {};
}

// A list may end in a few stray bytes (or a missing pad byte); they hold nothing.
void ChunkWalk::closeList(const Level &top)
{
    m_pos = top.end;
    --m_depth;
    if (m_depth > 0)
        m_pos = std::min(m_pos + top.pad, m_stack[std::size_t(m_depth - 1)].end);
}

// A chunk must end inside its list. A list cut short by the end of the file keeps what it
// holds, its chunks checked one by one; a frame or a top chunk cut short ends the walk with
// what came before it still usable.
std::string ChunkWalk::bound(const Level &top, Chunk &c)
{
    if (c.end <= top.end)
        return {};
    const std::uint64_t n = m_b.size();
    if (c.end > n && c.id == kList) {
        c.end = top.end;
        return {};
    }
    if (c.end > n && (inMovi(top) || top.type == kAvi)) {
        m_truncated = true;
        return {};
    }
    if (c.end > n)
        return "chunk " + q(c.id) + " runs past the end of the file";
    return "chunk " + q(c.id) + " runs past its list " + q(top.type);
}

// Opens a list; the streams' lists are counted and the first 'movi' list is the frames'.
std::string ChunkWalk::enterList(const Level &top, const Chunk &c)
{
    if (c.size < 4 || c.end < c.dataAt + 4)
        return "list too small for its type";
    if (m_depth == Limits::maxListDepth)
        return "lists nested deeper than " + std::to_string(Limits::maxListDepth);
    const std::uint32_t type = m_b.u32(c.dataAt);
    if (type == kStrl && top.type == kHdrl)
        ++m_out.streams;
    if (type == kMovi && top.type == kAvi && !m_out.haveMovi) {
        m_out.haveMovi = true;
        m_out.moviAt = c.dataAt;
        m_out.moviEnd = c.end;
    }
    m_stack[std::size_t(m_depth++)] = {type, c.end, c.size & 1};
    m_pos = c.dataAt + 4;
    return {};
}

// Files a chunk that holds data where the reader wants it: the headers of the first stream,
// the index, each frame of the 'movi' list.
std::string ChunkWalk::fileLeaf(const Level &top, const Chunk &c)
{
    const Piece piece{c.dataAt, c.size, true};
    if (top.type == kHdrl && c.id == kAvih && !m_out.avih.present) {
        m_out.avih = piece;
    } else if (top.type == kStrl && c.id == kStrh) {
        if (c.size >= 4 && m_b.u32(c.dataAt) == kAuds)
            m_out.audio = true;
        if (m_out.streams == 1 && !m_out.strh.present)
            m_out.strh = piece;
    } else if (top.type == kStrl && c.id == kStrf) {
        if (m_out.streams == 1 && !m_out.strf.present)
            m_out.strf = piece;
    } else if (top.type == kAvi && c.id == kIdx1 && !m_out.idx1.present) {
        m_out.idx1 = piece;
    } else if (inMovi(top) && isFrameId(c.id) && c.dataAt >= m_out.moviAt && c.end <= m_out.moviEnd) {
        if (m_out.scanned.size() >= std::size_t(Limits::maxFrames))
            return "more than " + std::to_string(Limits::maxFrames) + " frames";
        m_out.scanned.push_back({c.dataAt, std::uint32_t(c.size), false});
    }
    m_pos = c.end + (c.size & 1);
    return {};
}

// Only to explain a clip whose frames all lie in an OpenDML extension form.
void ChunkWalk::lookForExtensions()
{
    const std::uint64_t n = m_b.size();
    std::uint64_t at = m_riffNext;
    while (at + 12 <= n && m_b.u32(at) == kRiff) {
        if (++m_chunks > Limits::maxChunks)
            break;
        if (m_b.u32(at + 8) == kAvix)
            m_out.extension = true;
        const std::uint64_t size = m_b.u32(at + 4);
        at += 8 + size + (size & 1);
    }
}

// The frames that idx1 names, when every entry of ours points at a whole chunk inside movi;
// an index that does not hold together is ignored and the movi scan stands.
bool framesFromIndex(Source &b, const Layout &l, std::vector<FrameRef> &frames, std::string &error)
{
    if (!l.idx1.present || !l.haveMovi)
        return false;
    const std::uint64_t entries = l.idx1.size / 16;
    const auto entryAt = [&](std::uint64_t e) { return l.idx1.at + e * 16; };
    std::uint64_t count = 0;
    for (std::uint64_t e = 0; e < entries; ++e)
        count += isFrameId(b.u32(entryAt(e))) ? 1 : 0;
    if (count == 0)
        return false;
    if (count > std::uint64_t(Limits::maxFrames)) {
        error = "more than " + std::to_string(Limits::maxFrames) + " frames";
        return false;
    }

    auto fits = [&](std::uint64_t base, const std::uint8_t *entry) {
        const std::uint64_t at = base + readU32(entry + 8);
        const std::uint64_t len = readU32(entry + 12);
        if (at < l.moviAt + 4 || at + 8 + len > l.moviEnd)
            return false;
        std::array<std::uint8_t, 8> header{};
        b.copy(at, header.data(), header.size());
        return readU32(header.data()) == readU32(entry) && readU32(header.data() + 4) == len;
    };
    // Offsets count from the 'movi' code as a rule, from the file's start in some writers.
    std::uint64_t base = 0;
    bool baseKnown = false;
    std::vector<FrameRef> found;
    found.reserve(std::size_t(count));
    for (std::uint64_t e = 0; e < entries; ++e) {
        std::array<std::uint8_t, 16> entryBytes{};
        std::memcpy(entryBytes.data(), b.view(entryAt(e), entryBytes.size()), entryBytes.size());
        const std::uint8_t *entry = entryBytes.data();
        if (!isFrameId(readU32(entry)))
            continue;
        if (!baseKnown) {
            if (fits(l.moviAt, entry))
                base = l.moviAt;
            else if (fits(0, entry))
                base = 0;
            else
                return false;
            baseKnown = true;
        } else if (!fits(base, entry)) {
            return false;
        }
        const std::uint64_t at = base + readU32(entry + 8) + 8;
        found.push_back({at, readU32(entry + 12), (readU32(entry + 4) & kIndexKeyFrame) != 0});
    }
    frames = std::move(found);
    return true;
}

} // namespace

struct Clip::Data {
    std::vector<std::uint8_t> frameBytes; // the frames' data, each FrameRef's offset into it
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bitCount = 0;
    Compression compression = Compression::Rgb;
    std::uint64_t stride = 0;
    std::uint32_t periodUs = 0;
    std::array<std::uint32_t, 256> palette{};
    std::vector<FrameRef> frames;
    std::vector<int> keyAtOrBefore; // for each frame, the nearest key frame at or before it, or -1
    std::vector<std::uint32_t> pixels;
    int lastDecoded = -1; // the frame the buffer holds, -1 when none

    using StreamHeader = std::array<std::uint8_t, kStrhMinSize>;

    std::string interpret(Source &src, const Layout &l);
    static std::string checkStream(Source &src, const Layout &l, StreamHeader &strh);
    std::string readFormat(Source &src, const Layout &l);
    std::string readPalette(Source &src, const Layout &l, std::uint64_t biSize, std::uint64_t clrUsed);
    std::string readPeriod(Source &src, const Layout &l, const StreamHeader &strh);
    std::string chooseFrames(Source &src, const Layout &l);
    std::string fitUncompressedFrames();
    void loadFrames(Source &src);
    std::string findKeyFrames();
    void decodeRgb(const FrameRef &f);
};

// The steps run in this order, so that a file with several faults always names the same one.
std::string Clip::Data::interpret(Source &src, const Layout &l)
{
    StreamHeader strh{};
    std::string error = checkStream(src, l, strh);
    if (error.empty())
        error = readFormat(src, l);
    if (error.empty())
        error = readPeriod(src, l, strh);
    if (error.empty())
        error = chooseFrames(src, l);
    if (error.empty())
        error = fitUncompressedFrames();
    if (error.empty()) {
        loadFrames(src);
        error = findKeyFrames();
    }
    if (error.empty())
        pixels.assign(std::size_t(width) * std::size_t(height), palette[0]);
    return error;
}

// Exactly one stream, and that one silent video with a bitmap format; its header comes back.
std::string Clip::Data::checkStream(Source &src, const Layout &l, StreamHeader &strh)
{
    if (!l.avih.present)
        return "no main header 'avih'";
    if (l.avih.size < kAvihSize)
        return "main header 'avih' too short";
    if (l.audio)
        return "the clip has an audio stream";
    if (l.streams == 0)
        return "no stream";
    if (l.streams > 1)
        return std::to_string(l.streams) + " streams; a clip holds exactly one";
    if (!l.strh.present || l.strh.size < kStrhMinSize)
        return "stream header 'strh' missing or too short";
    src.copy(l.strh.at, strh.data(), strh.size());
    if (readU32(strh.data()) != kVids)
        return "the stream is not video (" + q(readU32(strh.data())) + ")";
    if (!l.strf.present || l.strf.size < kBitmapHeaderSize)
        return "stream format 'strf' missing or too short";
    return {};
}

// The bitmap header: frame size, row order, depth and compression, and the palette.
std::string Clip::Data::readFormat(Source &src, const Layout &l)
{
    std::array<std::uint8_t, kBitmapHeaderSize> biBytes{};
    src.copy(l.strf.at, biBytes.data(), biBytes.size());
    const std::uint8_t *bi = biBytes.data();
    const std::uint64_t biSize = readU32(bi);
    const std::int64_t w = readI32(bi + 4);
    const std::int64_t hRaw = readI32(bi + 8);
    bitCount = readU16(bi + 14);
    const std::uint32_t biCompression = readU32(bi + 16);
    const std::uint64_t clrUsed = readU32(bi + 32);
    if (biSize < kBitmapHeaderSize || biSize > l.strf.size)
        return "bitmap header size " + std::to_string(biSize) + " does not fit its chunk";
    if (w <= 0 || hRaw == 0)
        return "frame size " + std::to_string(w) + " x " + std::to_string(hRaw) + " is empty";
    const std::int64_t h = hRaw < 0 ? -hRaw : hRaw;
    if (w > Limits::maxWidth || h > Limits::maxHeight)
        return "frame size " + std::to_string(w) + " x " + std::to_string(h) + " exceeds " +
               std::to_string(Limits::maxWidth) + " x " + std::to_string(Limits::maxHeight);
    width = int(w);
    height = int(h);
    topDown = hRaw < 0;

    if (biCompression == kBiRle8) {
        if (bitCount != 8)
            return "RLE8 with " + std::to_string(bitCount) + " bits per pixel";
        if (topDown)
            return "RLE8 frames cannot be stored top-down";
        compression = Compression::Rle8;
    } else if (biCompression == kBiRgb) {
        if (bitCount != 8 && bitCount != 24 && bitCount != 32)
            return "unsupported bit depth " + std::to_string(bitCount);
        compression = Compression::Rgb;
    } else {
        return "unsupported compression " + q(biCompression);
    }
    stride = (std::uint64_t(width) * std::uint64_t(bitCount) + 31) / 32 * 4;
    return readPalette(src, l, biSize, clrUsed);
}

// The colours after the bitmap header; only 8-bit frames have them.
std::string Clip::Data::readPalette(Source &src, const Layout &l, std::uint64_t biSize, std::uint64_t clrUsed)
{
    palette.fill(0xFF000000u);
    if (bitCount != 8)
        return {};
    const std::uint64_t colours = clrUsed == 0 ? 256 : clrUsed;
    if (colours > 256)
        return "palette of " + std::to_string(colours) + " colours (at most 256)";
    if (biSize + colours * 4 > l.strf.size)
        return "palette runs past its chunk";
    std::array<std::uint8_t, 256 * 4> entries{};
    src.copy(l.strf.at + biSize, entries.data(), std::size_t(colours * 4));
    for (std::uint64_t i = 0; i < colours; ++i)
        palette[std::size_t(i)] = 0xFF000000u | (readU32(entries.data() + i * 4) & 0x00FFFFFFu);
    return {};
}

// The stream's rate and scale give the period; the main header's figure is the fallback.
std::string Clip::Data::readPeriod(Source &src, const Layout &l, const StreamHeader &strh)
{
    const std::uint64_t scale = readU32(strh.data() + 20);
    const std::uint64_t rate = readU32(strh.data() + 24);
    std::uint64_t period = 0;
    if (rate != 0 && scale != 0)
        period = (scale * 1000000u + rate / 2) / rate;
    if (period == 0 || period > UINT32_MAX)
        period = src.u32(l.avih.at);
    if (period == 0)
        return "zero frame rate";
    periodUs = std::uint32_t(period);
    return {};
}

// The frames the index names when it holds together, else those the walk found in movi.
std::string Clip::Data::chooseFrames(Source &src, const Layout &l)
{
    if (!l.haveMovi)
        return "no 'movi' list";
    std::string error;
    if (!framesFromIndex(src, l, frames, error)) {
        if (!error.empty())
            return error;
        frames = l.scanned;
    }
    if (frames.empty())
        return l.extension ? "no frames in the first RIFF form (only in an OpenDML extension)" : "no frames";
    return {};
}

// An uncompressed frame must hold a whole frame; whatever its chunk holds past that is never
// drawn, so it is neither read nor kept.
std::string Clip::Data::fitUncompressedFrames()
{
    if (compression != Compression::Rgb)
        return {};
    const std::uint64_t frameSize = stride * std::uint64_t(height);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        FrameRef &f = frames[i];
        if (f.size < frameSize)
            return "frame " + std::to_string(i + 1) + " is shorter than its frame (" +
                   std::to_string(f.size) + " of " + std::to_string(frameSize) + " bytes)";
        f.size = std::uint32_t(frameSize);
    }
    return {};
}

// Which frames paint every pixel by themselves, and for each frame the nearest such one at or
// before it; RLE8 frames are vetted here, so that every frame of an opened clip decodes.
std::string Clip::Data::findKeyFrames()
{
    const std::uint64_t area = std::uint64_t(width) * std::uint64_t(height);
    keyAtOrBefore.assign(frames.size(), -1);
    int key = -1;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        FrameRef &f = frames[i];
        if (compression == Compression::Rgb) {
            f.key = true;
        } else {
            const RleOutcome r = checkRle8({frameBytes.data() + f.at, f.size}, width, height);
            if (r.error)
                return "frame " + std::to_string(i + 1) + ": " + r.error;
            // The index's key flag is only a hint; what the data paints decides.
            f.key = r.written == area;
        }
        if (f.key)
            key = int(i);
        keyAtOrBefore[i] = key;
    }
    return {};
}

// Reads every stretch of the file that frames lie in once, however many frames (or index
// entries) name it, so what is held never exceeds the file, and re-bases the frames on it.
void Clip::Data::loadFrames(Source &src)
{
    struct Stretch {
        std::uint64_t at = 0;
        std::uint64_t end = 0;
        std::uint64_t held = 0; // where it starts in frameBytes
    };
    std::vector<Stretch> stretches;
    stretches.reserve(frames.size());
    for (const FrameRef &f : frames)
        stretches.push_back({f.at, f.at + f.size, 0});
    std::sort(stretches.begin(), stretches.end(),
              [](const Stretch &a, const Stretch &b) { return a.at < b.at; });
    std::size_t kept = 0;
    for (const Stretch &s : stretches) {
        if (kept > 0 && s.at <= stretches[kept - 1].end)
            stretches[kept - 1].end = std::max(stretches[kept - 1].end, s.end);
        else
            stretches[kept++] = s;
    }
    stretches.resize(kept);
    std::uint64_t total = 0;
    for (Stretch &s : stretches) {
        s.held = total;
        total += s.end - s.at;
    }
    frameBytes.assign(std::size_t(total), 0);
    for (const Stretch &s : stretches)
        src.copy(s.at, frameBytes.data() + s.held, std::size_t(s.end - s.at));
    for (FrameRef &f : frames) {
        // The last stretch that starts at or before the frame holds it whole.
        const auto in =
            std::prev(std::upper_bound(stretches.begin(), stretches.end(), f.at,
                                       [](std::uint64_t at, const Stretch &s) { return at < s.at; }));
        f.at = in->held + (f.at - in->at);
    }
}

void Clip::Data::decodeRgb(const FrameRef &f)
{
    const std::uint8_t *src = frameBytes.data() + f.at;
    const std::size_t w = std::size_t(width);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t *row = src + std::size_t(topDown ? y : height - 1 - y) * stride;
        std::uint32_t *dst = pixels.data() + std::size_t(y) * w;
        switch (bitCount) {
        case 8:
            for (std::size_t x = 0; x < w; ++x)
                dst[x] = palette[row[x]];
            break;
        case 24:
            for (std::size_t x = 0; x < w; ++x) {
                const std::uint8_t *p = row + x * 3;
                dst[x] = 0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
            }
            break;
        default:
            for (std::size_t x = 0; x < w; ++x)
                dst[x] = 0xFF000000u | (readU32(row + x * 4) & 0x00FFFFFFu);
            break;
        }
    }
}

Clip::Clip() : d(std::make_unique<Data>()) {}

Clip::~Clip() = default;

namespace {

// Bytes already in memory, read as a file is.
class MemorySource final : public FileSource {
public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::uint64_t size() const override { return m_bytes.size(); }

    std::size_t readAt(std::uint64_t at, std::uint8_t *out, std::size_t len) override
    {
        if (at >= m_bytes.size())
            return 0;
        const std::size_t n = std::min<std::size_t>(len, std::size_t(m_bytes.size() - at));
        std::memcpy(out, m_bytes.data() + at, n);
        return n;
    }

private:
    std::span<const std::uint8_t> m_bytes;
};

// The path as reasons show it; a name the narrow encoding cannot hold must not throw.
std::string shown(const std::filesystem::path &path)
{
    try {
        return path.string();
    } catch (const std::exception &) {
        return "the clip";
    }
}

} // namespace

OpenResult Clip::parse(std::span<const std::uint8_t> bytes)
{
    MemorySource memory(bytes);
    return read(memory, "the clip");
}

// What is checked is what was opened: kind and size come from the opened file itself, so a
// file swapped in between check and read cannot slip through. The file is read by offset and
// only where the clip needs it.
OpenResult Clip::open(const std::filesystem::path &path)
{
    const std::string name = shown(path);
    try {
        OpenedFile opened = openFileSource(path);
        const std::string detail = opened.detail.empty() ? "" : ": " + opened.detail;
        switch (opened.fault) {
        case OpenFault::None:
            return read(*opened.file, name);
        case OpenFault::Missing:
            return {nullptr, "no such file: " + name};
        case OpenFault::NotAFile:
            return {nullptr, "not a file: " + name};
        case OpenFault::CannotOpen:
            return {nullptr, "cannot open " + name + detail};
        case OpenFault::CannotRead:
            return {nullptr, "cannot read " + name + detail};
        }
        return {nullptr, "cannot open " + name};
    } catch (const std::exception &e) {
        return {nullptr, "cannot read " + name + ": " + e.what()};
    }
}

// `name` says in a reason which file could not be read or held.
OpenResult Clip::read(FileSource &file, const std::string &name)
{
    // Checked before reading, so a huge file costs nothing.
    if (file.size() > Limits::maxFileBytes)
        return {nullptr, "file larger than " + std::to_string(Limits::maxFileBytes) + " bytes"};
    OpenResult result;
    try {
        Source source(file);
        Layout layout;
        result.error = ChunkWalk(source, layout).run();
        if (!result.error.empty())
            return result;
        std::unique_ptr<Clip> clip(new Clip);
        result.error = clip->d->interpret(source, layout);
        if (result.error.empty())
            result.clip = std::move(clip);
    } catch (const std::exception &e) {
        result.clip.reset();
        result.error = "cannot read " + name + ": " + e.what();
    }
    return result;
}

int Clip::width() const
{
    return d->width;
}

int Clip::height() const
{
    return d->height;
}

int Clip::frameCount() const
{
    return int(d->frames.size());
}

std::uint32_t Clip::framePeriodUs() const
{
    return d->periodUs;
}

Compression Clip::compression() const
{
    return d->compression;
}

int Clip::bitCount() const
{
    return d->bitCount;
}

bool Clip::isKeyFrame(int index) const
{
    return index >= 0 && index < frameCount() && d->frames[std::size_t(index)].key;
}

std::span<const std::uint32_t> Clip::pixels() const
{
    return d->pixels;
}

std::size_t Clip::heldBytes() const
{
    return d->frameBytes.size();
}

std::span<const std::uint32_t> Clip::decodeFrame(int index, std::string *error)
{
    Data &c = *d;
    if (index < 0 || index >= frameCount()) {
        if (error)
            *error = "no frame " + std::to_string(index);
        return {};
    }
    if (c.compression == Compression::Rgb) {
        c.decodeRgb(c.frames[std::size_t(index)]);
        c.lastDecoded = index;
        return c.pixels;
    }
    if (c.lastDecoded == index)
        return c.pixels;
    const int key = c.keyAtOrBefore[std::size_t(index)];
    int from = key;
    if (c.lastDecoded >= 0 && c.lastDecoded >= key && c.lastDecoded < index) {
        from = c.lastDecoded + 1;
    } else if (key < 0) {
        // No frame before this one paints everything: start from a cleared bitmap.
        std::fill(c.pixels.begin(), c.pixels.end(), c.palette[0]);
        from = 0;
    }
    c.lastDecoded = -1;
    for (int i = from; i <= index; ++i) {
        const FrameRef &f = c.frames[std::size_t(i)];
        const RleOutcome r = decodeRle8({c.frameBytes.data() + f.at, f.size}, c.width, c.height,
                                        c.palette.data(), c.pixels.data(), f.key);
        if (r.error) {
            // The frames were vetted when the clip opened, so this is only a second fence.
            if (error)
                *error = "frame " + std::to_string(i + 1) + ": " + r.error;
            return {};
        }
    }
    c.lastDecoded = index;
    return c.pixels;
}

} // namespace tulvo::media
