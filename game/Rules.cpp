#include "game/Rules.h"

#include <algorithm>

namespace tulvo {

const DifficultyLevel *Game::findLevel(tulvo::Difficulty code)
{
    const auto it = std::find_if(DifficultyTable.begin(), DifficultyTable.end(),
                                 [code](const DifficultyLevel &level) { return level.code == code; });
    return it == DifficultyTable.end() ? nullptr : &*it;
}

const Weapon *Game::findWeapon(int weapon)
{
    const auto it = std::find_if(WeaponTable.begin(), WeaponTable.end(),
                                 [weapon](const Weapon &w) { return w.weapon == weapon; });
    return it == WeaponTable.end() ? nullptr : &*it;
}

void Game::setHealth(int health)
{
    m_health = std::clamp(health, minHealth, maxHealth);
}

// Health is left as it is: a new game starts from whatever the gauge holds, 100 at start-up.
void Game::StartGame()
{
    // A code outside the table leaves the time as it was.
    if (const DifficultyLevel *level = findLevel(m_difficulty))
        m_timeLeft = level->timeLimit;
    m_gameState = gsRunning;
}

// Strikes land in every state: after an end the gauge simply stays at 0.
// An unknown weapon is ignored rather than fatal: it can only come from a caller's slip,
// and the game must go on with its values intact.
void Game::Strike(int weapon)
{
    if (const Weapon *w = findWeapon(weapon))
        setHealth(m_health - w->damage);
}

// Three steps, each seeing what the ones before it wrote. Both ends write state and
// time before the caller opens its box, so ticks that arrive while it is open do nothing.
TickResult Game::Tick()
{
    TickResult result;

    if (m_gameState == gsRunning) {
        --m_timeLeft;
        result.countdownChanged = true;
        result.countdown = m_timeLeft;
    }

    // Runs while paused too: a paused game can still be won.
    if (m_health < 1 && m_timeLeft > 0) {
        m_gameState = gsWon;
        m_timeLeft = timeLeftWon;
        result.outcome = TickOutcome::Won;
    }

    if (m_timeLeft == 0) {
        m_gameState = gsLost;
        m_timeLeft = timeLeftLost;
        result.outcome = TickOutcome::Lost;
    }

    return result;
}

// Pause and continue set their code whatever the state, the end states included.
void Game::PauseGame()
{
    m_gameState = gsPaused;
}

void Game::ResumeGame()
{
    m_gameState = gsRunning;
}

// The state is left alone: a level chosen after an end refills time and health
// but does not restart the countdown.
// An unknown code is ignored rather than fatal, for the same reason as an unknown weapon.
void Game::ChooseDifficulty(tulvo::Difficulty code)
{
    const DifficultyLevel *level = findLevel(code);
    if (!level)
        return;
    m_difficulty = code;
    m_timeLeft = level->timeLimit;
    setHealth(maxHealth);
}

} // namespace tulvo
