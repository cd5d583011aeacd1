/*
 * Turns 8-bit indexed frames and a palette into a RIFF AVI held in memory, and can put those bytes
 * in a file. Data moves in one direction: the input is checked, each frame is encoded, the total
 * size is bounded, and only then are the bytes laid out. The later steps do no checking of their
 * own and rely on that order for their 32-bit and 16-bit casts. Failures come back as text, where
 * an empty string means success.
 */
#include "media/ClipWriter.h"

#include "media/Bytes.h"
#include "media/Clip.h"
#include "media/Rle8.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <numeric>

namespace tulvo::media {

using namespace detail;

namespace {

// The two flags share a value but belong to different fields: this one goes in the main header,
// the next in each index entry.
constexpr std::uint32_t kAvifHasIndex = 0x10;
constexpr std::uint32_t kIndexKeyFrame = 0x10;

// Returns an empty string when the clip can be written, otherwise the first reason it can't.
// Messages number frames from 1.
std::string check(const ClipSpec &spec, const std::vector<IndexedFrame> &frames)
{
    if (spec.width <= 0 || spec.height <= 0)
        return "frame size " + std::to_string(spec.width) + " x " + std::to_string(spec.height) + " is empty";
    if (spec.width > Limits::maxWidth || spec.height > Limits::maxHeight)
        return "frame size exceeds " + std::to_string(Limits::maxWidth) + " x " +
               std::to_string(Limits::maxHeight);
    if (spec.framePeriodUs == 0)
        return "zero frame period";
    if (spec.palette.empty() || spec.palette.size() > 256)
        return "palette of " + std::to_string(spec.palette.size()) + " colours (1 to 256)";
    if (frames.empty())
        return "no frames";
    if (frames.size() > std::size_t(Limits::maxFrames))
        return "more than " + std::to_string(Limits::maxFrames) + " frames";
    // Both sides are known to be positive by now, so the casts can't wrap and the area is at least
    // 1.
    const std::size_t area = std::size_t(spec.width) * std::size_t(spec.height);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].size() != area)
            return "frame " + std::to_string(i + 1) + " has " + std::to_string(frames[i].size()) +
                   " pixels, not " + std::to_string(area);
        // The size test above guarantees a non-empty frame, so max_element has something to point
        // at. With 16 colours the highest index allowed is 15; with 256 any byte passes.
        const std::uint8_t top = *std::max_element(frames[i].begin(), frames[i].end());
        if (top >= spec.palette.size())
            return "frame " + std::to_string(i + 1) + " uses colour " + std::to_string(top) +
                   " beyond the palette";
    }
    return {};
}

// The array parameter takes four characters plus the terminator, so a literal of another length
// doesn't compile.
void putCode(std::vector<std::uint8_t> &out, const char (&code)[5])
{
    putU32(out, fourcc(code));
}

// Opens a chunk and returns where its size goes; closeChunk fills it in and pads to even.
std::size_t openChunk(std::vector<std::uint8_t> &out, const char (&code)[5])
{
    putCode(out, code);
    // An offset is kept rather than a pointer, because the vector may move its storage as the
    // chunk grows.
    const std::size_t at = out.size();
    putU32(out, 0);
    return at;
}

// The stored size leaves out the size field and the pad byte. With the field at 4 and 5 bytes of
// data, the buffer ends at 13, 13 - 4 - 4 gives 5, and one zero brings the end to 14. Nested
// chunks must be closed innermost first, so that the outer size counts the inner pad.
void closeChunk(std::vector<std::uint8_t> &out, std::size_t sizeAt)
{
    setU32(out, sizeAt, std::uint32_t(out.size() - sizeAt - 4));
    if (out.size() & 1)
        out.push_back(0);
}

// Each frame as it is stored, and whether it paints every pixel by itself.
struct Encoded {
    std::vector<std::vector<std::uint8_t>> frames;
    // Runs parallel to frames; false marks a delta, which needs the frame before it.
    std::vector<bool> key;
    std::size_t largest = 0;
};

// Rounds the width up to a multiple of four: 224 stays 224, 225 becomes 228.
std::size_t rowStride(const ClipSpec &spec)
{
    return (std::size_t(spec.width) + 3) & ~std::size_t(3);
}

