#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tulvo {

// The five strike clips, one a weapon in the weapons' order: the player that shows it, the file
// it is read from (in the game's avi/ folder), the frame size the design gives the player and
// the frame count, the stop frame stored in the design. The artwork generator draws each clip
// to this size and count; opening a clip sets its player's range from the clip's own header.
// The build keeps the same names, in the same order, in cmake/Clips.cmake.
struct ClipEntry {
    const char *player;   // "Animate1" …
    const char *fileName; // the file's own name, as the game looks it up
    int width;
    int height;
    int frames;
};

inline constexpr std::array<ClipEntry, 5> ClipTable{{
    {"Animate1", "tulvo.avi", 224, 229, 9},
    {"Animate2", "molot.avi", 224, 229, 9},
    {"Animate3", "zagim.avi", 224, 229, 7},
    {"Animate4", "Shoker.avi", 223, 228, 9},
    {"Animate5", "Gun.avi", 223, 228, 9},
}};

// Every clip is also drawn at twice its size for high-density screens, in the file named with
// Qt's suffix for such pictures before the extension ("tulvo@2x.avi"): the same frames and
// timing, each pixel of the design size covered by DenseScale × DenseScale. cmake/Clips.cmake
// lists the same variant.
inline constexpr int DenseScale = 2;
inline constexpr std::string_view DenseSuffix = "@2x";

// The dense clip's file for `fileName` (a name or a path): the suffix goes before the last
// extension of the last part, or at the end when that part has none.
inline std::string denseFileName(std::string_view fileName)
{
    const std::size_t slash = fileName.find_last_of("/\\");
    const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot <= start)
        dot = fileName.size();
    std::string out(fileName.substr(0, dot));
    out += DenseSuffix;
    out += fileName.substr(dot);
    return out;
}

} // namespace tulvo
