// Every test program names what the engine writes as the game does, from before its first test
// (in the game the host is handed the names at start).
#include "engine/core/identity.h"
#include "shell/identity.h"

namespace {

[[maybe_unused]] const bool kNamed = (eng::set_identity(tavimo::game_identity()), true);

}  // namespace
