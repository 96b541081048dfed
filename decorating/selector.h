#pragma once
// The selector bar and the paged item menus.
#include "scenes/game_state.h"

namespace tavimo {

// Puts this module's operations into the game scene's table.
void install_selector(GameState& state);

}  // namespace tavimo
