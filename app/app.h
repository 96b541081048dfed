#pragma once
#include <memory>

#include "engine/host.h"

namespace tavimo {

// The game as the host runs it: start-up, settings overrides and the dumped state.
std::unique_ptr<eng::Game> create_app();

}  // namespace tavimo
