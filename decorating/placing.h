#pragma once
// Placing items on the dish (the toys' play is toys.h).
//
// Every copy is a PlacedItem at the end of state.placed_items. Removing a copy cancels its
// motion first, so nothing a toy started is left running that could touch it afterwards.
#include <cstddef>
#include <memory>

#include "play/game_state.h"
#include "play/step.h"

namespace tavimo {

// Makes this module's state for the scene. Fixes dish_top_offset from the setting showAds, and
// adds selected_item, dragged_item and placed_items to the dumped state.
void install_placing(GameState& state);
// Each does nothing before install_placing.
// Chooses catalogue row index: a fixed item is placed at once, a free one waits for a touch.
void select_item(GameState& state, int index);
// Takes copy index (from 1) off the dish; nothing when there is none.
void remove_placed_item(GameState& state, size_t index);
// Takes every copy off the dish, newest first.
void clear_dish(GameState& state);
// Step 4: the decoration bar; back takes the newest copy off first, home clears the dish.
std::shared_ptr<Step> make_decorate_step(GameState& state);
// The placing band: copies are made and moved only while the touch's y lies strictly inside.
double placing_band_top(const GameState& state);
double placing_band_bottom();

}  // namespace tavimo
