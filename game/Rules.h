#pragma once

#include "game/Weapons.h"

#include <array>
#include <cstdint>
#include <string_view>

// The rules of one game of Tulvobash II: countdown, health, difficulty and state.
// Plain values, no windows: the caller shows whatever a rule asks to be shown.
namespace tulvo {

// Difficulty codes. Typed, so that a bare number cannot stand for a level.
enum class Difficulty : std::int32_t { dlNovice = 0, dlAmateur = 1, dlBrawler = 2 };
using enum Difficulty;

// State codes. There is no code 3: a loss is 4.
enum class GameState : std::int32_t { gsRunning = 0, gsPaused = 1, gsWon = 2, gsLost = 4 };
using enum GameState;

// What TimeLeft holds once a game has ended.
inline constexpr std::int32_t timeLeftWon = -1;
inline constexpr std::int32_t timeLeftLost = -2;

inline constexpr int minHealth = 0;
inline constexpr int maxHealth = 100;

struct DifficultyLevel {
    Difficulty code;
    std::string_view caption;
    std::int32_t timeLimit;
};

inline constexpr std::array<DifficultyLevel, 3> DifficultyTable{{
    {dlNovice, "Новичок", 20},
    {dlAmateur, " Любитель", 15},
    {dlBrawler, " ДРАЧУН", 10},
}};

enum class TickOutcome { Nothing, Won, Lost };

// The text that announces an outcome; empty for Nothing.
constexpr std::string_view outcomeMessage(TickOutcome outcome)
{
    switch (outcome) {
    case TickOutcome::Won:
        return "Вы победили!!!";
    case TickOutcome::Lost:
        return "Вы проиграли!!!";
    case TickOutcome::Nothing:
        break;
    }
    return {};
}

// What one tick asks of the window: a new countdown number to show, and the outcome.
struct TickResult {
    bool countdownChanged = false;
    std::int32_t countdown = 0;
    TickOutcome outcome = TickOutcome::Nothing;

    friend bool operator==(const TickResult &, const TickResult &) = default;
};

class Game final {
public:
    void StartGame();
    void Strike(int weapon);
    TickResult Tick();
    void PauseGame();
    void ResumeGame();
    void ChooseDifficulty(tulvo::Difficulty code);

    // The values carry the names of their types, so the types are named in full here.
    tulvo::Difficulty Difficulty() const { return m_difficulty; }
    std::int32_t TimeLeft() const { return m_timeLeft; }
    tulvo::GameState GameState() const { return m_gameState; }
    int Health() const { return m_health; }

    // The level's time limit, or nothing for a code outside the table.
    static const DifficultyLevel *findLevel(tulvo::Difficulty code);
    static const Weapon *findWeapon(int weapon);

private:
    void setHealth(int health);

    tulvo::Difficulty m_difficulty = dlNovice;
    std::int32_t m_timeLeft = DifficultyTable.front().timeLimit; // the novice's
    tulvo::GameState m_gameState = gsRunning;
    int m_health = maxHealth;
};

} // namespace tulvo
