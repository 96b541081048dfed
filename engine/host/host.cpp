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
#include "engine/host/host_state.h"
#include "engine/host/scenario_runner.h"
#ifdef __EMSCRIPTEN__
#include "engine/host/browser_host.h"
#else
#include "engine/host/window_host.h"
#endif
#include "engine/platform/files.h"

namespace eng {

namespace fs = std::filesystem;

#ifndef __EMSCRIPTEN__
namespace {

// The demo's output goes where it was started; from a folder the user cannot write (the
// desktop menu's, or /), into the user's cache instead.
std::string demo_out_folder() {
  const std::string& name = identity().program;
  if (access(".", W_OK) == 0) return name + "_demo_out";
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  fs::path base = cache && *cache == '/' ? fs::path(cache) : fs::path(home && *home ? home : "/tmp") / ".cache";
  return (base / name / "demo_out").string();
}

}  // namespace
#endif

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

#ifndef __EMSCRIPTEN__
int stopped_exit_code() {
  std::cerr << "stopped by signal " << stop_signal << " (" << strsignal(stop_signal) << ")\n";
  return 128 + stop_signal;
}
#endif

}  // namespace

void start_run(HostState& h, Run& run, const GameFactory& factory, const Letterbox& lb, int64_t wallclock,
               const std::function<void(System&)>& hooks) {
  EngineOptions eo;
  eo.simulated = !h.options.scenario.empty();
  eo.seed = h.options.seed;
  eo.wallclock = wallclock;
  eo.letterbox = lb;
  eo.documents_dir = h.documents;
  eo.temp_dir = h.temp;
  eo.photos_dir = h.photos;
  run.measurer = std::make_unique<Text::MeasurerScope>(text_measurer(files::font_dir()));
  run.engine = std::make_unique<Engine>(eo);
  Engine& e = *run.engine;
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
  // The host may make its renderer again (a headless run changing its size): each call takes
  // the current one.
  HostState* host = &h;
  Group* root = run.root.get();
  AlertPanel* panel = run.panel.get();
  Engine* engine = &e;
  e.system.capture_screen_png = [host, root, panel, engine]() -> FileWriter::Make {
    Renderer* r = host->renderer.get();
    if (!r) return nullptr;
    // The stand-in alert follows the alerts at every picture, not only at the next frame.
    panel->sync(*engine);
    r->draw(*root);
    return r->screenshot_png();
  };
  // A new run starts with no pictures of the last one (its temporary files may reuse names).
  if (Renderer* r = h.renderer.get()) r->forget_images();
  e.system.forget_image_fn = [host](const std::string& file) {
    if (Renderer* r = host->renderer.get()) r->forget_image(file);
  };
  e.system.save_group_jpeg_fn = [host](Node& group, const std::string& path) {
    Renderer* r = host->renderer.get();
    return r && r->save_group_jpeg(group, path);
  };
  if (h.options.scenario.empty()) e.system.open_url_fn = [](const std::string& url) { SDL_OpenURL(url.c_str()); };
  if (hooks) hooks(e.system);
  run.game = factory();
  for (const auto& [k, v] : h.options.settings) run.game->apply_setting(k, v);
  if (!h.options.server.empty()) run.game->set_server(h.options.server);
  for (const auto& words : h.start_commands) run.game->scenario_command(words);
  guarded("start", [&] { run.game->start(); });
  e.send_app_event(AppEvent::Start);
}

void draw(HostState& h, Run& run) {
  if (!h.renderer) return;
  run.panel->sync(*run.engine);
  h.renderer->draw(*run.root);
}

bool init_video(HostState& h, bool headless) {
#ifndef __EMSCRIPTEN__
  // A page has one video driver, whose canvas is hidden or shown by the page itself.
  if (headless) setenv("SDL_VIDEODRIVER", "offscreen", 0);
#endif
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
#ifdef __EMSCRIPTEN__
  prepare_page_platform();
#endif
  if (!parse_args(argc, argv, h.options, error)) {
    std::cerr << error << "\n";
    return 2;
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
#ifdef __EMSCRIPTEN__
  // In a page: a scenario plays at once on simulated time; the game itself runs on from the
  // browser's frames after main has returned.
  if (!h.options.scenario.empty()) {
    const int scenario_rc = run_scenario(h, factory, info);
    h.renderer.reset();
    h.window.reset();
    report_page_scenario(scenario_rc, h.options.out);
    return scenario_rc;
  }
  run_browser(h, factory);
  return 0;
#else
  int rc;
  if (!h.options.scenario.empty()) {
    rc = run_scenario(h, factory, info);
  } else {
    rc = run_window(h, factory, info);
    if (rc < 0) {
      // No display: play the demo headless so there is something to look at.
      std::cerr << "no display (" << SDL_GetError() << "); running the demo scenario headless\n";
      h.renderer.reset();
      h.window.reset();
      SDL_Quit();
      h.options.scenario = (fs::path(files::data_dir()) / info.demo_scenario).string();
      h.options.out = demo_out_folder();
      rc = run_scenario(h, factory, info);
      if (rc == 0) std::cout << "screenshots and dumps: " << fs::absolute(h.options.out).string() << "\n";
    }
  }
  h.renderer.reset();
  h.window.reset();
  SDL_Quit();
  if (stop_signal) return stopped_exit_code();
  return rc;
#endif
}

}  // namespace eng
