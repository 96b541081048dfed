#pragma once
// Placing items on the dish and the toys' play.
#include "scenes/game_state.h"

namespace tavimo {

// Puts this module's operations into the game scene's table.
void install_placing(GameState& state);

}  // namespace tavimo
