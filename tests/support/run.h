#pragma once
// One run of the game inside a test process, made the way the host makes one: the errors of the
// last run cleared, an engine on simulated time with its folders, the App, its settings, start.
// The suites' fixtures are thin adapters over this and differ only in the options below.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "engine/context/engine.h"
#include "engine/core/errors.h"
#include "engine/gfx/fonts.h"
#include "tests/support/temp_dir.h"

namespace tavimo::testing {

// 2026-01-01: runs start at a fixed wall clock.
inline constexpr int64_t kRunEpoch = 1767225600;

struct RunSetup {
  bool simulated = true;
  uint64_t seed = 1;
  int64_t wallclock = kRunEpoch;
  int window_width = 320, window_height = 480;

  // The run's files. An empty root is a fresh temporary folder of the run's own, removed with it;
  // a given one stays (a later run may reopen it). Each folder is a path under the root ("" the
  // root itself) or an absolute path; unset, the run has none. The documents and temporary
  // folders are created, as the host creates them; the photos folder is made by whoever saves one.
  std::string root;
  std::optional<std::string> documents = "documents", temp = "tmp", photos = "photos";

  bool make_app = true;                                       // false: an engine alone
  std::vector<std::pair<std::string, std::string>> settings;  // as `--setting key=value`
  std::function<void(App&)> configure;                        // after the settings, before start
  bool start = true;                                          // the App's start, guarded
  bool open = true;                                           // false: the engine waits for open()
  bool measure_text = true;  // eng::Text measured with the real faces, as under the renderer
};

class Run {
 public:
  explicit Run(RunSetup setup = {}) : setup_(std::move(setup)) {
    if (setup_.root.empty()) {
      own_root_ = std::make_unique<TempDir>();
      root_ = own_root_->path();
    } else {
      root_ = setup_.root;
    }
    if (setup_.open) open();
  }
  virtual ~Run() { close(); }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Makes the engine (and the App) anew on the same folders: a restart of the game.
  void open() {
    close();
    eng::EngineOptions eo;
    eo.simulated = setup_.simulated;
    eo.seed = setup_.seed;
    eo.wallclock = setup_.wallclock;
    eo.letterbox.window_width = setup_.window_width;
    eo.letterbox.window_height = setup_.window_height;
    eo.documents_dir = folder(setup_.documents, true);
    eo.temp_dir = folder(setup_.temp, true);
    eo.photos_dir = folder(setup_.photos, false);
    engine = std::make_unique<eng::Engine>(eo);
    if (setup_.measure_text) eng::install_text_measurer();
    if (!setup_.make_app) return;
    app = std::make_unique<App>();
    for (const auto& [k, v] : setup_.settings) app->apply_setting(k, v);
    if (setup_.configure) setup_.configure(*app);
    if (setup_.start) eng::guarded("start", [&] { app->start(); });
  }
  // The App goes before the engine it runs on.
  void close() {
    app.reset();
    engine.reset();
  }

  // One frame of 1/60 s on the simulated clock.
  void frame() {
    engine->clock.advance_frame();
    engine->run_frame(1.0 / 60.0);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  const RunSetup& setup() const { return setup_; }
  const std::string& root() const { return root_; }

  std::unique_ptr<eng::Engine> engine;
  std::unique_ptr<App> app;

 private:
  std::string folder(const std::optional<std::string>& f, bool create) const {
    if (!f) return {};
    const std::filesystem::path p(*f);
    const std::string dir = f->empty() ? root_ : p.is_absolute() ? *f : (std::filesystem::path(root_) / p).string();
    std::error_code ec;
    if (create && !dir.empty()) std::filesystem::create_directories(dir, ec);
    return dir;
  }

  RunSetup setup_;
  std::unique_ptr<TempDir> own_root_;
  std::string root_;
};

}  // namespace tavimo::testing
