#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/context/engine.h"
#include "tests/support/run.h"
#include "ui/ui_config.h"

namespace tavimo::testing {

// One simulated run in a temporary folder of its own, with the toolkit's debug output captured.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(run_.root()) / "photos", ec);
    start_engine();
  }
  void TearDown() override { run_.close(); }

  // A new engine on the same folders.
  void start_engine() { run_.open(); }

  // debug on or off, lines collected in `printed`.
  void set_debug(bool on, bool gate = false) {
    set_toolkit_config({.debug = [on] { return on; },
                        .parental_gate = [gate] { return gate; },
                        .print = [this](const std::string& line) { printed.push_back(line); }});
  }

  void frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      e->clock.advance_frame();
      e->run_frame(1.0 / 60);
    }
  }
  // Frames until at least `ms` more have passed.
  void run_ms(double ms) {
    const double until = e->now_ms() + ms;
    while (e->now_ms() < until - 1e-9) frame();
  }
  void touch(int finger, eng::TouchPhase phase, float x, float y) {
    e->touch.queue({finger, phase, x, y});
    frame();
  }
  bool deliver(eng::TouchPhase phase, float x, float y, int finger = 1) {
    return e->touch.deliver(*e->stage, {finger, phase, x, y});
  }

  // The engine alone, no App; made in SetUp.
  tavimo::testing::Run run_{tavimo::testing::RunSetup{.make_app = false, .open = false, .measure_text = false}};
  std::unique_ptr<eng::Engine>& e = run_.engine;
  std::vector<std::string> printed;
};

}  // namespace tavimo::testing
