#pragma once

#include "media/ClipWriter.h"

#include <cstdint>
#include <vector>

// Small clips for the tests, the fuzz seeds and the benchmark: a striped background with a
// block that moves a little each frame, so RLE8 has runs, literals and real delta frames.
namespace tulvo::media::fixtures {

inline std::vector<std::uint32_t> palette(int colours = 16)
{
    std::vector<std::uint32_t> p;
    for (int i = 0; i < colours; ++i)
        p.push_back(std::uint32_t((i * 53) & 0xFF) << 16 | std::uint32_t((i * 97) & 0xFF) << 8 |
                    std::uint32_t((255 - i * 31) & 0xFF));
    return p;
}

// `colours` is at least 16.
inline std::vector<IndexedFrame> frames(int width, int height, int count, int colours = 16)
{
    std::vector<IndexedFrame> out;
    for (int f = 0; f < count; ++f) {
        IndexedFrame px(std::size_t(width) * std::size_t(height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                int c = (y / 3) % 3;                // stripes: long runs
                if ((x + y) % 7 == 0 && x % 2 == 0) // speckle: literal blocks
                    c = 3 + (x + y) % 5;
                const int bx = width / 4 + f * 2; // the block that moves
                const int by = height / 3 + f;
                if (x >= bx && x < bx + width / 3 && y >= by && y < by + height / 3)
                    c = (8 + f) % colours;
                px[std::size_t(y) * std::size_t(width) + std::size_t(x)] = std::uint8_t(c % colours);
            }
        }
        out.push_back(std::move(px));
    }
    return out;
}

inline ClipSpec spec(int width, int height, WriteCompression compression, std::uint32_t periodUs = 100000,
                     int colours = 16)
{
    ClipSpec s;
    s.width = width;
    s.height = height;
    s.framePeriodUs = periodUs;
    s.palette = palette(colours);
    s.compression = compression;
    return s;
}

// What a frame must decode to: palette entries made opaque.
inline std::vector<std::uint32_t> expected(const ClipSpec &s, const IndexedFrame &frame)
{
    std::vector<std::uint32_t> out;
    out.reserve(frame.size());
    for (const std::uint8_t i : frame)
        out.push_back(0xFF000000u | s.palette[i]);
    return out;
}

} // namespace tulvo::media::fixtures
