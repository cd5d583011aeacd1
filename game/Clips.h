#pragma once

#include <array>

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

} // namespace tulvo
