#pragma once

#include <QSize>
#include <QString>

#include <array>

class TAnimate;

// The five strike clips, one player a weapon, stacked on one spot of the game window.
struct ClipEntry {
    const char *player;   // "Animate1" …
    const char *fileName; // the file's own name, looked up by findClip
    QSize designSize;
    int storedStopFrame;
};

extern const std::array<ClipEntry, 5> ClipTable;

// Where a clip file is: avi/ beside the executable, then the installed data folder
// (../share/tulvobash/avi/ from the executable, or where the build installs the clips:
// ../share/games/tulvobash/avi/ in the Debian package). Returns the first existing path, or the
// path beside the executable when neither exists (the player then shows blank).
QString findClip(const QString &fileName);

// ShowClip and StartClip over the five players; k runs 1 … 5, anything else is ignored.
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
