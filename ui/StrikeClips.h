#pragma once

#include "game/Clips.h"

#include <QString>

#include <array>

class TAnimate;

// Where a clip file is for a program in programDir: avi/ beside it, then the installed data
// folder (../share/tulvobash/avi/ from it, or wherever the build installs the clips:
// ../share/games/tulvobash/avi/ in the Debian package). Returns the first existing path, or
// the path beside the program when neither exists (the player then shows blank).
QString findClip(const QString &programDir, const QString &fileName);
// The same for this program.
QString findClip(const QString &fileName);

// ShowClip and StartClip over the five players of tulvo::ClipTable, one a weapon, stacked on one
// spot of the game window; k runs 1 … 5, anything else is ignored.
class StrikeClips final {
public:
    explicit StrikeClips(const std::array<TAnimate *, 5> &players) : m_players(players) {}

    // Shows player k, then hides the four others.
    void ShowClip(int k);
    // Starts player k; throws std::runtime_error("Cannot open AVI") when its clip cannot be opened.
    void StartClip(int k);

    TAnimate *player(int k) const;

private:
    std::array<TAnimate *, 5> m_players{};
};
