#pragma once
// The sliding-tile puzzle made from a picture of the dish.
#include "scenes/game_state.h"

namespace tavimo {

// Puts this module's operations into the game scene's table.
void install_puzzle(GameState& state);

}  // namespace tavimo
