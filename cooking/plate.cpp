/*
 * Defines the plate module's install hook with an empty body, so calling it leaves the game state
 * as it was.
 */
#include "cooking/plate.h"

namespace tavimo {

void install_plate_step(GameState& state) {}

}  // namespace tavimo
