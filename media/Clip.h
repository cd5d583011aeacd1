#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Reading the strike clips: RIFF AVI with one silent video stream, frames uncompressed
// (8, 24 or 32 bits) or RLE8. No exception crosses this interface: a clip that cannot be
// used comes back as an error with its reason.
namespace tulvo::media {

enum class Compression { Rgb, Rle8 };

// What the reader accepts, with a wide margin over the game's clips (about 224 x 229, nine
// frames, well under a megabyte). Everything a file declares is checked against these in 64-bit
// arithmetic before anything is allocated for it.
struct Limits {
    static constexpr std::uint64_t maxFileBytes = 64u << 20;
    static constexpr int maxWidth = 2048;
    static constexpr int maxHeight = 2048;
    static constexpr int maxFrames = 4096;
    static constexpr int maxChunks = 65536; // chunks and lists visited in the whole file
    static constexpr int maxListDepth = 8;  // the RIFF form counts as the first level
};

class Clip;

namespace detail {
class FileSource;
}

struct OpenResult {
    std::unique_ptr<Clip> clip; // set on success
    std::string error;          // the reason otherwise

    explicit operator bool() const { return clip != nullptr; }
};

class Clip final {
public:
    // Reads and checks the file's headers, index and every frame's data, so that an opened
    // clip's frames all decode; frames are decoded on demand. Only the frames' data is kept, and
    // nothing else the file holds (padding, chunks the reader skips) is read at all. Damaged
    // frame data fails the open (nothing is clipped or guessed). A file cut short keeps the
    // whole frames before the cut.
    static OpenResult open(const std::filesystem::path &path);
    // The same over bytes already in memory (tests, fuzzing).
    static OpenResult parse(std::span<const std::uint8_t> bytes);

    ~Clip();
    Clip(const Clip &) = delete;
    Clip &operator=(const Clip &) = delete;

    int width() const;
    int height() const;
    int frameCount() const;              // frames actually present in the file
    std::uint32_t framePeriodUs() const; // microseconds per frame, never 0
    Compression compression() const;
    int bitCount() const;             // bits per pixel of the stored frames
    bool isKeyFrame(int index) const; // paints every pixel by itself (always so uncompressed)

    // Decodes frame `index` (0-based) into the clip's own buffer and returns it:
    // width() * height() pixels, rows top-down, each 0xFFRRGGBB (QImage::Format_RGB32 order).
    // Allocates nothing. Decoding a delta frame replays from the nearest key frame, or
    // from the frame decoded last when that is nearer. On damaged frame data it returns an
    // empty span and sets `error` (when given); the buffer then holds what could be decoded.
    std::span<const std::uint32_t> decodeFrame(int index, std::string *error = nullptr);

    // The buffer the frames are decoded into (valid for the clip's life).
    std::span<const std::uint32_t> pixels() const;

    // What the clip keeps of its file: the frames' data, each stretch of the file once.
    std::size_t heldBytes() const;

private:
    Clip();
    static OpenResult read(detail::FileSource &file, const std::string &name);
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace tulvo::media
