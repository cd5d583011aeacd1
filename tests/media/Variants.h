/*
 * Makes one test clip of four 13 x 7 frames and reshapes the writer's bytes into the layouts the
 * reader has to take. The bytes go through riff::parse() into a tree of chunks, the tree is
 * edited, and riff::write() turns it back into bytes; a few variants patch the bytes directly
 * instead. An edit that moves or resizes frames makes the old idx1 wrong, so such variants have it
 * rebuilt or removed.
 */
#pragma once

#include "media/ClipWriter.h"
#include "tests/common/Fixtures.h"
#include "tests/media/Riff.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

// One small clip written in every shape the reader must take. Each variant holds the same
// frames as `base()`, so a test can check every one of them pixel for pixel.
namespace tulvo::media::variants {

constexpr int width = 13; // odd: rows carry padding
constexpr int height = 7;
constexpr int frameCount = 4;

inline ClipSpec spec(WriteCompression c)
{
    return fixtures::spec(width, height, c);
}

inline const std::vector<IndexedFrame> &frames()
{
    static const std::vector<IndexedFrame> f = fixtures::frames(width, height, frameCount);
    return f;
}

// Aborts if the writer refuses, so callers can take the result as a whole file. The move is needed
// because returning a member of a local would copy it.
inline std::vector<std::uint8_t> base(WriteCompression c = WriteCompression::Rle8)
{
    WriteResult r = writeClip(spec(c), frames());
    if (!r)
        std::abort();
    return std::move(r.bytes);
}

inline std::vector<riff::Chunk> tree(WriteCompression c = WriteCompression::Rle8)
{
    return riff::parse(base(c));
}

// The frame chunks of movi, in order, looking through 'rec ' lists.
inline void collectFrames(riff::Chunk &list, std::vector<riff::Chunk *> &out)
{
    // The pointers lead into the kids vectors: changing a frame's data through them is fine, but
    // adding or removing chunks can leave them dangling.
    for (riff::Chunk &k : list.kids) {
        if (k.isList())
            collectFrames(k, out);
        else if (k.id == riff::code("00dc") || k.id == riff::code("00db"))
            out.push_back(&k);
    }
}

// Writes idx1 afresh for the frames now in movi (offsets from the 'movi' code, or from the
// file's start when `absolute`), keeping the frames' key flags from the old index.
inline std::vector<std::uint8_t> withIndex(std::vector<riff::Chunk> top, bool absolute = false)
{
    riff::Chunk &avi = top.at(0);
    riff::Chunk *old = riff::find(avi, {"idx1"});
    // Flags go by position: the nth frame met in movi takes the nth old entry's flags, so edits
    // must keep the frames in order. Frames past the old entries get 0x10, the key frame flag.
    std::vector<std::uint32_t> flags;
    if (old)
        for (std::size_t e = 0; e * 16 + 16 <= old->data.size(); ++e)
            flags.push_back(riff::readU32(old->data.data() + e * 16 + 4));
    std::vector<riff::Chunk> kept;
    for (riff::Chunk &k : avi.kids)
        if (k.isList() || k.id != riff::code("idx1"))
            kept.push_back(std::move(k));
    avi.kids = std::move(kept);
    std::vector<std::uint8_t> bytes = riff::write(top);

    // Finds the first match anywhere in the file, so nothing before the list may contain these
    // four bytes. The list's size field sits just before the code and counts from it.
    const std::size_t movi = riff::offsetOf(bytes, "movi");
    std::vector<std::uint8_t> idx;
    std::size_t at = movi + 4;
    std::size_t frame = 0;
    const std::size_t moviEnd = movi + riff::readU32(bytes.data() + movi - 4);
    while (at + 8 <= moviEnd) {
        const std::uint32_t id = riff::readU32(bytes.data() + at);
        const std::uint32_t size = riff::readU32(bytes.data() + at + 4);
        // Only a list's 12-byte header is stepped over, so its chunks come next in the same flat
        // walk; that is how frames inside 'rec ' lists are found without recursion.
        if (id == riff::code("LIST")) {
            at += 12;
            continue;
        }
        if (id == riff::code("00dc") || id == riff::code("00db")) {
            detail::putU32(idx, id);
            detail::putU32(idx, frame < flags.size() ? flags[frame] : 0x10);
            // With uncompressed 8-bit frames and no JUNK, the first relative offset is 4 and the
            // next 4 + 8 + 112 = 124.
            detail::putU32(idx, std::uint32_t(absolute ? at : at - movi));
            detail::putU32(idx, size);
            ++frame;
        }
        at += 8 + size + (size & 1);
    }
    top = riff::parse(bytes);
    // The index goes last, behind every frame, so adding it shifts none of the offsets just
    // computed.
    top.at(0).kids.push_back(riff::leaf("idx1", idx));
    return riff::write(top);
}

inline riff::Chunk junk(std::size_t n)
{
    return riff::leaf("JUNK", std::vector<std::uint8_t>(n, 0xA5));
}

// Names matter: acceptedShapes_data() in tst_clip.cpp expects 24 or 32 bits from a name that
// starts so, and 8 from any other.
inline std::vector<std::pair<std::string, std::vector<std::uint8_t>>> accepted()
{
    using riff::Chunk;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> out;
    out.emplace_back("rle8", base());
    out.emplace_back("uncompressed 8-bit", base(WriteCompression::Uncompressed8));
    {
        auto t = tree(WriteCompression::Uncompressed8);
        riff::set32(riff::get(t[0], {"hdrl", "strl", "strf"}).data, 8, std::uint32_t(-height));
        for (Chunk &f : riff::get(t[0], {"movi"}).kids) { // reverse the rows: top-down
            // 13 rounds up to a stride of 16, padding included, so row 0 moves to byte 6 * 16 = 96
            // and row 6 to byte 0.
            const std::size_t stride = (width + 3) & ~3;
            std::vector<std::uint8_t> rows(f.data.size());
            for (int y = 0; y < height; ++y)
                std::copy_n(f.data.begin() + std::ptrdiff_t(std::size_t(y) * stride), stride,
                            rows.begin() + std::ptrdiff_t(std::size_t(height - 1 - y) * stride));
            f.data = std::move(rows);
        }
        out.emplace_back("uncompressed 8-bit top-down", riff::write(t));
    }
    const auto raw = base(WriteCompression::Uncompressed8);
    out.emplace_back("24-bit", riff::truecolour(raw, 24, false));
    out.emplace_back("24-bit top-down", riff::truecolour(raw, 24, true));
    out.emplace_back("32-bit", riff::truecolour(raw, 32, false));
    out.emplace_back("32-bit top-down", riff::truecolour(raw, 32, true));
    {
        auto t = tree();
        // Counts on idx1 being the last chunk of the form.
        t[0].kids.pop_back();
        out.emplace_back("no idx1", riff::write(t));
    }
    {
        auto bytes = base();
        const std::size_t idx = riff::offsetOf(bytes, "idx1");
        // From the code, 8 bytes skip the chunk header, 16 the first entry, and 8 more reach the
        // second entry's offset field.
        riff::set32(bytes, idx + 8 + 16 + 8, 0x7FFFFFF0); // the second entry points nowhere
        out.emplace_back("broken idx1", bytes);
    }
    {
        auto bytes = base();
        const std::size_t idx = riff::offsetOf(bytes, "idx1");
        riff::set32(bytes, idx + 8 + 8,
                    riff::readU32(bytes.data() + idx + 8 + 16 + 8)); // first names the second
        out.emplace_back("idx1 with a wrong offset", bytes);
    }
    out.emplace_back("idx1 with absolute offsets", withIndex(tree(), true));
    {
        auto t = tree();
        Chunk &avi = t[0];
        avi.kids.insert(avi.kids.begin(), junk(7)); // odd size: a pad byte follows
        // Taken after the insert above, which may have reallocated the list and moved its chunks.
        Chunk &hdrl = riff::get(avi, {"hdrl"});
        hdrl.kids.insert(hdrl.kids.begin() + 1, junk(3));
        riff::get(avi, {"hdrl", "strl"}).kids.push_back(junk(1));
        riff::get(avi, {"hdrl", "strl"}).kids.push_back(riff::leaf("strn", {'c', 'l', 'i', 'p', 0}));
        Chunk &movi = riff::get(avi, {"movi"});
        movi.kids.insert(movi.kids.begin() + 2, junk(5));
        avi.kids.insert(avi.kids.begin() + 2, riff::list("INFO", {riff::leaf("ISFT", {'t', 'u', 'l', 0})}));
        out.emplace_back("JUNK and odd sizes", withIndex(t));
    }
    {
        auto t = tree();
        for (Chunk *f : [&] {
                 std::vector<Chunk *> v;
                 collectFrames(riff::get(t[0], {"movi"}), v);
                 return v;
             }())
            f->data.push_back(0x00); // odd-sized frames: the byte after end-of-bitmap is never read
        out.emplace_back("odd-sized frames", withIndex(t));
    }
    {
        auto t = tree();
        Chunk &movi = riff::get(t[0], {"movi"});
        std::vector<Chunk> recs;
        for (Chunk &f : movi.kids)
            recs.push_back(riff::list("rec ", {std::move(f)}));
        movi.kids = std::move(recs);
        out.emplace_back("frames in rec lists", withIndex(t));
        t[0].kids.pop_back();
        out.emplace_back("frames in rec lists, no idx1", riff::write(t));
    }
    {
        // An OpenDML extension form after the first: ignored, with its extra frames.
        auto t = tree();
        Chunk extra = riff::get(t[0], {"movi"});
        t.push_back(riff::list("AVIX", {std::move(extra)}, "RIFF"));
        out.emplace_back("trailing AVIX", riff::write(t));
    }
    return out;
}

} // namespace tulvo::media::variants
