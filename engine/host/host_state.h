#pragma once
#include <csignal>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/context/engine.h"
#include "engine/gfx/renderer.h"
#include "engine/gfx/sdl_handles.h"
#include "engine/host/alert_panel.h"
#include "engine/host/host.h"
#include "engine/host/host_args.h"
#include "engine/platform/host_services.h"

// What the headless runner and the window loop share: one run of the game, the host's own
// state across runs, and the signal that ends them.
namespace eng::host {

// The signal that asked the run to end, 0 while none did.
extern volatile std::sig_atomic_t stop_signal;

// One run of the game on one engine.
struct Run {
  std::unique_ptr<Engine> engine;
  std::unique_ptr<Game> game;
  GroupPtr overlay;
  std::unique_ptr<AlertPanel> panel;
  GroupPtr root;

  ~Run() { end(); }
  void end() {
    game.reset();
    panel.reset();
    if (root) root->detach(*engine->stage);
    overlay.reset();
    root.reset();
    engine.reset();
  }
};

struct HostState {
  Options options;
  // The renderer goes before its window.
  WindowPtr window;
  std::unique_ptr<Renderer> renderer;
  int64_t wallclock = 0;
  int64_t elapsed_wall_us = 0;
  std::string documents, temp, photos;
  std::vector<std::vector<std::string>> start_commands;  // game lines given before `start`
};

// The host services every backend shares, on the host's renderer: the screen of the run it
// serves (the one start_run last started). A backend adds its own ways out (a browser, a
// download) by overriding the rest.
class RunScreen : public HostServices {
 public:
  explicit RunScreen(HostState& h) : h_(h) {}
  FileWriter::Make capture_screen_png() override;
  bool save_group_jpeg(Node& group, const std::string& path) override;
  void forget_image(const std::string& file) override;
  void serve(Run& run) { run_ = &run; }

 private:
  HostState& h_;
  Run* run_ = nullptr;
};

// SERVICES serve the new run from before the game starts, so the game's start already sees
// them.
void start_run(HostState& h, Run& run, RunScreen& services, const GameFactory& factory, const Letterbox& lb,
               int64_t wallclock);
void draw(HostState& h, Run& run);
// Opens the window (hidden when headless) and its renderer; false with SDL's error set.
bool init_video(HostState& h, bool headless);
Letterbox letterbox_for(int w, int hgt);
// When the game's settings name no language: the first of WANTED (the system's) that has a
// catalogue, added to H's settings as `language`, so a recording plays it again.
void add_system_language(HostState& h, const HostInfo& info, const std::vector<std::string>& wanted);

}  // namespace eng::host
