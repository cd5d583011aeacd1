/*
 * Pairs the game's current level with the caller's pause flag.
 */
#include "game/EnabledControls.h"

namespace tulvo {

EnabledControls EnabledControls::of(const Game &game, bool pausedByMenu)
{
    // Both are copied, so a later change needs a new call.
    return {pausedByMenu, game.Difficulty()};
}

} // namespace tulvo
