#pragma once
// Placing items on the dish (the toys' play is toys.h).
//
// Every copy is a PlacedItem at the end of state.placed_items. Removing a copy cancels its
// motion first, so nothing a toy started is left running that could touch it afterwards.
#include "play/game_state.h"

namespace tavimo {

// Puts this module's operations into the game scene's table: select_item,
// remove_placed_item and clear_dish. Fixes dish_top_offset from the setting
// showAds, and adds selected_item, dragged_item and placed_items to the dumped state.
void install_placing(GameState& state);

// The placing band: copies are made and moved only while the touch's y lies strictly inside.
double placing_band_top(const GameState& state);
double placing_band_bottom();

}  // namespace tavimo
