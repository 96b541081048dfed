#pragma once
// The plate scene shared by steps 3 to 5: the background, the plate and its shadow, the popcorn.
#include <memory>

#include "play/game_state.h"
#include "play/step.h"

namespace tavimo {

// Puts the plate scene on the screen in place of any left over.
void setup_plate_step(GameState& state);

// Shows plate k (from 1) in place of the one on the table; the step-3 bar calls it.
void set_plate(GameState& state, int k);
// Takes the plate scene off the screen; nothing of it left is no fault.
void clear_plate_step(GameState& state);
// Step 3: the plate scene and the bar of plates.
std::shared_ptr<Step> make_plate_step(GameState& state);

}  // namespace tavimo
