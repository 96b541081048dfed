#pragma once
// The photo of the dish: the screen as it stands, with the small logo and without the buttons
// and the ad banner, saved into the photo library.
#include "play/game_state.h"

namespace tavimo {

// Takes the photo and tells the player whether it was saved.
void save_photo(GameState& state);

}  // namespace tavimo
