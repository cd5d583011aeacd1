#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Writing clips that the reader and common players accept: 8-bit palettised frames,
// stored as RLE8 (key frames, and delta frames where they are smaller) or uncompressed.
namespace tulvo::media {

enum class WriteCompression { Rle8, Uncompressed8 };

struct ClipSpec {
    int width = 0;
    int height = 0;
    std::uint32_t framePeriodUs = 100000;
    std::vector<std::uint32_t> palette; // 0x00RRGGBB, at most 256 entries
    WriteCompression compression = WriteCompression::Rle8;
};

// One frame: width * height palette indices, rows top-down.
using IndexedFrame = std::vector<std::uint8_t>;

struct WriteResult {
    std::vector<std::uint8_t> bytes; // the whole file on success
    std::string error;               // the reason otherwise

    explicit operator bool() const { return error.empty(); }
};

WriteResult writeClip(const ClipSpec &spec, const std::vector<IndexedFrame> &frames);

// Writes the bytes of writeClip to `path`; returns the reason on failure, empty on success.
std::string writeClipFile(const std::filesystem::path &path, const ClipSpec &spec,
                          const std::vector<IndexedFrame> &frames);

} // namespace tulvo::media
