#pragma once
// Eating: the canvas, the banner, the crumbs, the bites.
#include "scenes/game_state.h"

namespace tavimo {

// Puts this module's operations into the game scene's table.
void install_eating(GameState& state);

}  // namespace tavimo
