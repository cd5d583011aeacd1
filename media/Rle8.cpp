#include "media/Rle8.h"

#include <algorithm>
#include <cstddef>

namespace tulvo::media::detail {

namespace {

template <bool Write>
RleOutcome walk(std::span<const std::uint8_t> data, int width, int height, const std::uint32_t *palette,
                std::uint32_t *out)
{
    RleOutcome r;
    const std::size_t size = data.size();
    const std::uint8_t *p = data.data();
    std::size_t i = 0;
    // x may equal width (row full); y may equal height only after an end of line on the last row.
    std::int64_t x = 0;
    std::int64_t y = 0;
    const std::int64_t w = width;
    const std::int64_t h = height;
    auto row = [&]() { return out + (h - 1 - y) * w; };

    while (i + 1 < size) {
        const std::uint8_t a = p[i];
        const std::uint8_t b = p[i + 1];
        i += 2;
        if (a != 0) {
            if (y >= h || x + a > w) {
                r.error = "RLE run leaves the frame";
                return r;
            }
            if constexpr (Write)
                std::fill_n(row() + x, a, palette[b]);
            x += a;
            r.written += a;
            continue;
        }
        switch (b) {
        case 0:
            if (y >= h) {
                r.error = "RLE end of line past the last row";
                return r;
            }
            ++y;
            x = 0;
            break;
        case 1:
            return r;
        case 2: {
            if (i + 2 > size) {
                r.error = "RLE skip cut short by the end of the data";
                return r;
            }
            const std::int64_t nx = x + p[i];
            const std::int64_t ny = y + p[i + 1];
            i += 2;
            if (ny >= h || nx > w) {
                r.error = "RLE skip leaves the frame";
                return r;
            }
            x = nx;
            y = ny;
            break;
        }
        default: {
            const std::size_t n = b;
            if (i + n > size) {
                r.error = "RLE literal block runs past the data";
                return r;
            }
            if (y >= h || x + std::int64_t(n) > w) {
                r.error = "RLE literal block leaves the frame";
                return r;
            }
            if constexpr (Write) {
                std::uint32_t *dst = row() + x;
                for (std::size_t k = 0; k < n; ++k)
                    dst[k] = palette[p[i + k]];
            }
            x += std::int64_t(n);
            r.written += n;
            // The pad byte may be missing at the very end of the data.
            i += n + (n & 1);
            break;
        }
        }
    }
    if (i < size) {
        r.error = "RLE code cut short by the end of the data";
    }
    return r;
}

// Runs and literal blocks for `n` pixels in a row; the caller has placed the cursor.
void encodeSpan(std::vector<std::uint8_t> &out, const std::uint8_t *px, int n)
{
    int i = 0;
    while (i < n) {
        int run = 1;
        while (i + run < n && run < 255 && px[i + run] == px[i])
            ++run;
        if (run >= 2) {
            out.push_back(std::uint8_t(run));
            out.push_back(px[i]);
            i += run;
            continue;
        }
        // Gather literals until a run of three begins: shorter runs cost more as runs.
        int j = i;
        while (j < n && j - i < 255) {
            if (j + 2 < n && px[j] == px[j + 1] && px[j] == px[j + 2])
                break;
            ++j;
        }
        const int len = j - i;
        if (len >= 3) {
            out.push_back(0);
            out.push_back(std::uint8_t(len));
            out.insert(out.end(), px + i, px + j);
            if (len & 1)
                out.push_back(0);
        } else {
            for (int k = i; k < j; ++k) {
                out.push_back(1);
                out.push_back(px[k]);
            }
        }
        i = j;
    }
}

void putDelta(std::vector<std::uint8_t> &out, int dx, int dy)
{
    out.insert(out.end(), {std::uint8_t(0), std::uint8_t(2), std::uint8_t(dx), std::uint8_t(dy)});
}

} // namespace

RleOutcome decodeRle8(std::span<const std::uint8_t> data, int width, int height, const std::uint32_t *palette,
                      std::uint32_t *out)
{
    return walk<true>(data, width, height, palette, out);
}

RleOutcome checkRle8(std::span<const std::uint8_t> data, int width, int height)
{
    return walk<false>(data, width, height, nullptr, nullptr);
}

void encodeRle8Key(std::vector<std::uint8_t> &out, const std::uint8_t *frame, int width, int height)
{
    for (int y = 0; y < height; ++y) {
        encodeSpan(out, frame + std::size_t(height - 1 - y) * std::size_t(width), width);
        if (y + 1 < height)
            out.insert(out.end(), {std::uint8_t(0), std::uint8_t(0)});
    }
    out.insert(out.end(), {std::uint8_t(0), std::uint8_t(1)});
}

void encodeRle8Delta(std::vector<std::uint8_t> &out, const std::uint8_t *frame, const std::uint8_t *previous,
                     int width, int height)
{
    // A skip costs four bytes, so unchanged gaps this short are cheaper to repeat.
    constexpr int maxGap = 4;
    int cx = 0;
    int cy = 0;
    for (int y = 0; y < height; ++y) {
        const std::size_t rowAt = std::size_t(height - 1 - y) * std::size_t(width);
        const std::uint8_t *cur = frame + rowAt;
        const std::uint8_t *old = previous + rowAt;
        int x = 0;
        while (x < width) {
            while (x < width && cur[x] == old[x])
                ++x;
            if (x == width)
                break;
            int end = x + 1;
            for (;;) {
                while (end < width && cur[end] != old[end])
                    ++end;
                int gap = end;
                while (gap < width && cur[gap] == old[gap])
                    ++gap;
                if (gap < width && gap - end <= maxGap)
                    end = gap;
                else
                    break;
            }
            // Move the cursor to (x, y). Other decoders refuse a skip that lands at the row's
            // end, so skips always land on a pixel that follows.
            if (y > cy && x < cx) {
                out.insert(out.end(), {std::uint8_t(0), std::uint8_t(0)});
                ++cy;
                cx = 0;
            }
            while (cy < y || cx < x) {
                const int dx = std::min(x - cx, 255);
                const int dy = std::min(y - cy, 255);
                putDelta(out, dx, dy);
                cx += dx;
                cy += dy;
            }
            encodeSpan(out, cur + x, end - x);
            cx = end;
            x = end;
        }
    }
    out.insert(out.end(), {std::uint8_t(0), std::uint8_t(1)});
}

} // namespace tulvo::media::detail
