#pragma once

#include "game/Rules.h"

#include <array>

namespace tulvo {

// Which of the game window's controls take input: the pause and continue items, the three
// level items and the weapon buttons (the colour button and the other items always do).
// Everything follows from the game and from whether the menu has paused it; the game's own
// state cannot say that, since an end overwrites a pause and changes no control.
class EnabledControls final {
public:
    // The controls for `game`, with the menu's pause on or off.
    static EnabledControls of(const Game &game, bool pausedByMenu);

    bool pauseEnabled() const { return !m_paused; }
    bool continueEnabled() const { return m_paused; }
    bool weaponsEnabled() const { return !m_paused; }
    // The level in force is greyed, the other two enabled.
    bool levelEnabled(tulvo::Difficulty code) const { return code != m_level; }

    friend bool operator==(const EnabledControls &, const EnabledControls &) = default;

private:
    EnabledControls(bool paused, tulvo::Difficulty level) : m_paused(paused), m_level(level) {}

    bool m_paused = false;
    tulvo::Difficulty m_level = dlNovice;
};

} // namespace tulvo
