#pragma once
#include "engine/host/backend.h"

namespace eng::host {

// Plays `h.options.scenario` headless and writes its dumps and shots into `h.options.out`.
class ScenarioRunner : public Backend {
 public:
  int play(HostState& h, const GameFactory& factory, const HostInfo& info) override;
};

}  // namespace eng::host
