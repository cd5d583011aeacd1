#pragma once

#include "game/Rules.h"

#include <array>
#include <cstddef>

namespace tulvo {

// Which of the game window's controls take input: the pause and continue items, the three
// level items and the five weapon buttons (the colour button and the other items always do).
// Updated by the same operations as the rules; the window shows it and decides nothing itself.
class Controls final {
public:
    // Before anything is called: the window as designed, every control enabled.
    void StartGame();
    void PauseGame();
    void ResumeGame();
    // The chosen level's item is greyed, the other two enabled; an unknown code changes nothing,
    // so the greyed item always names the level in force.
    void ChooseDifficulty(tulvo::Difficulty code);
    // An end changes no control: the weapons stay enabled and keep lowering the gauge.
    void Tick(TickOutcome) {}

    bool pauseEnabled() const { return m_pause; }
    bool continueEnabled() const { return m_continue; }
    bool weaponsEnabled() const { return m_weapons; }
    bool levelEnabled(tulvo::Difficulty code) const;

    friend bool operator==(const Controls &, const Controls &) = default;

private:
    bool m_pause = true;
    bool m_continue = true;
    bool m_weapons = true;
    std::array<bool, DifficultyTable.size()> m_levels{true, true, true}; // in the table's order
};

} // namespace tulvo
