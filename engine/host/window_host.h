#pragma once
#include "engine/host/host_state.h"

namespace eng::host {

// Seconds of wall time Ctrl+Alt+Q must be held for to leave a kiosk window: counted on the
// real clock, not in frames, so a slow machine does not stretch it.
constexpr double kKioskExitSeconds = 2.0;

// Whether the combination has been held, without a let-go, for kKioskExitSeconds.
class KioskExitHold {
 public:
  // `held`: the keys are down now; `now_s`: the wall clock in seconds.
  bool leaves(bool held, double now_s) {
    if (!held) {
      since_s_ = -1;
      return false;
    }
    if (since_s_ < 0) since_s_ = now_s;
    return now_s - since_s_ >= kKioskExitSeconds;
  }

 private:
  double since_s_ = -1;
};

// The game in a window until it quits; -1 when no window can be shown.
int run_window(HostState& h, const GameFactory& factory, const HostInfo& info);

}  // namespace eng::host
