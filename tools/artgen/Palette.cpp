/*
 * Reduces RGB pictures to palette indices and turns them back. sharedPalette picks colours from
 * the rest picture, with white first; quantiseClip keeps those entries at the front, adds colours
 * taken from the frames that differ from the rest picture, and maps each pixel to its nearest
 * entry. Both choose colours through histogram and pickColours, and expandFrame looks the indices
 * up again. Images are brought to RGB32 first, because the pixel loops read each row as an array
 * of QRgb.
 */
#include "tools/artgen/Palette.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <stdexcept>
#include <unordered_map>

namespace artgen {

namespace {

struct ColourCount {
    std::uint32_t rgb = 0;
    std::uint64_t count = 0;
};

// Channel 0 is red, 1 green and 2 blue: the shifts are 16, 8 and 0.
int channel(std::uint32_t rgb, int c)
{
    return static_cast<int>((rgb >> (16 - 8 * c)) & 0xff);
}

// The eye is most sensitive to green and least to blue.
constexpr std::array<int, 3> Weight{3, 4, 2};

// Squared and weighted, with no square root, since only the order of distances matters. Black to
// white gives 9 * 255 * 255 = 585225.
std::uint64_t distance(std::uint32_t a, std::uint32_t b)
{
    std::uint64_t sum = 0;
    for (int c = 0; c < 3; ++c) {
        const int d = channel(a, c) - channel(b, c);
        sum += static_cast<std::uint64_t>(Weight[c] * d * d);
    }
    return sum;
}

std::vector<ColourCount> histogram(const std::vector<const QImage *> &images,
                                   const std::set<std::uint32_t> &skip)
{
    std::map<std::uint32_t, std::uint64_t> counts;
    for (const QImage *image : images) {
        for (int y = 0; y < image->height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(image->constScanLine(y));
            for (int x = 0; x < image->width(); ++x) {
                // The top byte is dropped so that pixels match the palette's plain 24-bit values.
                const std::uint32_t rgb = row[x] & 0xffffffu;
                if (!skip.contains(rgb))
                    ++counts[rgb];
            }
        }
    }
    std::vector<ColourCount> out;
    out.reserve(counts.size());
    for (const auto &[rgb, count] : counts)
        out.push_back({rgb, count});
    return out; // ordered by colour: the same order on every run
}

std::uint32_t meanColour(const std::vector<ColourCount> &box)
{
    std::array<std::uint64_t, 3> sum{};
    std::uint64_t total = 0;
    for (const ColourCount &e : box) {
        for (int c = 0; c < 3; ++c)
            sum[c] += static_cast<std::uint64_t>(channel(e.rgb, c)) * e.count;
        total += e.count;
    }
    std::uint32_t rgb = 0;
    // Adding half the total rounds to the nearest value: a sum of 7 over 2 pixels gives (7 + 1) /
    // 2 = 4. An empty box would divide by zero, so callers must pass at least one counted pixel.
    for (int c = 0; c < 3; ++c)
        rgb = (rgb << 8) | static_cast<std::uint32_t>((sum[c] + total / 2) / total);
    return rgb;
}

struct Box {
    std::vector<ColourCount> entries;
    std::uint64_t total = 0;
    int axis = 0;
    int range = 0; // weighted extent along `axis`

    void measure()
    {
        total = 0;
        // Starting below zero lets red set the axis even when its extent is 0; on a tie the
        // earlier channel stays.
        range = -1;
        for (const ColourCount &e : entries)
            total += e.count;
        for (int c = 0; c < 3; ++c) {
            int lo = 255;
            int hi = 0;
            for (const ColourCount &e : entries) {
                lo = std::min(lo, channel(e.rgb, c));
                hi = std::max(hi, channel(e.rgb, c));
            }
            if ((hi - lo) * Weight[c] > range) {
                range = (hi - lo) * Weight[c];
                axis = c;
            }
        }
    }

