#pragma once
// The scene "menu": title, start button into the game, music toggle, privacy link, the empty
// promotion strip group, the version text, and the rating reminder on returns.
#include "engine/scene/scenes.h"

namespace tavimo {

// The menu's state for the whole run (nothing of it is saved), in the run's locals.
struct MenuState {
  bool menu_ready = true;
  bool music_on = true;
  bool returned_to_menu = false;
};

// The current run's menu state, nullptr without a running engine.
MenuState* menu_state();

// Registers the scene "menu" and adds menu_ready, music_on and returned_to_menu to the run's
// dumped state.
void register_menu_scene(eng::Scenes& scenes);

}  // namespace tavimo
