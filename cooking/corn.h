#pragma once
// Step 1: the corn cob with its 33 kernels and the bowl with its physics.
#include "play/game_state.h"

namespace tavimo {

inline constexpr int cob_kernel_count = 33;

// Puts setup_corn_step and clear_corn_step into the game scene's table.
void install_corn_step(GameState& state);

}  // namespace tavimo
