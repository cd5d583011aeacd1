/*
 * Copies the level and the menu's pause into a Controls value.
 */
#include "game/Controls.h"

namespace tulvo {

Controls Controls::of(const Game &game, bool pausedByMenu)
{
    return {pausedByMenu, game.Difficulty()};
}

} // namespace tulvo
