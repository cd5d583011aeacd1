#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The rules of one game of Tulvobash II: countdown, health, difficulty and state.
// Plain values, no windows: the caller shows whatever a rule asks to be shown.
namespace tulvo {

// Difficulty codes.
inline constexpr std::int32_t dlNovice = 0;
inline constexpr std::int32_t dlAmateur = 1;
inline constexpr std::int32_t dlBrawler = 2;

// State codes. There is no code 3: a loss is 4.
inline constexpr std::int32_t gsRunning = 0;
inline constexpr std::int32_t gsPaused = 1;
inline constexpr std::int32_t gsWon = 2;
inline constexpr std::int32_t gsLost = 4;

// What TimeLeft holds once a game has ended.
inline constexpr std::int32_t timeLeftWon = -1;
inline constexpr std::int32_t timeLeftLost = -2;

inline constexpr int minHealth = 0;
inline constexpr int maxHealth = 100;

struct DifficultyLevel {
    std::int32_t code;
    std::string_view menuItem;
    std::string_view caption;
    std::int32_t timeLimit;
};

inline constexpr std::array<DifficultyLevel, 3> DifficultyTable{{
    {dlNovice, "N10", "Новичок", 20},
    {dlAmateur, "N11", " Любитель", 15},
    {dlBrawler, "N12", " ДРАЧУН", 10},
}};

struct Weapon {
    int weapon;
    std::string_view button;
    std::string_view caption;
    int damage;
    std::string_view clipPlayer;
};

// Weapons 3 and 5 both take 25.
inline constexpr std::array<Weapon, 5> WeaponTable{{
    {1, "Button1", "РУКА", 15, "Animate1"},
    {2, "Button2", "МОЛОТ", 20, "Animate2"},
    {3, "Button3", "ПРЕСС", 25, "Animate3"},
    {4, "Button4", "ШОКЕР", 30, "Animate4"},
    {5, "Button5", "ПИСТОЛЕТ", 25, "Animate5"},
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
    void ChooseDifficulty(std::int32_t code);

    std::int32_t Difficulty() const { return m_difficulty; }
    std::int32_t TimeLeft() const { return m_timeLeft; }
    std::int32_t GameState() const { return m_gameState; }
    int Health() const { return m_health; }

    // The level's time limit, or nothing for a code outside the table.
    static const DifficultyLevel *findLevel(std::int32_t code);
    static const Weapon *findWeapon(int weapon);

private:
    void setHealth(int health);

    std::int32_t m_difficulty = dlNovice;
    std::int32_t m_timeLeft = DifficultyTable[dlNovice].timeLimit;
    std::int32_t m_gameState = gsRunning;
    int m_health = maxHealth;
};

} // namespace tulvo
