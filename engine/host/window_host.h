#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/host/host_state.h"

namespace eng::host {

// The keys of the build's settings file that the window itself reads before the game starts,
// after the run's --setting overrides.
struct WindowSettings {
  std::string maker;   // "maker": the first folder of the saved files' path
  bool kiosk = false;  // "kiosk": as --kiosk
};
WindowSettings read_window_settings(const std::string& resource_dir,
                                    const std::vector<std::pair<std::string, std::string>>& overrides);

// Frames Ctrl+Alt+Q must be held for to leave a kiosk window (two seconds).
constexpr int kKioskExitFrames = 120;

// The game in a window until it quits; -1 when no window can be shown.
int run_window(HostState& h, const GameFactory& factory);

}  // namespace eng::host
