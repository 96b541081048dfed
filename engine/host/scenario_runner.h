#pragma once
#include "engine/host/host_state.h"

namespace eng::host {

// Plays `h.options.scenario` headless and writes its dumps and shots into `h.options.out`.
// Exit codes as run_host's.
int run_scenario(HostState& h, const GameFactory& factory, const HostInfo& info);

}  // namespace eng::host
