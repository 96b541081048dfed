#pragma once
// Step 1: the corn cob with its 33 kernels and the bowl with its physics.
#include <memory>

#include "play/game_state.h"
#include "play/step.h"

namespace tavimo {

inline constexpr int cob_kernel_count = 33;

// The first step: set up shows the cob and the bowl, next and tear down clear them.
std::shared_ptr<Step> make_corn_step(GameState& state);

}  // namespace tavimo
