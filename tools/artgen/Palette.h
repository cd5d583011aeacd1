#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

// Turning the drawn frames into the 8-bit frames a clip stores. Deterministic: the same
// frames give the same palette and indices on every run.
namespace artgen {

struct IndexedClip {
    std::vector<std::uint32_t> palette;            // 0x00RRGGBB, white first
    std::vector<std::vector<std::uint8_t>> frames; // indices, rows top-down
};

inline constexpr std::uint32_t PaletteWhite = 0xffffff;

// The colours every clip shares: white, then the colours of the resting frame, so that the
// resting frame comes out identical in all five clips.
std::vector<std::uint32_t> sharedPalette(const QImage &rest, int maxColours);

// Quantises one clip. `shared` opens its palette; frames identical to `rest` use only the
// shared colours, the others may also use colours picked for this clip.
IndexedClip quantiseClip(const std::vector<QImage> &frames, const QImage &rest,
                         const std::vector<std::uint32_t> &shared);

// The indexed frame as a picture again (previews).
QImage expandFrame(const IndexedClip &clip, int index, int width, int height);

} // namespace artgen
