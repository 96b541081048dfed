#pragma once
// A run of the app inside a test: its own engine on simulated time, a fresh documents folder,
// and the App built as the host builds it.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "engine/context/engine.h"
#include "tests/support/run.h"

namespace tavimo::testing {

struct RunOptions {
  int width = 320, height = 480;
  int64_t wallclock = 1767225600;
  std::vector<std::pair<std::string, std::string>> settings;
  bool start = true;
  const std::string* documents = nullptr;  // another run's folder (a restart)
};

class AppRun : public Run {
 public:
  explicit AppRun(const RunOptions& o = {}) : Run(run_setup(o)) {}
  AppRun(const AppRun&) = delete;
  AppRun& operator=(const AppRun&) = delete;

  eng::Engine& e() { return *engine; }
  const std::string& documents() const { return engine->system.documents_dir; }

  // Runs frames until `ms` of simulated time have passed.
  void wait(double ms) {
    const int64_t target = engine->clock.now_us() + static_cast<int64_t>(ms * 1000);
    while (engine->clock.now_us() < target) frame();
  }
  void tap(float x, float y) {
    engine->touch.queue({0, eng::TouchPhase::Began, x, y});
    engine->touch.queue({0, eng::TouchPhase::Ended, x, y});
    frame();
  }
  // "back" presses the platform's back key, as the scenario runner's `key back` does.
  void key(const std::string& name) {
    const std::string k = name == "back" ? engine->system.back_key_name() : name;
    engine->queue_key({k, true});
    engine->queue_key({k, false});
    frame();
  }
  // Sound requests of one kind ("play", "pause", ...) on a channel, in order.
  std::vector<eng::SoundEvent> sound_events(const std::string& op, int channel = 0) const {
    std::vector<eng::SoundEvent> out;
    for (const auto& s : engine->audio->events())
      if (s.op == op && (channel == 0 || s.channel == channel)) out.push_back(s);
    return out;
  }

 private:
  // Documents and temporary files share the run's own folder, or another run's documents.
  static RunSetup run_setup(const RunOptions& o) {
    RunSetup s;
    s.wallclock = o.wallclock;
    s.window_width = o.width;
    s.window_height = o.height;
    s.documents = o.documents ? *o.documents : std::string();
    s.temp = std::string();
    s.photos = std::nullopt;
    s.settings = o.settings;
    s.start = o.start;
    return s;
  }
};

}  // namespace tavimo::testing
