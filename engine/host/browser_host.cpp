#include "engine/host/browser_host.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <emscripten.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string_view>

#include "engine/core/errors.h"
#include "engine/core/identity.h"
#include "engine/core/platform_traits.h"
#include "engine/host/dump.h"
#include "engine/host/scenario_runner.h"
#include "engine/platform/files.h"

namespace eng::host {

namespace fs = std::filesystem;

namespace {

// The page's side of the host: Module.page, which the game's page script provides.
EM_JS(void, page_open_storage, (const char* dir), { Module.page.openStorage(UTF8ToString(dir), FS, IDBFS); });
EM_JS(int, page_storage_ready, (), { return Module.page.storageReady ? 1 : 0; });
EM_JS(int, page_take_back_presses, (), { return Module.page.takeBackPresses(); });
// The canvas's CSS size is the page's (web/shell.html sizes it); its drawing buffer is that
// times the pixel ratio, which SDL keeps when told the CSS size.
EM_JS(int, page_width, (), { return Module.page.canvasSize().width; });
EM_JS(int, page_height, (), { return Module.page.canvasSize().height; });
EM_JS(double, page_pixel_ratio, (), { return window.devicePixelRatio || 1; });
EM_JS(void, page_first_frame, (), { Module.page.firstFrame(); });
EM_JS(int, page_package_ready, (const char* name), { return Module.page.packageReady(UTF8ToString(name)) ? 1 : 0; });
EM_JS(void, page_offer_file, (const char* path, const char* name),
      { Module.page.offerFile(UTF8ToString(path), UTF8ToString(name)); });
EM_JS(void, page_open_url, (const char* url), { window.open(UTF8ToString(url), "_blank", "noopener"); });
// A still page for tests: no step after this frame (0: no limit).
EM_JS(int, page_hold_after, (), { return Module.page.holdAfterFrames | 0; });
// The run has ended ("Yes" to the exit question): the page leaves or says it has ended.
EM_JS(void, page_leave, (), { Module.page.leave(); });
EM_JS(void, page_flush_storage, (), { Module.page.flushStorage(); });
// After any file write, which may come before the page script has set up.
EM_JS(void, page_file_written, (), {
  if (Module.page) Module.page.flushStorage();
});
EM_JS(void, page_scenario_done, (int rc, const char* out), { Module.page.scenarioDone(rc, UTF8ToString(out)); });

// More steps than this in one animation callback means the page was held up (a slow machine, a
// debugger); the game then slows down rather than racing to catch up.
constexpr int kMaxStepsPerCallback = 4;

// The host's state first: the page's services read its renderer.
struct PageState {
  HostState h;
};

// The game in the page, and the page's services to it: its screen, the browser's tabs, the
// downloads, and the data packages that arrive after the first frame.
struct Page : PageState, RunScreen {
  Page() : RunScreen(h) {}
  void open_url(const std::string& url) override { page_open_url(url.c_str()); }
  bool can_offer_files() const override { return true; }
  void offer_file(const std::string& path) override {
    page_offer_file(path.c_str(), fs::path(path).filename().string().c_str());
    // The page's storage is no photo library: once the person has the file, the copy goes.
    if (fs::path(path).parent_path() == fs::path(h.photos)) {
      std::error_code ec;
      if (fs::remove(path, ec)) page_flush_storage();
    }
  }
  bool package_ready(const std::string& name) const override { return page_package_ready(name.c_str()) != 0; }

