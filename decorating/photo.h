#pragma once
// The photo of the dish.
#include "scenes/game_state.h"

namespace tavimo {

// Puts this module's operations into the game scene's table.
void install_photo(GameState& state);

}  // namespace tavimo
