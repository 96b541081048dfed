#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/context/engine.h"
#include "ui/ui_config.h"

namespace tavimo::testing {

// One simulated run in a temporary folder, with the toolkit's debug output captured.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("tavimo_ui_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    for (const char* sub : {"docs", "tmp", "photos"}) std::filesystem::create_directories(dir_ / sub);
    start_engine();
  }
  void TearDown() override {
    e.reset();
    std::filesystem::remove_all(dir_);
  }

  void start_engine() {
    e.reset();
    eng::EngineOptions o;
    o.simulated = true;
    o.documents_dir = (dir_ / "docs").string();
    o.temp_dir = (dir_ / "tmp").string();
    o.photos_dir = (dir_ / "photos").string();
    e = std::make_unique<eng::Engine>(o);
  }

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

  std::unique_ptr<eng::Engine> e;
  std::vector<std::string> printed;

 private:
  std::filesystem::path dir_;
};

}  // namespace tavimo::testing
