#pragma once
// A run of the app inside a test: its own engine on simulated time, a fresh documents folder,
// and the App built as the host builds it.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "engine/context/engine.h"
#include "engine/core/errors.h"
#include "engine/gfx/fonts.h"

namespace tavimo::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavimo-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct RunOptions {
  int width = 320, height = 480;
  int64_t wallclock = 1767225600;
  std::vector<std::pair<std::string, std::string>> settings;
  bool start = true;
  const std::string* documents = nullptr;  // another run's folder (a restart)
};

class AppRun {
 public:
  explicit AppRun(const RunOptions& o = {}) {
    static const bool measurer = [] {
      eng::install_text_measurer();
      return true;
    }();
    (void)measurer;
    eng::EngineOptions eo;
    eo.wallclock = o.wallclock;
    eo.letterbox.window_width = o.width;
    eo.letterbox.window_height = o.height;
    eo.documents_dir = o.documents ? *o.documents : docs_.path();
    eo.temp_dir = docs_.path();
    engine = std::make_unique<eng::Engine>(eo);
    app = std::make_unique<App>();
    for (const auto& [k, v] : o.settings) app->apply_setting(k, v);
    if (o.start) eng::guarded("start", [&] { app->start(); });
  }
  ~AppRun() {
    app.reset();
    engine.reset();
  }
  AppRun(const AppRun&) = delete;
  AppRun& operator=(const AppRun&) = delete;

  eng::Engine& e() { return *engine; }
  const std::string& documents() const { return engine->system.documents_dir; }

  // Runs frames until `ms` of simulated time have passed.
  void wait(double ms) {
    const int64_t target = engine->clock.now_us() + static_cast<int64_t>(ms * 1000);
    while (engine->clock.now_us() < target) frame();
  }
  void frame() {
    engine->clock.advance_frame();
    engine->run_frame(1.0 / 60.0);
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

  std::unique_ptr<eng::Engine> engine;
  std::unique_ptr<App> app;

 private:
  TempDir docs_;
};

}  // namespace tavimo::testing
