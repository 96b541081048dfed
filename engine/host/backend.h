#pragma once
#include <memory>

#include "engine/host/host_state.h"

namespace eng::host {

// One way of playing the game: in a window, in a web page, or headless from a scenario file.
// Each build compiles its own (CMake chooses the file): the window natively, the page in a
// browser; both play a given scenario with the headless runner.
class Backend {
 public:
  virtual ~Backend() = default;
  // Before the command line is read: what the platform is to the engine's modules.
  virtual void prepare() {}
  // Plays as H's options ask, once the data folder is known. Exit codes as run_host's.
  virtual int play(HostState& h, const GameFactory& factory, const HostInfo& info) = 0;
};

// The build's own backend.
std::unique_ptr<Backend> build_backend();

}  // namespace eng::host