  GameFactory factory;
  HostInfo info;
  std::unique_ptr<Run> run;
  FingerNumbers fingers;
  bool mouse_down = false;
  bool first_frame_told = false;
  int css_width = 0, css_height = 0;
  double pixel_ratio = 0;
  double t0_ms = 0;  // the pacing's real-time origin, moved on by time spent held
  double held_since_ms = 0;
};

Page* the_page = nullptr;

// The canvas takes the whole page, at the device's pixels; the letterbox fits the game into it.
void fit_canvas(Page& p, bool force) {
  const int w = page_width(), hh = page_height();
  const double ratio = page_pixel_ratio();
  if (!force && w == p.css_width && hh == p.css_height && ratio == p.pixel_ratio) return;
  p.css_width = w;
  p.css_height = hh;
  p.pixel_ratio = ratio;
  SDL_SetWindowSize(p.h.window.get(), w, hh);
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(p.h.renderer->sdl(), &ow, &oh);
  const Letterbox lb = letterbox_for(std::max(1, ow), std::max(1, oh));
  p.h.renderer->set_letterbox(lb);
  // A page turned or resized: whatever stands against an edge follows it.
  if (p.run) p.run->engine->set_letterbox(lb);
}

void start(Page& p) {
  HostState& h = p.h;
  h.documents = std::string(kPageStorage) + "/documents";
  h.photos = std::string(kPageStorage) + "/photos";
  h.temp = "/tmp/" + identity().program;
  std::error_code ec;
  fs::create_directories(h.documents, ec);
  fs::create_directories(h.temp, ec);
  // A photo stays in the page's storage only until its download is offered: one an earlier visit
  // left (its alert answered "OK", the page closed first) is offered no more.
  bool stale_photos = false;
  for (const auto& entry : fs::directory_iterator(h.photos, ec)) stale_photos |= fs::remove(entry.path(), ec);
  if (stale_photos) page_flush_storage();
  h.wallclock = static_cast<int64_t>(std::time(nullptr));
  fit_canvas(p, true);
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(h.renderer->sdl(), &ow, &oh);
  // The page speaks the browser's languages (navigator.languages), as its loading screen did.
  std::vector<std::string> wanted;
  if (const char* tags = emscripten_run_script_string(
          "(navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || '']).join(',')")) {
    std::string_view rest = tags;
    for (size_t at; !rest.empty(); rest = at == std::string_view::npos ? std::string_view{} : rest.substr(at + 1)) {
      at = rest.find(',');
      if (!rest.substr(0, at).empty()) wanted.emplace_back(rest.substr(0, at));
    }
  }
  add_system_language(h, p.info, wanted);
  p.run = std::make_unique<Run>();
  // (Served before the game starts: it asks at once whether the steps' package is in, and loads
  // the sounds that are not there when it arrives.)
  start_run(h, *p.run, p, p.factory, letterbox_for(std::max(1, ow), std::max(1, oh)), h.wallclock);
  p.t0_ms = emscripten_get_now();
}

void pointer(Page& p, int finger, TouchPhase phase, float px, float py) {
  Engine& e = *p.run->engine;
  int ww = 0, wh = 0, ow = 0, oh = 0;
  SDL_GetWindowSize(p.h.window.get(), &ww, &wh);
  SDL_GetRendererOutputSize(p.h.renderer->sdl(), &ow, &oh);
  const float sx = ww ? static_cast<float>(ow) / ww : 1, sy = wh ? static_cast<float>(oh) / wh : 1;
  const Point at = e.letterbox.window_to_content(px * sx, py * sy);
  if (e.alerts.is_open()) {
    if (phase == TouchPhase::Ended) {
      if (int b = p.run->panel->button_at(at.x, at.y)) e.alerts.answer(b);
    }
    return;
  }
  e.touch.queue({finger, phase, at.x, at.y});
}

void back_key(Engine& e) {
  const std::string name = e.system.back_key_name();
  if (e.alerts.is_open()) {
    e.alerts.dismiss();
    return;
  }
  e.queue_key({name, true});
  e.queue_key({name, false});
}

void suspend(Page& p) {
  Engine& e = *p.run->engine;
  if (e.suspended()) return;
  p.held_since_ms = emscripten_get_now();
  e.send_app_event(AppEvent::Suspend);
}

void resume(Page& p) {
  Engine& e = *p.run->engine;
  if (!e.suspended()) return;
  const double held = emscripten_get_now() - p.held_since_ms;
  p.t0_ms += held;
  e.clock.pass_wall_time(std::llround(held * 1000.0));
  e.send_app_event(AppEvent::Resume);
}

// As the window does on closing: the run's exit event, then the run goes; the page then leaves
// once the saved files are stored.
void leave(Page& p) {
  emscripten_cancel_main_loop();
  p.run->engine->send_app_event(AppEvent::Exit);
  p.run.reset();
  page_leave();
}

void handle_events(Page& p) {
  Engine& e = *p.run->engine;
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_MOUSEBUTTONDOWN:
        if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT) {
          p.mouse_down = true;
          pointer(p, 0, TouchPhase::Began, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
        }
        break;
      case SDL_MOUSEMOTION:
        if (p.mouse_down && ev.motion.which != SDL_TOUCH_MOUSEID)
          pointer(p, 0, TouchPhase::Moved, static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y));
        break;
      case SDL_MOUSEBUTTONUP:
        if (p.mouse_down && ev.button.button == SDL_BUTTON_LEFT) {
          p.mouse_down = false;
          pointer(p, 0, TouchPhase::Ended, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
        }
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const int finger = ev.type == SDL_FINGERDOWN ? p.fingers.down(ev.tfinger.fingerId)
                           : ev.type == SDL_FINGERUP ? p.fingers.up(ev.tfinger.fingerId)
                                                     : p.fingers.find(ev.tfinger.fingerId);
        if (finger == 0) break;
        const TouchPhase phase = ev.type == SDL_FINGERDOWN ? TouchPhase::Began
                                 : ev.type == SDL_FINGERUP ? TouchPhase::Ended
                                                           : TouchPhase::Moved;
        int ww = 0, wh = 0;
        SDL_GetWindowSize(p.h.window.get(), &ww, &wh);
        pointer(p, finger, phase, ev.tfinger.x * static_cast<float>(ww), ev.tfinger.y * static_cast<float>(wh));
        break;
      }
      case SDL_KEYDOWN:
        if (ev.key.repeat) break;
        if (ev.key.keysym.sym == SDLK_ESCAPE || ev.key.keysym.scancode == SDL_SCANCODE_AC_BACK) {
          back_key(e);
        } else {
          std::string name = SDL_GetKeyName(ev.key.keysym.sym);
          for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
          e.queue_key({name, true});
          e.queue_key({name, false});
        }
        break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_HIDDEN || ev.window.event == SDL_WINDOWEVENT_MINIMIZED)
          suspend(p);
        else if (ev.window.event == SDL_WINDOWEVENT_SHOWN || ev.window.event == SDL_WINDOWEVENT_RESTORED)
          resume(p);
        break;
      default:
        break;
    }
  }
  for (int n = page_take_back_presses(); n > 0; --n) back_key(e);
}

