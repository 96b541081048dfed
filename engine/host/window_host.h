#pragma once
#include "engine/host/host_state.h"

namespace eng::host {

// Frames Ctrl+Alt+Q must be held for to leave a kiosk window (two seconds).
constexpr int kKioskExitFrames = 120;

// The game in a window until it quits; -1 when no window can be shown.
int run_window(HostState& h, const GameFactory& factory, const HostInfo& info);

}  // namespace eng::host
