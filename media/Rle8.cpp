#include "media/Rle8.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace tulvo::media::detail {

namespace {

// Runs and literal blocks are mostly short, and a loop that stops exactly at their end costs a
// mispredicted branch or two per code, which is most of a frame's decoding time. In a frame
// that paints every pixel, every pixel after the cursor is painted later, so there runs and
// literal blocks may write whole groups past their end, as long as the group stays in its row
// (the next row in memory is the row painted before). Other frames write exactly.
constexpr std::int64_t kRunGroup = 16;
constexpr std::int64_t kLiteralGroup = 4;

template <bool Whole>
inline void fillRun(std::uint32_t *dst, std::int64_t n, std::uint32_t colour, std::int64_t roomInRow)
{
    if (Whole && roomInRow >= (n + kRunGroup - 1) / kRunGroup * kRunGroup) {
        std::uint32_t group[kRunGroup];
        std::fill_n(group, kRunGroup, colour);
        for (std::int64_t k = 0; k < n; k += kRunGroup)
            std::memcpy(dst + k, group, sizeof group);
        return;
    }
    std::fill_n(dst, n, colour);
}

template <bool Whole>
inline void copyLiterals(std::uint32_t *dst, const std::uint8_t *src, std::int64_t n,
                         const std::uint32_t *palette, std::int64_t roomInRow, std::int64_t dataLeft)
{
    const std::int64_t whole = (n + kLiteralGroup - 1) / kLiteralGroup * kLiteralGroup;
    if (Whole && roomInRow >= whole && dataLeft >= whole) {
        for (std::int64_t k = 0; k < n; k += kLiteralGroup) {
            dst[k] = palette[src[k]];
            dst[k + 1] = palette[src[k + 1]];
            dst[k + 2] = palette[src[k + 2]];
            dst[k + 3] = palette[src[k + 3]];
        }
        return;
    }
    for (std::int64_t k = 0; k < n; ++k)
        dst[k] = palette[src[k]];
}

// One walk over a frame's codes, a pair of bytes at a time, each kind of code a step of its
// own. `Write` paints the pixels into `out` (else it only checks), `Whole` lets runs and
// literal blocks paint whole groups (see above).
template <bool Write, bool Whole>
class RleWalk {
public:
    RleWalk(std::span<const std::uint8_t> data, int width, int height, const std::uint32_t *palette,
            std::uint32_t *out)
        : m_p(data.data()), m_size(data.size()), m_w(width), m_h(height), m_palette(palette), m_out(out),
          m_left(height > 0 ? width : 0)
    {
        place(0);
    }

    RleOutcome run()
    {
        while (m_i + 1 < m_size) {
            const std::uint8_t a = m_p[m_i];
            const std::uint8_t b = m_p[m_i + 1];
            m_i += 2;
            if (a != 0) {
                if (!runOf(a, b))
                    return m_r;
                continue;
            }
            switch (b) {
            case 0:
                if (!endOfLine())
                    return m_r;
                break;
            case 1:
                return m_r;
            case 2:
                if (!skip())
                    return m_r;
                break;
            default:
                if (!literals(b))
                    return m_r;
                break;
            }
        }
        if (m_i < m_size)
            m_r.error = "RLE code cut short by the end of the data";
        return m_r;
    }

private:
    // Each step returns false once it has found the data damaged.
    bool fail(const char *why)
    {
        m_r.error = why;
        return false;
    }

    // The cursor at column x of row m_y.
    void place(std::int64_t x)
    {
        if constexpr (Write)
            m_dst = m_out + (m_h - 1 - m_y) * m_w + x;
    }

    // n pixels of one colour.
    bool runOf(std::uint8_t n, std::uint8_t colour)
    {
        if (n > m_left)
            return fail("RLE run leaves the frame");
        if constexpr (Write) {
            fillRun<Whole>(m_dst, n, m_palette[colour], m_left);
            m_dst += n;
        }
        m_left -= n;
        m_r.written += n;
        return true;
    }

