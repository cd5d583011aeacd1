#include "media/Clip.h"

#include "media/Bytes.h"
#include "media/Rle8.h"

#include <algorithm>
#include <array>
#include <exception>
#include <system_error>

#ifdef _WIN32
#include <fstream>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

// One non-recursive walk: a fixed stack of open lists, so no input can deepen the call stack.
std::string walk(std::span<const std::uint8_t> b, Layout &out)
{
    const std::uint64_t n = b.size();
    if (n < 12)
        return "too short for a RIFF header (" + std::to_string(n) + " bytes)";
    if (readU32(b.data()) != kRiff)
        return "not a RIFF file";
    if (readU32(b.data() + 8) != kAvi)
        return "not an AVI file (RIFF form " + q(readU32(b.data() + 8)) + ")";
    const std::uint64_t riffSize = readU32(b.data() + 4);
    if (riffSize < 4)
        return "RIFF size too small";
    const std::uint64_t riffNext = 8 + riffSize + (riffSize & 1);

    struct Level {
        std::uint32_t type = 0;
        std::uint64_t end = 0;
        std::uint64_t pad = 0; // the byte after an odd-sized list
    };
    std::array<Level, Limits::maxListDepth> stack{};
    int depth = 0;
    // A file cut short keeps the frames it still holds: the form simply ends at the file's end.
    stack[depth++] = {kAvi, std::min<std::uint64_t>(8 + riffSize, n)};
    std::uint64_t pos = 12;
    int chunks = 1;
    bool truncated = false;

    while (depth > 0) {
        const Level top = stack[std::size_t(depth - 1)];
        if (pos + 8 > top.end) {
            // A list may end in a few stray bytes (or a missing pad byte); they hold nothing.
            pos = top.end;
            --depth;
            if (depth > 0)
                pos = std::min(pos + top.pad, stack[std::size_t(depth - 1)].end);
            continue;
        }
        if (++chunks > Limits::maxChunks)
            return "more than " + std::to_string(Limits::maxChunks) + " chunks";
        const std::uint32_t id = readU32(b.data() + pos);
        const std::uint64_t size = readU32(b.data() + pos + 4);
        const std::uint64_t dataAt = pos + 8;
        std::uint64_t end = dataAt + size;
        const bool inMovi = top.type == kMovi || top.type == kRec;
        if (end > top.end && end > n && id == kList) {
            // A list cut short by the end of the file: its chunks are checked one by one.
            end = top.end;
        } else if (end > top.end) {
            if (end > n && (inMovi || top.type == kAvi)) {
                // The file is cut short here: what came before stays usable.
                truncated = true;
                break;
            }
            if (end > n)
                return "chunk " + q(id) + " runs past the end of the file";
            return "chunk " + q(id) + " runs past its list " + q(top.type);
        }
        if (id == kList) {
            if (size < 4 || end < dataAt + 4)
                return "list too small for its type";
            if (depth == Limits::maxListDepth)
                return "lists nested deeper than " + std::to_string(Limits::maxListDepth);
            const std::uint32_t type = readU32(b.data() + dataAt);
            if (type == kStrl && top.type == kHdrl)
                ++out.streams;
            if (type == kMovi && top.type == kAvi && !out.haveMovi) {
                out.haveMovi = true;
                out.moviAt = dataAt;
                out.moviEnd = end;
            }
            stack[std::size_t(depth++)] = {type, end, size & 1};
            pos = dataAt + 4;
            continue;
        }
        const Piece piece{dataAt, size, true};
        if (top.type == kHdrl && id == kAvih && !out.avih.present) {
            out.avih = piece;
        } else if (top.type == kStrl && id == kStrh) {
            if (size >= 4 && readU32(b.data() + dataAt) == kAuds)
                out.audio = true;
            if (out.streams == 1 && !out.strh.present)
                out.strh = piece;
        } else if (top.type == kStrl && id == kStrf) {
            if (out.streams == 1 && !out.strf.present)
                out.strf = piece;
        } else if (top.type == kAvi && id == kIdx1 && !out.idx1.present) {
            out.idx1 = piece;
        } else if (inMovi && isFrameId(id) && dataAt >= out.moviAt && end <= out.moviEnd) {
            if (out.scanned.size() >= std::size_t(Limits::maxFrames))
                return "more than " + std::to_string(Limits::maxFrames) + " frames";
            out.scanned.push_back({dataAt, std::uint32_t(size), false});
        }
        pos = end + (size & 1);
    }

    // Only to explain a clip whose frames all lie in an OpenDML extension form.
    if (!truncated) {
        std::uint64_t at = riffNext;
        while (at + 12 <= n && readU32(b.data() + at) == kRiff) {
            if (++chunks > Limits::maxChunks)
                break;
            if (readU32(b.data() + at + 8) == kAvix)
                out.extension = true;
            const std::uint64_t size = readU32(b.data() + at + 4);
            at += 8 + size + (size & 1);
        }
    }
    return {};
}

