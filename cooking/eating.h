#pragma once
// Eating: the canvas, the banner, the crumbs, the bites.
//
// When eating starts the edible part of the dish (everything in eat_group) moves into one
// off-screen canvas; a bite adds one erasing mark on top of it and redraws only that mark, so a
// bite costs the same however decorated the dish is. Toys stay outside the canvas and play.
#include <memory>

#include "play/game_state.h"
#include "play/step.h"

namespace tavimo {

// Makes this module's state for the scene and adds "eating" (canvas present, bite count) to the
// dumped state.
void install_eating(GameState& state);
// Each does nothing before install_eating.
void show_mmm_banner(GameState& state);
void remove_mmm_banner(GameState& state);
// The "mmm" banner while it shows, else nullptr.
eng::NodePtr mmm_banner(const GameState& state);
// Whether bites have taken the heap (then the ending has played and the home button pulses).
bool dish_eaten(const GameState& state);
// The mascot that cheers the eaten dish while it shows, else nullptr.
eng::NodePtr eaten_mascot(const GameState& state);
void create_eat_particles(GameState& state);
// Moves the edible part of the dish into the canvas and lets the toys play.
void start_eating(GameState& state);
void stop_item_animations(GameState& state);
// Brings the dish back out of the canvas with every copy at rest.
void end_eating(GameState& state);
// Back to decorating: the dish as it was, the bar of step 4.
void backToLobby(GameState& state);
// Step 5: the banner, the crumbs and the bites.
std::shared_ptr<Step> make_eat_step(GameState& state);
// The touch handler of the eating canvas (takes a bite on a touch start once the banner has
// gone). Never consumes the touch.
bool touch_bite(GameState& state, const eng::TouchEvent& event);

// Marks put on the canvas: the bite picture, its size and the tag that tells it from food.
inline constexpr const char* kBiteImage = "eat_shape.png";
inline constexpr float kBiteWidth = 40, kBiteHeight = 33;
inline constexpr const char* kBiteTag = "bite";

}  // namespace tavimo
