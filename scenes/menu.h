#pragma once
// The scene "menu": title, start button into the game, music toggle, privacy link, the empty
// promotion strip group, the version text, and the rating reminder on returns.
#include "engine/scene/scenes.h"

namespace tavimo {

void register_menu_scene(eng::Scenes& scenes);

}  // namespace tavimo