// An RLE frame becomes a delta of the frame before when that is smaller; an uncompressed
// frame is stored bottom-up with its rows padded to four bytes.
Encoded encode(const ClipSpec &spec, const std::vector<IndexedFrame> &frames)
{
    const int w = spec.width;
    const int h = spec.height;
    const std::size_t stride = rowStride(spec);
    Encoded e;
    e.frames.resize(frames.size());
    // Every frame starts as a key frame; only a delta that wins below clears its mark, so frame 0
    // always stays one.
    e.key.assign(frames.size(), true);
    std::vector<std::uint8_t> delta;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        std::vector<std::uint8_t> &data = e.frames[i];
        if (spec.compression == WriteCompression::Rle8) {
            encodeRle8Key(data, frames[i].data(), w, h);
            if (i > 0) {
                delta.clear();
                encodeRle8Delta(delta, frames[i].data(), frames[i - 1].data(), w, h);
                // On a tie the key frame is kept, since it decodes without the frame before. After
                // the swap, delta holds the rejected key encoding, which is why it is cleared on
                // each pass.
                if (delta.size() < data.size()) {
                    data.swap(delta);
                    e.key[i] = false;
                }
            }
        } else {
            // Filling with zeros first leaves the padding at the end of each row defined. The copy
            // then flips the rows: for a height of 229, stored row 0 is source row 228.
            data.assign(stride * std::size_t(h), 0);
            for (int y = 0; y < h; ++y)
                std::copy_n(frames[i].data() + std::size_t(h - 1 - y) * std::size_t(w), w,
                            data.data() + std::size_t(y) * stride);
        }
        e.largest = std::max(e.largest, data.size());
    }
    return e;
}

// The file's bytes but for its headers: each frame's chunk header, index entry and pad byte.
std::uint64_t frameChunkBytes(const Encoded &e)
{
    // The pad byte is counted even for frames of even size, so the sum is an upper bound.
    std::uint64_t total = 0;
    for (const auto &data : e.frames)
        total += data.size() + 8 + 16 + 1;
    return total;
}

// 'hdrl': the main header, then the one video stream's header and format with the palette.
void putHeaders(std::vector<std::uint8_t> &out, const ClipSpec &spec, const Encoded &e)
{
    const bool rle = spec.compression == WriteCompression::Rle8;
    const auto w = std::uint32_t(spec.width);
    const auto h = std::uint32_t(spec.height);
    const std::uint32_t period = spec.framePeriodUs;
    // Frames per second is rate / scale, reduced to lowest terms. A period of 40000 gives 1 and
    // 25; 66667 shares no factor with a million, so it gives 66667 and 1000000, still exact.
    const std::uint32_t g = std::gcd(period, 1000000u);
    const std::uint32_t scale = period / g;
    const std::uint32_t rate = 1000000u / g;
    const auto count = std::uint32_t(e.frames.size());
    const auto buffer = std::uint32_t(e.largest);
    // Rounded up, and worked out in 64 bits because the product soon passes 32: 51296 bytes at a
    // period of 40000 gives 1282400. Very short periods are capped at the field's maximum.
    const auto bytesPerSec = std::uint32_t(
        std::min<std::uint64_t>(UINT32_MAX, (std::uint64_t(e.largest) * 1000000u + period - 1) / period));

    const std::size_t hdrl = openChunk(out, "LIST");
    putCode(out, "hdrl");
    const std::size_t avih = openChunk(out, "avih");
    putU32(out, period);
    putU32(out, bytesPerSec);
    putU32(out, 0); // padding granularity
    putU32(out, kAvifHasIndex);
    putU32(out, count);
    putU32(out, 0); // initial frames
    putU32(out, 1); // streams
    putU32(out, buffer);
    putU32(out, w);
    putU32(out, h);
    for (int i = 0; i < 4; ++i)
        putU32(out, 0);
    closeChunk(out, avih);

    const std::size_t strl = openChunk(out, "LIST");
    putCode(out, "strl");
    const std::size_t strh = openChunk(out, "strh");
    putCode(out, "vids");
    putU32(out, rle ? fourcc("mrle") : fourcc("DIB "));
    putU32(out, 0); // flags
    putU16(out, 0); // priority
    putU16(out, 0); // language
    putU32(out, 0); // initial frames
    putU32(out, scale);
    putU32(out, rate);
    putU32(out, 0); // start
    putU32(out, count);
    putU32(out, buffer);
    putU32(out, UINT32_MAX); // default quality
    putU32(out, 0);          // sample size: frames vary
    // The frame rectangle as left, top, right and bottom. The size limit of 2048 keeps the last
    // two within 16 bits.
    putU16(out, 0);
    putU16(out, 0);
    putU16(out, std::uint16_t(w));
    putU16(out, std::uint16_t(h));
    closeChunk(out, strh);

    const std::size_t strf = openChunk(out, "strf");
    putU32(out, 40);
    putU32(out, w);
    putU32(out, h);           // positive: rows bottom-up
    putU16(out, 1);           // planes
    putU16(out, 8);           // bits per pixel
    putU32(out, rle ? 1 : 0); // BI_RLE8 or BI_RGB
    putU32(out, std::uint32_t(rowStride(spec) * h));
    putU32(out, 0);
    putU32(out, 0);
    putU32(out, std::uint32_t(spec.palette.size())); // colours used
    putU32(out, 0);                                  // all important
    // The mask zeroes the reserved byte whatever the caller left in the top eight bits, so
    // 0xFF102030 is stored as 0x00102030.
    for (const std::uint32_t rgb : spec.palette)
        putU32(out, rgb & 0x00FFFFFFu); // blue, green, red, reserved
    closeChunk(out, strf);
    closeChunk(out, strl);
    closeChunk(out, hdrl);
}