// The frames that idx1 names, when every entry of ours points at a whole chunk inside movi;
// an index that does not hold together is ignored and the movi scan stands.
bool framesFromIndex(std::span<const std::uint8_t> b, const Layout &l, std::vector<FrameRef> &frames,
                     std::string &error)
{
    if (!l.idx1.present || !l.haveMovi)
        return false;
    const std::uint64_t entries = l.idx1.size / 16;
    const std::uint8_t *idx = b.data() + l.idx1.at;
    std::uint64_t count = 0;
    for (std::uint64_t e = 0; e < entries; ++e)
        count += isFrameId(readU32(idx + e * 16)) ? 1 : 0;
    if (count == 0)
        return false;
    if (count > std::uint64_t(Limits::maxFrames)) {
        error = "more than " + std::to_string(Limits::maxFrames) + " frames";
        return false;
    }

    auto fits = [&](std::uint64_t base, const std::uint8_t *entry) {
        const std::uint64_t at = base + readU32(entry + 8);
        const std::uint64_t len = readU32(entry + 12);
        return at >= l.moviAt + 4 && at + 8 + len <= l.moviEnd && readU32(b.data() + at) == readU32(entry) &&
               readU32(b.data() + at + 4) == len;
    };
    // Offsets count from the 'movi' code as a rule, from the file's start in some writers.
    std::uint64_t base = 0;
    bool baseKnown = false;
    std::vector<FrameRef> found;
    found.reserve(std::size_t(count));
    for (std::uint64_t e = 0; e < entries; ++e) {
        const std::uint8_t *entry = idx + e * 16;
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
    std::vector<std::uint8_t> bytes;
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

    std::string interpret(const Layout &l);
    void decodeRgb(const FrameRef &f);
};

std::string Clip::Data::interpret(const Layout &l)
{
    const std::uint8_t *b = bytes.data();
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
    if (readU32(b + l.strh.at) != kVids)
        return "the stream is not video (" + q(readU32(b + l.strh.at)) + ")";
    if (!l.strf.present || l.strf.size < kBitmapHeaderSize)
        return "stream format 'strf' missing or too short";

    const std::uint8_t *bi = b + l.strf.at;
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

    palette.fill(0xFF000000u);
    if (bitCount == 8) {
        const std::uint64_t colours = clrUsed == 0 ? 256 : clrUsed;
        if (colours > 256)
            return "palette of " + std::to_string(colours) + " colours (at most 256)";
        if (biSize + colours * 4 > l.strf.size)
            return "palette runs past its chunk";
        for (std::uint64_t i = 0; i < colours; ++i)
            palette[std::size_t(i)] = 0xFF000000u | (readU32(bi + biSize + i * 4) & 0x00FFFFFFu);
    }

    // The stream's rate and scale give the period; the main header's figure is the fallback.
    const std::uint64_t scale = readU32(b + l.strh.at + 20);
    const std::uint64_t rate = readU32(b + l.strh.at + 24);
    std::uint64_t period = 0;
    if (rate != 0 && scale != 0)
        period = (scale * 1000000u + rate / 2) / rate;
    if (period == 0 || period > UINT32_MAX)
        period = readU32(b + l.avih.at);
    if (period == 0)
        return "zero frame rate";
    periodUs = std::uint32_t(period);

    if (!l.haveMovi)
        return "no 'movi' list";
    std::string error;
    if (!framesFromIndex(bytes, l, frames, error)) {
        if (!error.empty())
            return error;
        frames = l.scanned;
    }
    if (frames.empty())
        return l.extension ? "no frames in the first RIFF form (only in an OpenDML extension)" : "no frames";

    stride = (std::uint64_t(width) * std::uint64_t(bitCount) + 31) / 32 * 4;
    const std::uint64_t frameBytes = stride * std::uint64_t(height);
    const std::uint64_t area = std::uint64_t(width) * std::uint64_t(height);
    keyAtOrBefore.assign(frames.size(), -1);
    int key = -1;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        FrameRef &f = frames[i];
        if (compression == Compression::Rgb) {
            if (f.size < frameBytes)
                return "frame " + std::to_string(i + 1) + " is shorter than its frame (" +
                       std::to_string(f.size) + " of " + std::to_string(frameBytes) + " bytes)";
            f.key = true;
        } else {
            const RleOutcome r = checkRle8({b + f.at, f.size}, width, height);
            if (r.error)
                return "frame " + std::to_string(i + 1) + ": " + r.error;
            // The index's key flag is only a hint; what the data paints decides.
            f.key = r.written == area;
        }
        if (f.key)
            key = int(i);
        keyAtOrBefore[i] = key;
    }
    pixels.assign(std::size_t(area), palette[0]);
    return {};
}

