#include "engine/host/host.h"

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include <unistd.h>

#include "engine/core/errors.h"
#include "engine/gfx/fonts.h"
#include "engine/host/backend.h"
#include "engine/host/host_state.h"
#include "engine/host/start_clock.h"
#include "engine/platform/files.h"
#include "engine/platform/languages.h"

namespace eng {

namespace fs = std::filesystem;

namespace host {

// SIGTERM and SIGINT end a run between two frames; SDL's own handlers would turn them into a
// quit event that a scenario never reads. A second signal ends the process at once.
volatile std::sig_atomic_t stop_signal = 0;

namespace {

extern "C" void on_stop_signal(int sig) {
  if (stop_signal) {
    static const char message[] = "stopped by a second signal\n";
    (void)!write(STDERR_FILENO, message, sizeof message - 1);
    _exit(128 + sig);
  }
  stop_signal = sig;
}

void install_stop_signals() {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

}  // namespace

// The host may make its renderer again (a headless run changing its size): each call takes the
// current one.
FileWriter::Make RunScreen::capture_screen_png() {
  Renderer* r = h_.renderer.get();
  if (!r || !run_) return nullptr;
  // The stand-in alert follows the alerts at every picture, not only at the next frame.
  run_->panel->sync(*run_->engine);
  r->draw(*run_->root);
  return r->screenshot_png();
}

bool RunScreen::save_group_jpeg(Node& group, const std::string& path) {
  Renderer* r = h_.renderer.get();
  return r && r->save_group_jpeg(group, path);
}

void RunScreen::forget_image(const std::string& file) {
  if (Renderer* r = h_.renderer.get()) r->forget_image(file);
}

void start_run(HostState& h, Run& run, RunScreen& services, const GameFactory& factory, const Letterbox& lb,
               int64_t wallclock) {
  EngineOptions eo;
  eo.simulated = !h.options.scenario.empty();
  eo.seed = h.options.seed;
  eo.wallclock = wallclock;
  eo.letterbox = lb;
  eo.documents_dir = h.documents;
  eo.temp_dir = h.temp;
  eo.photos_dir = h.photos;
  run.engine = std::make_unique<Engine>(eo);
  start_phase("engine");
  Engine& e = *run.engine;
  // Texts measure with this run's faces, which go with the run.
  Text::set_measurer(text_measurer(files::font_dir()));
  start_phase("text measurer");
  // A stop signal does not wait for a pending answer (a replay waits for each one).
  e.http->stop_waiting_when([] { return stop_signal != 0; });
  // A replay reaches only the server its scenario names (and loopback test servers).
  if (eo.simulated) {
    std::vector<std::string> allowed = {"http://127.0.0.1:", "http://localhost:"};
    if (!h.options.server.empty()) allowed.push_back(h.options.server);
    e.http->restrict_to(std::move(allowed));
  }
  run.root = Group::create();
  run.root->insert(e.stage);
  run.overlay = Group::create();
  run.root->insert(run.overlay);
  run.panel = std::make_unique<AlertPanel>(*run.overlay);
  // A new run starts with no pictures of the last one (its temporary files may reuse names).
  if (Renderer* r = h.renderer.get()) r->forget_images();
  services.serve(run);
  e.system.set_host(&services);
  run.game = factory();
  start_phase("game made");
  for (const auto& [k, v] : h.options.settings) run.game->apply_setting(k, v);
  if (!h.options.server.empty()) run.game->set_server(h.options.server);
  for (const auto& words : h.start_commands) run.game->scenario_command(words);
  guarded("start", [&] { run.game->start(); });
  start_phase("game started");
  e.send_app_event(AppEvent::Start);
}

void draw(HostState& h, Run& run) {
  if (!h.renderer) return;
  run.panel->sync(*run.engine);
  h.renderer->draw(*run.root);
}

bool init_video(HostState& h, bool headless) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
  // With no reachable display SDL may settle on a driver that shows nothing: a window there
  // would run unseen for ever.
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string name = driver ? driver : "";
  if (!headless && (name.empty() || name == "offscreen" || name == "dummy")) {
    SDL_SetError("SDL found only the '%s' video driver, which shows no window", name.c_str());
    return false;
  }
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE;
  if (!headless && h.options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  h.window.reset(SDL_CreateWindow(identity().title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  h.options.width, h.options.height, flags));
  if (!h.window) return false;
  if (!h.options.software) h.renderer = Renderer::create(h.window.get(), Renderer::Kind::Accelerated);
  if (!h.renderer) h.renderer = Renderer::create(h.window.get(), Renderer::Kind::Software);
  if (!h.renderer) return false;
  h.renderer->set_resource_dir(files::resource_dir());
  return true;
}

void add_system_language(HostState& h, const HostInfo& info, const std::vector<std::string>& wanted) {
  if (info.window_settings && !info.window_settings(h.options.settings).language.empty()) return;
  if (const std::string name = files::choose_catalogue(wanted); !name.empty())
    h.options.settings.emplace_back("language", name);
}

Letterbox letterbox_for(int w, int hgt) {
  Letterbox lb;
  lb.window_width = w;
  lb.window_height = hgt;
  return lb;
}

}  // namespace host

int run_host(int argc, char** argv, const HostInfo& info, const GameFactory& factory) {
  using namespace host;
  HostState h;
  std::string error;
  set_identity(info.identity);
  start_phase("host");
  const std::unique_ptr<Backend> backend = build_backend();
  backend->prepare();
  if (!parse_args(argc, argv, h.options, error)) {
    std::cerr << error << "\n";
    return 2;
  }
  if (h.options.help || h.options.version) {
    std::cout << (h.options.help ? usage_text() : info.identity.program + " " + info.identity.version + "\n");
    return 0;
  }
  if (!h.options.data.empty()) files::set_data_dir(h.options.data);
  if (const std::string data = files::data_dir(); !files::is_data_dir(data)) {
    const std::string& var = info.identity.data_env;
    const char* env = var.empty() ? nullptr : std::getenv(var.c_str());
    if (!h.options.data.empty())
      std::cerr << "--data " << data << ": no game data there (resources/settings.json)\n";
    else if (env && *env)
      std::cerr << var << "=" << data << ": no game data there (resources/settings.json)\n";
    else
      std::cerr << "cannot find the game's data: no share/" << info.identity.program
                << " beside the program or one folder up; give --data DIR or " << var << "\n";
    return 2;
  }
  install_stop_signals();
  return backend->play(h, factory, info);
}

}  // namespace eng
