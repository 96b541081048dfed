#pragma once
// The plate scene shared by steps 3 to 5.
#include "play/game_state.h"

namespace tavimo {

// Puts this module's operations into the game scene's table.
void install_plate_step(GameState& state);

}  // namespace tavimo