void frame(void* arg) {
  Page& p = *static_cast<Page*>(arg);
  // The saved files come back from IndexedDB before the game reads any of them.
  if (!p.run) {
    if (!page_storage_ready()) return;
    start(p);
  }
  fit_canvas(p, false);
  handle_events(p);
  Engine& e = *p.run->engine;
  if (e.suspended()) return;
  // Fixed 60 Hz steps, as many as real time asks for: the display's own rate does not matter.
  const double real_ms = emscripten_get_now() - p.t0_ms;
  const int hold_after = page_hold_after();
  int steps = 0;
  while (steps < kMaxStepsPerCallback && real_ms >= static_cast<double>(Clock::frame_start_us(e.clock.frame())) / 1e3 &&
         (hold_after <= 0 || e.clock.frame() < hold_after)) {
    e.clock.advance_frame();
    e.run_frame(1.0 / 60.0);
    ++steps;
    if (Errors::instance().failed()) {
      std::cerr << "the app failed: " << Errors::instance().failure() << "\n";
      emscripten_cancel_main_loop();
      return;
    }
    if (e.system.exit_requested()) {
      leave(p);
      return;
    }
  }
  if (steps == kMaxStepsPerCallback || (hold_after > 0 && e.clock.frame() >= hold_after)) {
    // Held up: start pacing again from now instead of running every missed step.
    p.t0_ms = emscripten_get_now() - static_cast<double>(Clock::frame_start_us(e.clock.frame())) / 1e3;
  }
  if (steps == 0) return;
  draw(p.h, *p.run);
  p.h.renderer->present();
  if (!p.first_frame_told) {
    p.first_frame_told = true;
    page_first_frame();
  }
}

void prepare_page_platform() {
  PlatformTraits& traits = platform_traits();
  traits.threads = false;
  // The saves folder lives in memory until the page copies it into IndexedDB.
  traits.after_write = [] { page_file_written(); };
  // The page's data packages are mounted at the root of its file system.
  files::set_data_dir("/");
}

