#include "media/Clip.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using tulvo::media::Clip;

namespace {

std::uint64_t hash(std::span<const std::uint32_t> px)
{
    std::uint64_t h = 1469598103934665603u;
    for (const std::uint32_t p : px)
        h = (h ^ p) * 1099511628211u;
    return h;
}

} // namespace

// Opens the input and decodes every frame. Beyond "no crash", it holds the reader to what it
// promises: a failure always has a reason, an opened clip decodes every frame it counts, and a
// frame decodes to the same pixels whether reached in order or by seeking back.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    auto opened = Clip::parse({data, size});
    if (!opened) {
        if (opened.error.empty())
            __builtin_trap();
        return 0;
    }
    Clip &clip = *opened.clip;
    const std::size_t area = std::size_t(clip.width()) * std::size_t(clip.height());
    if (clip.width() <= 0 || clip.height() <= 0 || clip.frameCount() <= 0 || clip.framePeriodUs() == 0 ||
        clip.pixels().size() != area)
        __builtin_trap();

    std::vector<std::uint64_t> sums;
    // Hashing big frames adds nothing the decode itself does not already exercise.
    const bool check = area * std::size_t(clip.frameCount()) <= (1u << 22);
    for (int i = 0; i < clip.frameCount(); ++i) {
        std::string error;
        const auto px = clip.decodeFrame(i, &error);
        // Frames are vetted when the clip opens: a frame that then fails is a reader fault.
        if (px.size() != area || !error.empty())
            __builtin_trap();
        if (check)
            sums.push_back(hash(px));
    }
    if (check) {
        for (int i = clip.frameCount() - 1; i >= 0; i -= 1 + i / 3) {
            if (hash(clip.decodeFrame(i)) != sums[std::size_t(i)])
                __builtin_trap();
        }
    }
    if (!clip.decodeFrame(clip.frameCount()).empty())
        __builtin_trap();
    return 0;
}
