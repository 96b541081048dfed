#pragma once
#include "engine/core/identity.h"

namespace tavimo {

// The game's names as the engine writes them: the window's title, the folders and files of the
// saves, photos and temporary files, the user agent and the error output's prefix.
const eng::Identity& game_identity();

}  // namespace tavimo
