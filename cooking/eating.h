#pragma once
// Eating: the canvas, the banner, the crumbs, the bites.
//
// When eating starts the edible part of the dish (everything in eat_group) moves into one
// off-screen canvas; a bite adds one erasing mark on top of it and redraws only that mark, so a
// bite costs the same however decorated the dish is. Toys stay outside the canvas and play.
#include "play/game_state.h"

namespace tavimo {

// Puts this module's operations into the game scene's table: show_mmm_banner,
// remove_mmm_banner, create_eat_particles, start_eating, stop_item_animations, end_eating and
// backToLobby. Also adds "eating" (canvas present, bite count) to the dumped state.
void install_eating(GameState& state);

// The touch handler of the eating canvas (takes a bite on a touch start once the banner has
// gone). Never consumes the touch.
bool touch_bite(GameState& state, const eng::TouchEvent& event);

// Marks put on the canvas: the bite picture, its size and the tag that tells it from food.
inline constexpr const char* kBiteImage = "eat_shape.png";
inline constexpr float kBiteWidth = 40, kBiteHeight = 33;
inline constexpr const char* kBiteTag = "bite";

}  // namespace tavimo