    bool endOfLine()
    {
        if (m_y >= m_h)
            return fail("RLE end of line past the last row");
        ++m_y;
        m_left = m_y < m_h ? m_w : 0;
        if (m_y < m_h)
            place(0);
        return true;
    }

    // Right dx and up dy rows, the two bytes after the code.
    bool skip()
    {
        if (m_i + 2 > m_size)
            return fail("RLE skip cut short by the end of the data");
        const std::int64_t nx = (m_y < m_h ? m_w - m_left : 0) + m_p[m_i];
        const std::int64_t ny = m_y + m_p[m_i + 1];
        m_i += 2;
        if (ny >= m_h || nx > m_w)
            return fail("RLE skip leaves the frame");
        m_y = ny;
        m_left = m_w - nx;
        place(nx);
        return true;
    }

    // n pixels given one by one, padded to an even count of bytes.
    bool literals(std::size_t n)
    {
        if (m_i + n > m_size)
            return fail("RLE literal block runs past the data");
        if (std::int64_t(n) > m_left)
            return fail("RLE literal block leaves the frame");
        if constexpr (Write) {
            copyLiterals<Whole>(m_dst, m_p + m_i, std::int64_t(n), m_palette, m_left,
                                std::int64_t(m_size - m_i));
            m_dst += n;
        }
        m_left -= std::int64_t(n);
        m_r.written += n;
        // The pad byte may be missing at the very end of the data.
        m_i += n + (n & 1);
        return true;
    }

    const std::uint8_t *m_p;
    std::size_t m_size;
    std::size_t m_i = 0;
    std::int64_t m_w;
    std::int64_t m_h;
    const std::uint32_t *m_palette;
    std::uint32_t *m_out;
    // The cursor: row m_y (0 is the bottom row), m_left pixels left in it. m_y may reach the
    // height only after an end of line on the last row; there nothing is left.
    std::int64_t m_y = 0;
    std::int64_t m_left;
    std::uint32_t *m_dst = nullptr;
    RleOutcome m_r;
};

int runAt(const std::uint8_t *px, int i, int n)
{
    int run = 1;
    while (i + run < n && run < 255 && px[i + run] == px[i])
        ++run;
    return run;
}

// Runs and literal blocks for `n` pixels in a row; the caller has placed the cursor. Every
// code costs a decoder a branch or two, so short runs go into literal blocks: a few bytes more
// on disk for far fewer codes.
void encodeSpan(std::vector<std::uint8_t> &out, const std::uint8_t *px, int n)
{
    constexpr int shortestRun = 12;
    int i = 0;
    while (i < n) {
        const int run = runAt(px, i, n);
        if (run >= shortestRun) {
            out.push_back(std::uint8_t(run));
            out.push_back(px[i]);
            i += run;
            continue;
        }
        int j = i;
        while (j < n) {
            const int r = runAt(px, j, n);
            if (r >= shortestRun || j - i + r > 255)
                break;
            j += r;
        }
        const int len = j - i;
        if (len >= 3) {
            out.push_back(0);
            out.push_back(std::uint8_t(len));
            out.insert(out.end(), px + i, px + j);
            if (len & 1)
                out.push_back(0);
        } else {
            for (int k = i; k < j;) {
                const int r = std::min(runAt(px, k, j), j - k);
                out.push_back(std::uint8_t(r));
                out.push_back(px[k]);
                k += r;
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
                      std::uint32_t *out, bool paintsEveryPixel)
{
    return paintsEveryPixel ? RleWalk<true, true>(data, width, height, palette, out).run()
                            : RleWalk<true, false>(data, width, height, palette, out).run();
}

RleOutcome checkRle8(std::span<const std::uint8_t> data, int width, int height)
{
    return RleWalk<false, false>(data, width, height, nullptr, nullptr).run();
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