// 'movi' with one chunk a frame, then 'idx1' naming each by its offset from the 'movi' code.
void putFramesAndIndex(std::vector<std::uint8_t> &out, const Encoded &e)
{
    const std::size_t movi = openChunk(out, "LIST");
    const std::size_t moviCode = out.size();
    putCode(out, "movi");
    std::vector<std::uint32_t> offsets(e.frames.size());
    for (std::size_t i = 0; i < e.frames.size(); ++i) {
        // Taken before the chunk is opened, so it points at the chunk's code, not its data. The
        // first frame is at 4; if it holds 5 bytes, the second is at 4 + 8 + 5 + 1 = 18.
        offsets[i] = std::uint32_t(out.size() - moviCode);
        const std::size_t chunk = openChunk(out, "00dc");
        out.insert(out.end(), e.frames[i].begin(), e.frames[i].end());
        closeChunk(out, chunk);
    }
    closeChunk(out, movi);

    const std::size_t idx1 = openChunk(out, "idx1");
    for (std::size_t i = 0; i < e.frames.size(); ++i) {
        putCode(out, "00dc");
        putU32(out, e.key[i] ? kIndexKeyFrame : 0);
        putU32(out, offsets[i]);
        // The size without the pad byte, matching the one in the frame's chunk header.
        putU32(out, std::uint32_t(e.frames[i].size()));
    }
    closeChunk(out, idx1);
}

// The RIFF file around the encoded frames.
std::vector<std::uint8_t> layOut(const ClipSpec &spec, const Encoded &e, std::uint64_t reserve)
{
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t(reserve));
    const std::size_t riff = openChunk(out, "RIFF");
    putCode(out, "AVI ");
    putHeaders(out, spec, e);
    putFramesAndIndex(out, e);
    // Closed last, so its size covers everything after the first 8 bytes.
    closeChunk(out, riff);
    return out;
}

} // namespace

// On failure bytes is empty and error says why. Exceptions derived from std::exception, such as a
// failed allocation, are turned into an error here too.
WriteResult writeClip(const ClipSpec &spec, const std::vector<IndexedFrame> &frames)
{
    WriteResult result;
    try {
        result.error = check(spec, frames);
        if (!result.error.empty())
            return result;
        const Encoded encoded = encode(spec, frames);
        // Room for the headers; the reader must take what the writer makes.
        const std::uint64_t total = frameChunkBytes(encoded) + 2048;
        // The headers need at most 1256 bytes, with a full palette of 256 colours, so 2048 leaves
        // room to spare. Passing this test also means that every size and offset fits in 32 bits.
        if (total > Limits::maxFileBytes)
            return {{}, "the clip would exceed " + std::to_string(Limits::maxFileBytes) + " bytes"};
        result.bytes = layOut(spec, encoded, total);
    } catch (const std::exception &e) {
        result.bytes.clear();
        result.error = std::string("cannot write the clip: ") + e.what();
    }
    return result;
}

std::string writeClipFile(const std::filesystem::path &path, const ClipSpec &spec,
                          const std::vector<IndexedFrame> &frames)
{
    // The clip is built before the file is opened, because opening truncates: a rejected clip
    // leaves an existing file as it was.
    const WriteResult clip = writeClip(spec, frames);
    if (!clip)
        return clip.error;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return "cannot create " + path.string();
    out.write(reinterpret_cast<const char *>(clip.bytes.data()), std::streamsize(clip.bytes.size()));
    // Closing flushes what is still buffered, so the stream is tested only afterwards; a full disk
    // may not show until then.
    out.close();
    if (!out)
        return "cannot write " + path.string();
    return {};
}

} // namespace tulvo::media