// Starts the game in the page's canvas and returns at once; the browser's animation callback
// runs every frame from then on, on the same fixed 60 Hz step as the window.
void run_browser(HostState& h, const GameFactory& factory, const HostInfo& info) {
  // Touches arrive as fingers; the mouse is finger 0, never a touch's echo.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Keys the page needs (reload, developer tools) stay the browser's.
  SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
  auto* page = new Page;  // lives as long as the page: the browser calls its frame until it closes
  the_page = page;
  page->h = std::move(h);
  page->factory = factory;
  page->info = info;
  if (!init_video(page->h, false)) {
    std::cerr << "no renderer in this browser: " << SDL_GetError() << "\n";
    return;
  }
  page_open_storage(kPageStorage);
  // 0: the browser's animation callback paces the calls.
  emscripten_set_main_loop_arg(frame, page, 0, 0);
}

// The browser build's backend: the game in the page, or a scenario the page asked for
// (`index.html?scenario=...`) played at once on simulated time.
class BrowserBackend : public Backend {
 public:
  void prepare() override { prepare_page_platform(); }
  int play(HostState& h, const GameFactory& factory, const HostInfo& info) override {
    if (!h.options.scenario.empty()) {
      const int rc = ScenarioRunner().play(h, factory, info);
      h.renderer.reset();
      h.window.reset();
      // The page hears of the end, with the exit code and the folder of its shots and dumps.
      page_scenario_done(rc, h.options.out.c_str());
      return rc;
    }
    // The game runs on from the browser's frames after main has returned.
    run_browser(h, factory, info);
    return 0;
  }
};

}  // namespace

std::unique_ptr<Backend> build_backend() { return std::make_unique<BrowserBackend>(); }

}  // namespace eng::host

// The page was hidden (0) or shown again (1): the game's clock and its sounds stop at once, not
// at the next animation callback (a hidden page may get none while its sound plays on).
extern "C" EMSCRIPTEN_KEEPALIVE void host_page_visible(int visible) {
  using eng::host::the_page;
  if (!the_page || !the_page->run) return;
  if (visible)
    eng::host::resume(*the_page);
  else
    eng::host::suspend(*the_page);
}

// The running game as a scenario dump shows it (JSON), for the page's tests; "null" before the
// game has started. The text stays valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* host_page_state() {
  static std::string text;
  using eng::host::the_page;
  if (!the_page || !the_page->run) {
    text = "null";
  } else {
    eng::Engine& e = *the_page->run->engine;
    nlohmann::json j = eng::dump_run(e, the_page->run->game->state());
    j["frame"] = e.clock.frame();
    // The drawing buffer's size and where the content area lies in it, for a touch at a drawn place.
    const eng::Letterbox& lb = e.letterbox;
    j["letterbox"] = {{"width", lb.window_width},
                      {"height", lb.window_height},
                      {"scale", lb.scale()},
                      {"origin", {lb.screen_origin_x(), lb.screen_origin_y()}}};
    j["suspended"] = e.suspended();
    // What the browser's sound output is given: sounds playing, and sounds held, music included.
    int playing = 0, held = 0;
    for (int ch = 0, n = Mix_AllocateChannels(-1); ch < n; ++ch) {
      if (Mix_Paused(ch))
        ++held;
      else if (Mix_Playing(ch))
        ++playing;
    }
    if (Mix_PlayingMusic()) ++(Mix_PausedMusic() ? held : playing);
    j["sound_out"] = {{"playing", playing}, {"held", held}};
    // Where each button of the open alert stands, found as a touch finds it (content points).
    nlohmann::json buttons = nlohmann::json::array();
    if (e.alerts.is_open()) {
      eng::host::draw(the_page->h, *the_page->run);  // the panel follows the alert at a drawing
      std::map<int, std::pair<eng::Point, int>> found;
      for (int y = 0; y < 480; y += 2)
        for (int x = 0; x < 320; x += 2)
          if (int b = the_page->run->panel->button_at(static_cast<float>(x), static_cast<float>(y))) {
            auto& [sum, n] = found[b];
            sum.x += static_cast<float>(x);
            sum.y += static_cast<float>(y);
            ++n;
          }
      for (const auto& [b, at] : found) buttons.push_back({at.first.x / at.second, at.first.y / at.second});
    }
    j["alert_buttons"] = buttons;
    text = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  return text.c_str();
}
