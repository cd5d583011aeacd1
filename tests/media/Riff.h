#pragma once

#include "media/Bytes.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

// A RIFF tree for building damaged and unusual clips from the writer's output. It parses only
// files it can trust (the writer's), so it may recurse and aborts on anything odd.
namespace tulvo::media::riff {

using detail::fourcc;
using detail::readU32;

struct Chunk {
    std::uint32_t id = 0;           // 'RIFF', 'LIST' or a leaf code
    std::uint32_t type = 0;         // the form or list type
    std::vector<std::uint8_t> data; // a leaf's bytes
    std::vector<Chunk> kids;        // a list's chunks

    bool isList() const { return id == fourcc("RIFF") || id == fourcc("LIST"); }
};

inline std::uint32_t code(std::string_view s)
{
    if (s.size() != 4)
        std::abort();
    return std::uint32_t(std::uint8_t(s[0])) | std::uint32_t(std::uint8_t(s[1])) << 8 |
           std::uint32_t(std::uint8_t(s[2])) << 16 | std::uint32_t(std::uint8_t(s[3])) << 24;
}

inline Chunk leaf(std::string_view id, std::vector<std::uint8_t> data)
{
    return {code(id), 0, std::move(data), {}};
}

inline Chunk list(std::string_view type, std::vector<Chunk> kids, std::string_view id = "LIST")
{
    return {code(id), code(type), {}, std::move(kids)};
}

inline std::vector<Chunk> parseSeq(const std::uint8_t *p, std::size_t n)
{
    std::vector<Chunk> out;
    std::size_t i = 0;
    while (i + 8 <= n) {
        Chunk c;
        c.id = readU32(p + i);
        const std::size_t size = readU32(p + i + 4);
        if (i + 8 + size > n)
            std::abort();
        if (c.isList()) {
            c.type = readU32(p + i + 8);
            c.kids = parseSeq(p + i + 12, size - 4);
        } else {
            c.data.assign(p + i + 8, p + i + 8 + size);
        }
        out.push_back(std::move(c));
        i += 8 + size + (size & 1);
    }
    return out;
}

inline std::vector<Chunk> parse(std::span<const std::uint8_t> bytes)
{
    return parseSeq(bytes.data(), bytes.size());
}

inline void put(std::vector<std::uint8_t> &out, const Chunk &c)
{
    detail::putU32(out, c.id);
    const std::size_t sizeAt = out.size();
    detail::putU32(out, 0);
    if (c.isList()) {
        detail::putU32(out, c.type);
        for (const Chunk &k : c.kids)
            put(out, k);
    } else {
        out.insert(out.end(), c.data.begin(), c.data.end());
    }
    detail::setU32(out, sizeAt, std::uint32_t(out.size() - sizeAt - 4));
    if (out.size() & 1)
        out.push_back(0);
}

inline std::vector<std::uint8_t> write(const std::vector<Chunk> &top)
{
    std::vector<std::uint8_t> out;
    for (const Chunk &c : top)
        put(out, c);
    return out;
}

// The chunk reached by list types and, last, a leaf code: find(root, {"hdrl", "strl", "strf"}).
inline Chunk *find(Chunk &from, std::initializer_list<std::string_view> path)
{
    Chunk *at = &from;
    for (const std::string_view step : path) {
        Chunk *next = nullptr;
        for (Chunk &k : at->kids) {
            if ((k.isList() && k.type == code(step)) || (!k.isList() && k.id == code(step))) {
                next = &k;
                break;
            }
        }
        if (!next)
            return nullptr;
        at = next;
    }
    return at;
}

inline Chunk &get(Chunk &from, std::initializer_list<std::string_view> path)
{
    Chunk *c = find(from, path);
    if (!c)
        std::abort();
    return *c;
}

inline void set32(std::vector<std::uint8_t> &data, std::size_t at, std::uint32_t v)
{
    detail::setU32(data, at, v);
}

inline void set16(std::vector<std::uint8_t> &data, std::size_t at, std::uint16_t v)
{
    data[at] = std::uint8_t(v);
    data[at + 1] = std::uint8_t(v >> 8);
}

// Where the first occurrence of a four-character code starts in a file, to patch sizes in place.
inline std::size_t offsetOf(const std::vector<std::uint8_t> &bytes, std::string_view id, std::size_t from = 0)
{
    const std::uint32_t c = code(id);
    for (std::size_t i = from; i + 4 <= bytes.size(); ++i)
        if (readU32(bytes.data() + i) == c)
            return i;
    std::abort();
}

// Rewrites an uncompressed 8-bit clip as 24- or 32-bit, bottom-up or top-down: same pixels.
inline std::vector<std::uint8_t> truecolour(std::span<const std::uint8_t> clip8, int bits, bool topDown)
{
    std::vector<Chunk> top = parse(clip8);
    Chunk &riffChunk = top.at(0);
    std::vector<std::uint8_t> &bi = get(riffChunk, {"hdrl", "strl", "strf"}).data;
    const int w = int(readU32(bi.data() + 4));
    const int h = int(readU32(bi.data() + 8));
    std::vector<std::uint32_t> pal;
    for (std::size_t i = 40; i + 4 <= bi.size(); i += 4)
        pal.push_back(readU32(bi.data() + i));
    const std::size_t stride8 = (std::size_t(w) + 3) & ~std::size_t(3);
    const std::size_t bpp = std::size_t(bits / 8);
    const std::size_t stride = (std::size_t(w) * bpp + 3) & ~std::size_t(3);
    for (Chunk &f : get(riffChunk, {"movi"}).kids) {
        std::vector<std::uint8_t> out(stride * std::size_t(h), 0);
        for (int y = 0; y < h; ++y) {
            // Source rows are bottom-up; a top-down frame stores them in reverse.
            const int dy = topDown ? h - 1 - y : y;
            for (int x = 0; x < w; ++x) {
                const std::uint32_t rgb = pal[f.data[std::size_t(y) * stride8 + std::size_t(x)]];
                std::uint8_t *px = out.data() + std::size_t(dy) * stride + std::size_t(x) * bpp;
                px[0] = std::uint8_t(rgb);
                px[1] = std::uint8_t(rgb >> 8);
                px[2] = std::uint8_t(rgb >> 16);
                if (bpp == 4)
                    px[3] = 0x5A; // the reader must ignore the fourth byte
            }
        }
        f.data = std::move(out);
    }
    bi.resize(40);
    set32(bi, 8, std::uint32_t(topDown ? -h : h));
    set16(bi, 14, std::uint16_t(bits));
    set32(bi, 20, std::uint32_t(stride * std::size_t(h)));
    set32(bi, 32, 0);
    // The index's sizes follow the frames.
    Chunk *idx = find(riffChunk, {"idx1"});
    if (idx) {
        std::uint32_t offset = 4;
        for (std::size_t e = 0; e * 16 < idx->data.size(); ++e) {
            set32(idx->data, e * 16 + 8, offset);
            set32(idx->data, e * 16 + 12, std::uint32_t(stride * std::size_t(h)));
            offset += std::uint32_t(8 + stride * std::size_t(h) + ((stride * std::size_t(h)) & 1));
        }
    }
    return write(top);
}

} // namespace tulvo::media::riff
