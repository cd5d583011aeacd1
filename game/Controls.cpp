#include "game/Controls.h"

namespace tulvo {

namespace {

// Where a level stands in the table, or the table's size for an unknown code.
std::size_t indexOf(Difficulty code)
{
    const DifficultyLevel *level = Game::findLevel(code);
    return level ? std::size_t(level - DifficultyTable.data()) : DifficultyTable.size();
}

} // namespace

// Every game starts at the novice level; the weapons are left as designed, enabled.
void Controls::StartGame()
{
    m_pause = true;
    m_continue = false;
    ChooseDifficulty(dlNovice);
}

void Controls::PauseGame()
{
    m_pause = false;
    m_continue = true;
    m_weapons = false;
}

void Controls::ResumeGame()
{
    m_pause = true;
    m_continue = false;
    m_weapons = true;
}

void Controls::ChooseDifficulty(tulvo::Difficulty code)
{
    const std::size_t chosen = indexOf(code);
    if (chosen == m_levels.size())
        return;
    for (std::size_t i = 0; i < m_levels.size(); ++i)
        m_levels[i] = i != chosen;
}

bool Controls::levelEnabled(tulvo::Difficulty code) const
{
    const std::size_t i = indexOf(code);
    return i < m_levels.size() && m_levels[i];
}

} // namespace tulvo
