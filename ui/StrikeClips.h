#pragma once

#include "game/Weapons.h"

#include <array>
#include <filesystem>
#include <string_view>

class TAnimate;

// Where a clip file is for a program in programDir: avi/ beside it, then the installed data
// folder (../share/tulvobash/avi/ from it, or wherever the build installs the clips:
// ../share/games/tulvobash/avi/ in the Debian package). Returns the first existing path, or
// the path beside the program when neither exists (the player then shows blank). Paths keep
// the file system's own bytes: a folder whose name is not in the locale's encoding is found as
// it is.
std::filesystem::path findClip(const std::filesystem::path &programDir, std::string_view fileName);
// The same for this program, from the bytes of its own path.
std::filesystem::path findClip(std::string_view fileName);

// ShowClip and StartClip over the clip players, one a weapon of tulvo::WeaponTable in its order,
// stacked on one spot of the game window; k is a weapon's number, anything else is ignored.
class StrikeClips final {
public:
    using Players = std::array<TAnimate *, tulvo::WeaponTable.size()>;
    explicit StrikeClips(const Players &players) : m_players(players) {}

    // Shows player k, then hides the others.
    void ShowClip(int k);
    // Starts player k; throws std::runtime_error("Cannot open AVI") when its clip cannot be opened.
    void StartClip(int k);

    TAnimate *player(int k) const;

private:
    Players m_players{};
};
