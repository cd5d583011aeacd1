#pragma once

#include <cstdint>
#include <span>
#include <vector>

// RLE8 as bitmaps store it: rows bottom-up, each code a pair of bytes
//   n>0, c      run of n pixels of colour c
//   0, 0        end of line: next row, column 0
//   0, 1        end of bitmap
//   0, 2, dx, dy  skip right dx and up dy rows (the skipped pixels keep the previous frame)
//   0, n>=3, …  n literal pixels, padded to an even count of bytes
namespace tulvo::media::detail {

struct RleOutcome {
    const char *error = nullptr; // why the data is damaged; null when it is sound
    std::uint64_t written = 0;   // pixels written (every pixel at most once)
};

// Damaged data fails cleanly instead of being clipped: a run, literal block or skip that
// would leave the frame, a literal block or escape cut short by the end of the data, or an
// end of line past the last row stops decoding with a reason. Everything written before the
// fault stays, nothing outside the frame is ever touched. Data that simply ends without the
// end-of-bitmap code is accepted as ended there, as other decoders do.
//
// `out` is the frame top-down (width * height pixels); the palette has 256 entries.
// `paintsEveryPixel` only when checkRle8 found that the data writes every pixel: decoding may
// then write a few pixels ahead of the cursor, which later codes paint over.
RleOutcome decodeRle8(std::span<const std::uint8_t> data, int width, int height, const std::uint32_t *palette,
                      std::uint32_t *out, bool paintsEveryPixel = false);
// The same walk without writing: used when a clip opens to vet every frame up front and to
// find the frames that paint every pixel (key frames).
RleOutcome checkRle8(std::span<const std::uint8_t> data, int width, int height);

// `frame` and `previous` are width * height palette indices, rows top-down.
void encodeRle8Key(std::vector<std::uint8_t> &out, const std::uint8_t *frame, int width, int height);
void encodeRle8Delta(std::vector<std::uint8_t> &out, const std::uint8_t *frame, const std::uint8_t *previous,
                     int width, int height);

} // namespace tulvo::media::detail