void Clip::Data::decodeRgb(const FrameRef &f)
{
    const std::uint8_t *src = bytes.data() + f.at;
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

OpenResult Clip::parse(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() > Limits::maxFileBytes)
        return {nullptr, "file larger than " + std::to_string(Limits::maxFileBytes) + " bytes"};
    try {
        return parseOwned(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    } catch (const std::exception &e) {
        return {nullptr, std::string("cannot read the clip: ") + e.what()};
    }
}

OpenResult Clip::parseOwned(std::vector<std::uint8_t> &&bytes)
{
    OpenResult result;
    try {
        Layout layout;
        result.error = walk(bytes, layout);
        if (!result.error.empty())
            return result;
        std::unique_ptr<Clip> clip(new Clip);
        clip->d->bytes = std::move(bytes);
        result.error = clip->d->interpret(layout);
        if (result.error.empty())
            result.clip = std::move(clip);
    } catch (const std::exception &e) {
        result.clip.reset();
        result.error = std::string("cannot read the clip: ") + e.what();
    }
    return result;
}

#ifdef _WIN32
OpenResult Clip::open(const std::filesystem::path &path)
{
    OpenResult result;
    try {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            if (ec)
                result.error = "cannot open " + path.string() + ": " + ec.message();
            else if (std::filesystem::exists(path, ec))
                result.error = "not a file: " + path.string();
            else
                result.error = "no such file: " + path.string();
            return result;
        }
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        if (ec) {
            result.error = "cannot read " + path.string() + ": " + ec.message();
            return result;
        }
        // Checked before reading, so a huge file costs nothing.
        if (size > Limits::maxFileBytes) {
            result.error = "file larger than " + std::to_string(Limits::maxFileBytes) + " bytes";
            return result;
        }
        std::ifstream in(path, std::ios::binary);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        if (!in || !in.read(reinterpret_cast<char *>(bytes.data()), std::streamsize(size))) {
            result.error = "cannot read " + path.string();
            return result;
        }
        return parseOwned(std::move(bytes));
    } catch (const std::exception &e) {
        result.error = std::string("cannot read ") + path.string() + ": " + e.what();
    }
    return result;
}
#else
namespace {

// Closes the descriptor however the read ends.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

// What is checked is what was opened: the path is opened once, without blocking (a FIFO or a
// device put in the clip's place must not hang the window), and kind and size are read from
// that same descriptor, so a file swapped in between check and read cannot slip through.
OpenResult Clip::open(const std::filesystem::path &path)
{
    OpenResult result;
    try {
        Descriptor file;
        do
            file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        while (file.fd < 0 && errno == EINTR);
        if (file.fd < 0) {
            const int e = errno;
            result.error = (e == ENOENT ? "no such file: " : "cannot open ") + path.string() +
                           (e == ENOENT ? "" : ": " + std::generic_category().message(e));
            return result;
        }
        struct stat st {};
        if (::fstat(file.fd, &st) != 0) {
            result.error = "cannot read " + path.string() + ": " + std::generic_category().message(errno);
            return result;
        }
        if (!S_ISREG(st.st_mode)) {
            result.error = "not a file: " + path.string();
            return result;
        }
        // Checked before reading, so a huge file costs nothing.
        const auto size = std::uint64_t(st.st_size);
        if (size > Limits::maxFileBytes) {
            result.error = "file larger than " + std::to_string(Limits::maxFileBytes) + " bytes";
            return result;
        }
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(file.fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result.error = "cannot read " + path.string() + ": " + std::generic_category().message(errno);
                return result;
            }
            if (n == 0)
                break; // cut short since it was measured: what is there is read as a cut file
            got += std::size_t(n);
        }
        bytes.resize(got);
        return parseOwned(std::move(bytes));
    } catch (const std::exception &e) {
        result.error = std::string("cannot read ") + path.string() + ": " + e.what();
    }
    return result;
}
#endif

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
        const RleOutcome r = decodeRle8({c.bytes.data() + f.at, f.size}, c.width, c.height, c.palette.data(),
                                        c.pixels.data(), f.key);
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
