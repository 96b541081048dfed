#pragma once
// The photo of the dish: the screen as it stands, with the small logo and without the buttons
// and the ad banner, saved into the photo library.
#include "play/game_state.h"

namespace tavimo {

// Puts save_photo into the game scene's table.
void install_photo(GameState& state);

}  // namespace tavimo
