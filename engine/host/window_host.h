#pragma once
#include "engine/host/host_state.h"

namespace eng::host {

// The game in a window until it quits; -1 when no window can be shown.
int run_window(HostState& h, const GameFactory& factory);

}  // namespace eng::host