    // Larger boxes with more pixels in them are split first.
    std::uint64_t score() const
    {
        // A single colour cannot be split, and the score of 0 tells pickColours so.
        if (entries.size() < 2)
            return 0;
        return static_cast<std::uint64_t>(range) * static_cast<std::uint64_t>(range) * total;
    }
};

// Median cut: the colours that cover a fair share of the picture are kept exactly (the flat
// fills of the drawing), the rest is cut into boxes whose means fill the remaining budget.
std::vector<std::uint32_t> pickColours(std::vector<ColourCount> colours, int budget)
{
    std::vector<std::uint32_t> picked;
    if (budget <= 0 || colours.empty())
        return picked;
    if (static_cast<int>(colours.size()) <= budget) {
        for (const ColourCount &e : colours)
            picked.push_back(e.rgb);
        return picked;
    }

    std::uint64_t total = 0;
    for (const ColourCount &e : colours)
        total += e.count;
    std::vector<ColourCount> byCount = colours;
    std::stable_sort(byCount.begin(), byCount.end(),
                     [](const ColourCount &a, const ColourCount &b) { return a.count > b.count; });
    const int maxExact = budget / 3;
    std::set<std::uint32_t> exact;
    // Counts fall along this list, so the first colour below 1/400 of the pixels ends the search.
    // With 40000 pixels a colour needs 100 to be kept exactly. The cap of a third of the budget
    // leaves room for the boxes.
    for (const ColourCount &e : byCount) {
        if (static_cast<int>(exact.size()) >= maxExact || e.count * 400 < total)
            break;
        exact.insert(e.rgb);
        picked.push_back(e.rgb);
    }

    std::vector<Box> boxes(1);
    for (const ColourCount &e : colours) {
        if (!exact.contains(e.rgb))
            boxes[0].entries.push_back(e);
    }
    if (boxes[0].entries.empty())
        return picked;
    boxes[0].measure();
    // Each box yields one colour, so this is the number of boxes allowed: a budget of 255 with 85
    // exact colours leaves 170.
    const int cuts = budget - static_cast<int>(picked.size());
    while (static_cast<int>(boxes.size()) < cuts) {
        auto widest = std::max_element(boxes.begin(), boxes.end(),
                                       [](const Box &a, const Box &b) { return a.score() < b.score(); });
        // The best score is 0 only when no box can be split, so fewer colours than the budget may
        // come back.
        if (widest->score() == 0)
            break;
        const int axis = widest->axis;
        std::vector<ColourCount> entries = std::move(widest->entries);
        std::stable_sort(entries.begin(), entries.end(), [axis](const ColourCount &a, const ColourCount &b) {
            return channel(a.rgb, axis) < channel(b.rgb, axis);
        });
        std::uint64_t half = 0;
        for (const ColourCount &e : entries)
            half += e.count;
        half /= 2;
        std::size_t cut = 0;
        std::uint64_t running = 0;
        while (cut + 1 < entries.size() && running + entries[cut].count <= half)
            running += entries[cut++].count;
        // Both halves must hold an entry. With counts 5, 1, 1, 1 the half is 4, the first entry
        // already exceeds it and cut stays 0; the clamp raises it to 1.
        cut = std::clamp<std::size_t>(cut, 1, entries.size() - 1);
        Box upper;
        upper.entries.assign(entries.begin() + static_cast<std::ptrdiff_t>(cut), entries.end());
        entries.resize(cut);
        widest->entries = std::move(entries);
        widest->measure();
        upper.measure();
        // This may reallocate the vector and invalidate `widest`, so it comes after the last use
        // of that iterator.
        boxes.push_back(std::move(upper));
    }
    for (const Box &box : boxes)
        picked.push_back(meanColour(box.entries));
    return picked;
}

// Finds the nearest entry among the first `usable` ones by linear search, remembering the answer
// for each colour. On equal distances the lower index wins. The index is stored in a byte, so
// `usable` must not exceed 256.
class Mapper final {
public:
    Mapper(const std::vector<std::uint32_t> &palette, std::size_t usable)
        : m_palette(palette), m_usable(usable)
    {
    }

    std::uint8_t indexOf(std::uint32_t rgb)
    {
        const auto found = m_cache.find(rgb);
        if (found != m_cache.end())
            return found->second;
        std::size_t best = 0;
        std::uint64_t bestDistance = UINT64_MAX;
        for (std::size_t i = 0; i < m_usable; ++i) {
            const std::uint64_t d = distance(rgb, m_palette[i]);
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        const auto index = static_cast<std::uint8_t>(best);
        m_cache.emplace(rgb, index);
        return index;
    }

    std::vector<std::uint8_t> map(const QImage &image)
    {
        std::vector<std::uint8_t> out;
        out.reserve(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()));
        for (int y = 0; y < image.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                out.push_back(indexOf(row[x] & 0xffffffu));
        }
        return out;
    }

private:
    // Held by reference: the palette must outlive the mapper and stay unchanged, or cached indices
    // would go stale.
    const std::vector<std::uint32_t> &m_palette;
    std::size_t m_usable = 0;
    std::unordered_map<std::uint32_t, std::uint8_t> m_cache;
};

QImage asRgb32(const QImage &image)
{
    return image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

std::vector<std::uint32_t> sharedPalette(const QImage &rest, int maxColours)
{
    const QImage image = asRgb32(rest);
    std::vector<std::uint32_t> palette{PaletteWhite};
    // White is skipped in the count because it already holds entry 0, which is also why the budget
    // is one less.
    const std::vector<std::uint32_t> picked =
        pickColours(histogram({&image}, {PaletteWhite}), maxColours - 1);
    palette.insert(palette.end(), picked.begin(), picked.end());
    return palette;
}

IndexedClip quantiseClip(const std::vector<QImage> &frames, const QImage &rest,
                         const std::vector<std::uint32_t> &shared)
{
    if (shared.empty() || shared.size() > 256 || shared.front() != PaletteWhite)
        throw std::invalid_argument("the shared palette must start with white and fit 256 entries");
    const QImage restImage = asRgb32(rest);
    std::vector<QImage> images;
    std::vector<const QImage *> moving;
    for (const QImage &frame : frames) {
        images.push_back(asRgb32(frame));
    }
    // A separate loop, because `moving` points into `images`, and growing that vector could move
    // its elements.
    for (const QImage &image : images) {
        if (image != restImage)
            moving.push_back(&image);
    }

    IndexedClip clip;
    clip.palette = shared;
    const std::set<std::uint32_t> known(shared.begin(), shared.end());
    const std::vector<std::uint32_t> extra =
        pickColours(histogram(moving, known), 256 - static_cast<int>(shared.size()));
    clip.palette.insert(clip.palette.end(), extra.begin(), extra.end());

    // Frames equal to the rest picture use the shared entries alone, so they get the same indices
    // in every clip built from the same rest picture and shared palette. Other frames may use the
    // added colours too.
    Mapper restMapper(clip.palette, shared.size());
    Mapper fullMapper(clip.palette, clip.palette.size());
    for (const QImage &image : images)
        clip.frames.push_back(image == restImage ? restMapper.map(image) : fullMapper.map(image));
    return clip;
}

QImage expandFrame(const IndexedClip &clip, int index, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // at() throws for an index outside the clip. Width and height must be those of the quantised
    // frames, as the indices are stored row by row without their size.
    const std::vector<std::uint8_t> &frame = clip.frames.at(static_cast<std::size_t>(index));
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = 0xff000000u | clip.palette[frame[static_cast<std::size_t>(y * width + x)]];
    }
    return image;
}

} // namespace artgen
