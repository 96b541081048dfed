#include "engine/host/window_host.h"

#include <SDL.h>

#include <cctype>
#include <cmath>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <sstream>

#include <unistd.h>

#include "engine/core/errors.h"
#include "engine/core/identity.h"
#include "engine/core/translations.h"
#include "engine/host/folder_lock.h"
#include "engine/host/scenario_runner.h"
#include "engine/host/scenario.h"
#include "engine/host/start_clock.h"
#include "engine/host/window_size.h"
#include "engine/platform/files.h"
#include "engine/platform/system.h"

namespace eng::host {

namespace fs = std::filesystem;

namespace {

std::string fmt(float v) {
  std::ostringstream s;
  s << std::round(v * 100) / 100;
  return s.str();
}

// The demo's output goes where it was started when that is the user's own folder; else (the
// desktop menu's folder, or / even as root) into the user's cache.
std::string demo_folder_here() {
  DemoPlace place;
  std::error_code ec;
  place.cwd = fs::current_path(ec).string();
  const char* home = std::getenv("HOME");
  const char* cache = std::getenv("XDG_CACHE_HOME");
  // The working folder comes with its links resolved, so the home folder is compared so too.
  place.home = home && *home ? fs::weakly_canonical(home, ec).string() : "";
  place.cache_home = cache ? cache : "";
  place.cwd_writable = access(".", W_OK) == 0;
  return host::demo_out_folder(place, identity().program);
}

int stopped_exit_code() {
  std::cerr << "stopped by signal " << stop_signal << " (" << strsignal(stop_signal) << ")\n";
  return 128 + stop_signal;
}

// The window's services: its screen, and the desktop's browser for an address.
class WindowServices : public RunScreen {
 public:
  using RunScreen::RunScreen;
  void open_url(const std::string& url) override { SDL_OpenURL(url.c_str()); }
  // The desktop's pictures folder, found once.
  std::string photos_dir() override {
    if (photos_.empty()) photos_ = (fs::path(xdg_pictures_dir()) / identity().photos_folder).string();
    return photos_;
  }

 private:
  std::string photos_;
};

// One window session, from its saved files to its last frame.
class WindowSession {
 public:
  WindowSession(HostState& h, const HostInfo& info) : h_(h), info_(info), services_(h) {}
  // As run_window.
  int run(const GameFactory& factory);

 private:
  // The saves folder, the remembered size and the lock on the folder; a code to end with when
  // the window must not open.
  std::optional<int> open_saves();
  // After the window: its folders, its kiosk grab and its first letterbox.
  void open_window();
  bool open_recording();
  void close();

  void handle_event(Engine& e, const SDL_Event& ev);
  void pointer(Engine& e, int finger, TouchPhase phase, float px, float py);
  void finger(Engine& e, const SDL_Event& ev);
  void key(Engine& e, const SDL_KeyboardEvent& key);
  void toggle_fullscreen();
  void window_event(Engine& e, const SDL_WindowEvent& ev);
  void suspend(Engine& e);
  void resume(Engine& e);
  // Whether the adults' key combination has been held long enough to leave a kiosk.
  bool kiosk_leaves(Engine& e);
  // Shows a kiosk's window again, fullscreen and in front, when it was minimised or hidden.
  void kiosk_to_front();
  // Holds the loop back to 60 frames a second of real time, less time spent suspended.
  void pace(Engine& e) const;
  bool is_fullscreen() const { return (SDL_GetWindowFlags(h_.window.get()) & SDL_WINDOW_FULLSCREEN) != 0; }

  HostState& h_;
  const HostInfo& info_;
  bool kiosk_ = false;
  std::string size_file_;
  FolderLock lock_;
  // The size to remember is the last one the window had outside fullscreen.
  WindowSize windowed_;
  Letterbox lb_;
  ScenarioRecorder rec_;
  WindowServices services_;
  std::unique_ptr<Run> run_;
  FingerNumbers fingers_;
  bool mouse_down_ = false;
  bool quit_ = false;
  KioskExitHold kiosk_exit_;
  bool kiosk_exit_told_ = false;
  int64_t next_frame_ = 0;  // the frame the events being handled go to
  Uint64 freq_ = 0, t0_ = 0;
  Uint64 held_ticks_ = 0;  // real time spent suspended, left out of the frame pacing
  Uint64 held_since_ = 0;
};

std::optional<int> WindowSession::open_saves() {
  // A window speaks the desktop's language; the runner and a replay only a scenario's.
  add_system_language(h_, info_, wanted_languages([](const char* name) -> const char* { return std::getenv(name); }));
  WindowSettings ws = info_.window_settings ? info_.window_settings(h_.options.settings) : WindowSettings{};
  // One folder name: a slash would move the saved files somewhere else entirely.
  if (!files::is_plain_name(ws.maker)) ws.maker.clear();
  kiosk_ = h_.options.kiosk || ws.kiosk;
  if (kiosk_) {
    h_.options.fullscreen = true;
    SDL_SetHint(SDL_HINT_WINDOWS_NO_CLOSE_ON_ALT_F4, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  }
  // No maker: the saved files lie straight under the XDG data folder, in the saves folder.
  const files::SavesFolder saves = files::find_saves_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"),
                                                            ws.maker, identity().saves_folder);
  h_.documents = saves.dir;
  if (saves.dir.empty())
    std::cerr << log_prefix() << "no folder for the saved files (" << saves.problem
              << "): the game plays without saving\n";
  // Beside the saved files, not among them: a recording copies those, and dumps list them.
  if (!saves.dir.empty()) {
    const fs::path dir(saves.dir);
    size_file_ = (dir.parent_path() / (dir.filename().string() + ".window.json")).string();
    // One that is there but cannot be read is left as it is, and not written at the end either.
    const auto check = files::read_regular_file(size_file_, kWindowSizeFileBytes, false);
    if (check.status == files::FileRead::Status::Unreadable) {
      files::report_unreadable(size_file_, check.reason);
      size_file_.clear();
    }
  }
  // One window per saves folder: a second one would write the same files at the same time.
  if (std::string why; !h_.documents.empty()) {
    const FolderLock::Outcome taken = lock_.take(h_.documents, why);
    if (taken == FolderLock::Outcome::Elsewhere) {
      std::cerr << "the game is already running on " << h_.documents << "; not starting a second window\n";
      return 0;
    }
    if (taken == FolderLock::Outcome::Failed) std::cerr << "cannot lock the saves folder (" << why << ")\n";
  }
  // A recording never replaces an older one's files: refused before anything is written.
  if (std::string why; !h_.options.record.empty() && !ScenarioRecorder::can_record(h_.options.record, why)) {
    std::cerr << why << "\n";
    return 2;
  }
  if (!h_.options.size_given && !size_file_.empty()) {
    if (const auto last = read_window_size(size_file_)) {
      h_.options.width = last->width;
      h_.options.height = last->height;
    }
  }
  return std::nullopt;
}

void WindowSession::open_window() {
  windowed_ = {h_.options.width, h_.options.height};
  const Identity& id = identity();
  std::error_code ec;
  h_.temp = (fs::temp_directory_path(ec) / (id.program + "-" + std::to_string(getpid()))).string();
  fs::create_directories(h_.temp, ec);
  if (kiosk_) {
    // Alt+F4, Alt+Tab and the like reach the game (which ignores them), not the window manager.
    SDL_SetWindowKeyboardGrab(h_.window.get(), SDL_TRUE);
    std::cerr << "kiosk: hold Ctrl+Alt+Q for two seconds to leave\n";
  }
  h_.wallclock = static_cast<int64_t>(std::time(nullptr));
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");

  // Presenting on the display's refresh does not tear; the game still steps at a fixed 60 Hz
  // (pace), so a recording replays the same whatever the display. Where the renderer cannot,
  // the loop paces itself alone.
  SDL_RenderSetVSync(h_.renderer->sdl(), 1);
  int w = 0, hh = 0;
  SDL_PumpEvents();  // a fullscreen window takes its size from the window manager
  SDL_GetRendererOutputSize(h_.renderer->sdl(), &w, &hh);
  lb_ = letterbox_for(w, hh);
  h_.renderer->set_letterbox(lb_);
}

bool WindowSession::open_recording() {
  if (h_.options.record.empty()) return true;
  // The drawing size the session starts with, so its replay has the same letterbox whatever
  // size the window opened at (remembered, fullscreen or high-DPI).
  RecordingStart start{lb_.window_width, lb_.window_height, h_.options.seed, h_.wallclock,
                       h_.options.settings, h_.options.server, h_.documents};
  std::string why;
  if (rec_.open(h_.options.record, start, why)) return true;
  std::cerr << why << "\n";
  h_.renderer.reset();
  std::error_code ec;
  fs::remove_all(h_.temp, ec);
  return false;
}

int WindowSession::run(const GameFactory& factory) {
  if (const std::optional<int> rc = open_saves()) return *rc;
  start_phase("saves folder");
  if (!init_video(h_, false)) return -1;
  start_phase("window and renderer");
  open_window();
  if (!open_recording()) return 2;
  run_ = std::make_unique<Run>();
  start_run(h_, *run_, services_, factory, lb_, h_.wallclock);
  bool first = true;
  freq_ = SDL_GetPerformanceFrequency();
  t0_ = SDL_GetPerformanceCounter();
  while (!quit_ && !stop_signal && (kiosk_ || !run_->engine->system.exit_requested())) {
    Engine& e = *run_->engine;
    next_frame_ = e.clock.frame() + 1;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) handle_event(e, ev);
    if (kiosk_ && kiosk_leaves(e)) break;
    // A window manager may iconify it without an event that reached us.
    if (kiosk_ && (SDL_GetWindowFlags(h_.window.get()) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN))) kiosk_to_front();
    if (e.suspended()) {
      // Frozen: no frame, no drawing; sleep until the next event.
      SDL_WaitEventTimeout(nullptr, 250);
      continue;
    }
    // Fixed 60 Hz steps keep a windowed session replayable from its recording.
    e.clock.advance_frame();
    e.run_frame(1.0 / 60.0);
    if (Errors::instance().failed()) return 1;
    if (first) start_phase("first frame run");
    draw(h_, *run_);
    if (first) start_phase("first frame drawn");
    h_.renderer->present();
    if (first) {
      first_frame_presented();
      first = false;
      if (exit_after_first_frame()) break;
    }
    pace(e);
  }
  close();
  return 0;
}

void WindowSession::close() {
  if (!size_file_.empty() && !write_window_size(size_file_, windowed_))
    std::cerr << "cannot write the window size to " << size_file_ << "\n";
  rec_.finish(run_->engine->clock.frame());
  run_->engine->send_app_event(AppEvent::Exit);
  run_.reset();
  h_.renderer.reset();
  std::error_code ec;
  fs::remove_all(h_.temp, ec);
}

void WindowSession::pace(Engine& e) const {
  // With vsync the present waits for the display; the delay only holds back a faster display.
  const double due = static_cast<double>(Clock::frame_start_us(e.clock.frame())) / 1e6;
  const double real = static_cast<double>(SDL_GetPerformanceCounter() - t0_ - held_ticks_) / static_cast<double>(freq_);
  if (due > real) SDL_Delay(static_cast<Uint32>((due - real) * 1000));
}

bool WindowSession::kiosk_leaves(Engine& e) {
  const Uint8* keys = SDL_GetKeyboardState(nullptr);
  const SDL_Keymod mod = SDL_GetModState();
  // The key that types "q" in the user's layout, wherever it sits.
  const bool held = keys[SDL_GetScancodeFromKey(SDLK_q)] && (mod & KMOD_CTRL) && (mod & KMOD_ALT);
  const double now_s = static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(freq_);
  if (kiosk_exit_.leaves(held, now_s)) return true;
  if (e.system.exit_requested() && !kiosk_exit_told_) {
    kiosk_exit_told_ = true;
    std::cerr << "kiosk: the game asked to close; hold Ctrl+Alt+Q for two seconds to leave\n";
  }
  return false;
}

void WindowSession::kiosk_to_front() {
  SDL_Window* w = h_.window.get();
  const Uint32 flags = SDL_GetWindowFlags(w);
  if (flags & SDL_WINDOW_HIDDEN) SDL_ShowWindow(w);
  if (flags & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(w);
  if (!is_fullscreen()) SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_RaiseWindow(w);
}

void WindowSession::suspend(Engine& e) {
  if (e.suspended()) return;
  rec_.line(next_frame_, "suspend");
  held_since_ = SDL_GetPerformanceCounter();
  e.send_app_event(AppEvent::Suspend);
}

void WindowSession::resume(Engine& e) {
  if (!e.suspended()) return;
  const Uint64 ticks = SDL_GetPerformanceCounter() - held_since_;
  held_ticks_ += ticks;
  const auto us = static_cast<int64_t>(static_cast<double>(ticks) * 1e6 / static_cast<double>(freq_));
  // The wall clock moved on while the game stood still (before listeners read it).
  e.clock.pass_wall_time(us);
  rec_.held(us);
  rec_.line(next_frame_, "resume");
  e.send_app_event(AppEvent::Resume);
}

void WindowSession::pointer(Engine& e, int finger, TouchPhase phase, float px, float py) {
  int ww = 0, wh = 0, ow = 0, oh = 0;
  SDL_GetWindowSize(h_.window.get(), &ww, &wh);
  SDL_GetRendererOutputSize(h_.renderer->sdl(), &ow, &oh);
  const float sx = ww ? static_cast<float>(ow) / ww : 1, sy = wh ? static_cast<float>(oh) / wh : 1;
  const Point p = e.letterbox.window_to_content(px * sx, py * sy);
  if (e.alerts.is_open()) {
    if (phase == TouchPhase::Ended) {
      if (int b = run_->panel->button_at(p.x, p.y)) {
        rec_.line(next_frame_, "alert " + std::to_string(b));
        e.alerts.answer(b);
      }
    }
    return;
  }
  e.touch.queue({finger, phase, p.x, p.y});
  const char* op = phase == TouchPhase::Began   ? "down"
                   : phase == TouchPhase::Moved ? "move"
                   : phase == TouchPhase::Ended ? "up"
                                                : "cancel";
  if (phase == TouchPhase::Cancelled)
    rec_.line(next_frame_, "cancel " + std::to_string(finger));
  else
    rec_.line(next_frame_, std::string(op) + " " + std::to_string(finger) + " " + fmt(p.x) + " " + fmt(p.y));
}

void WindowSession::finger(Engine& e, const SDL_Event& ev) {
  int ww = 0, wh = 0;
  SDL_GetWindowSize(h_.window.get(), &ww, &wh);
  const int finger = ev.type == SDL_FINGERDOWN ? fingers_.down(ev.tfinger.fingerId)
                     : ev.type == SDL_FINGERUP ? fingers_.up(ev.tfinger.fingerId)
                                               : fingers_.find(ev.tfinger.fingerId);
  if (finger == 0) return;
  const TouchPhase phase = ev.type == SDL_FINGERDOWN ? TouchPhase::Began
                           : ev.type == SDL_FINGERUP ? TouchPhase::Ended
                                                     : TouchPhase::Moved;
  pointer(e, finger, phase, ev.tfinger.x * static_cast<float>(ww), ev.tfinger.y * static_cast<float>(wh));
}

void WindowSession::toggle_fullscreen() {
  if (!is_fullscreen()) {
    SDL_GetWindowSize(h_.window.get(), &windowed_.width, &windowed_.height);
    SDL_SetWindowFullscreen(h_.window.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    // Back to the size it had: SDL may otherwise keep the screen's size for it.
    SDL_SetWindowFullscreen(h_.window.get(), 0);
    SDL_SetWindowSize(h_.window.get(), windowed_.width, windowed_.height);
  }
}

void WindowSession::key(Engine& e, const SDL_KeyboardEvent& key) {
  // A kiosk stays fullscreen, and a key pressed with Ctrl, Alt or the system key is nobody's
  // there (Alt+F4, the adults' Ctrl+Alt+Q): only plain keys reach the game.
  if (kiosk_ && (key.keysym.sym == SDLK_F11 || (key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)))) return;
  // The window's own key: the game never sees it, so a recording has no line for it.
  if (key.keysym.sym == SDLK_F11) {
    if (!key.repeat) toggle_fullscreen();
    return;
  }
  if (key.repeat) return;
  std::string name = SDL_GetKeyName(key.keysym.sym);
  for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // Escape and the hardware back key stand for the platform's back key.
  if (key.keysym.scancode == SDL_SCANCODE_AC_BACK || key.keysym.sym == SDLK_ESCAPE) name = e.system.back_key_name();
  if (e.alerts.is_open() && name == e.system.back_key_name()) {
    rec_.line(next_frame_, "alert dismiss");
    e.alerts.dismiss();
    return;
  }
  rec_.line(next_frame_, "key " + (name == e.system.back_key_name() ? std::string("back") : name));
  e.queue_key({name, true});
  e.queue_key({name, false});
}

void WindowSession::window_event(Engine& e, const SDL_WindowEvent& ev) {
  if (ev.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
    // The event's own size: SDL's idea of the window's may still be the fullscreen one.
    if (!is_fullscreen()) windowed_ = {ev.data1, ev.data2};
    int w = 0, hh = 0;
    SDL_GetRendererOutputSize(h_.renderer->sdl(), &w, &hh);
    if (w != e.letterbox.window_width || hh != e.letterbox.window_height)
      rec_.line(next_frame_, "resize " + std::to_string(w) + " " + std::to_string(hh));
    h_.renderer->set_letterbox(letterbox_for(w, hh));
    e.set_letterbox(letterbox_for(w, hh));
  } else if (ev.event == SDL_WINDOWEVENT_MINIMIZED || ev.event == SDL_WINDOWEVENT_HIDDEN) {
    // A kiosk is not left by iconifying it (Alt+Tab under a window manager): it comes back.
    if (kiosk_)
      kiosk_to_front();
    else
      suspend(e);
  } else if (ev.event == SDL_WINDOWEVENT_RESTORED || ev.event == SDL_WINDOWEVENT_MAXIMIZED ||
             ev.event == SDL_WINDOWEVENT_SHOWN) {
    // A minimised window may come back maximised, or only as shown again.
    resume(e);
  }
}

void WindowSession::handle_event(Engine& e, const SDL_Event& ev) {
  switch (ev.type) {
    case SDL_QUIT:
      // Closing the window (its button, Alt+F4 through the window manager) ends the game,
      // except in a kiosk.
      if (!kiosk_) quit_ = true;
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT) {
        mouse_down_ = true;
        pointer(e, 0, TouchPhase::Began, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
      }
      break;
    case SDL_MOUSEMOTION:
      if (mouse_down_ && ev.motion.which != SDL_TOUCH_MOUSEID)
        pointer(e, 0, TouchPhase::Moved, static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y));
      break;
    case SDL_MOUSEBUTTONUP:
      if (mouse_down_ && ev.button.button == SDL_BUTTON_LEFT) {
        mouse_down_ = false;
        pointer(e, 0, TouchPhase::Ended, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
      }
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      finger(e, ev);
      break;
    case SDL_KEYDOWN:
      key(e, ev.key);
      break;
    case SDL_WINDOWEVENT:
      window_event(e, ev.window);
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      suspend(e);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      resume(e);
      break;
    default:
      break;
  }
}

// The native build's backend: a window, or the runner when a scenario is given or no display
// can show one.
class NativeBackend : public Backend {
 public:
  // Without XDG_RUNTIME_DIR no Wayland display can be reached (short of a full socket path),
  // and trying prints an error line of Wayland's own: the other drivers are tried as before.
  void prepare() override {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!SDL_GetHint(SDL_HINT_VIDEODRIVER) && !(runtime && *runtime) && !(wayland && *wayland == '/'))
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm,offscreen");
  }
  int play(HostState& h, const GameFactory& factory, const HostInfo& info) override;

 private:
  static int play_headless(HostState& h, const GameFactory& factory, const HostInfo& info) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    return ScenarioRunner().play(h, factory, info);
  }
};

int NativeBackend::play(HostState& h, const GameFactory& factory, const HostInfo& info) {
  int rc;
  if (!h.options.scenario.empty()) {
    rc = play_headless(h, factory, info);
  } else {
    rc = run_window(h, factory, info);
    if (rc < 0) {
      // No display: play the demo headless so there is something to look at.
      std::cerr << "no display (" << SDL_GetError() << "); running the demo scenario headless\n";
      h.renderer.reset();
      h.window.reset();
      SDL_Quit();
      h.options.scenario = (fs::path(files::data_dir()) / info.demo_scenario).string();
      h.options.out = demo_folder_here();
      rc = play_headless(h, factory, info);
      if (rc == 0) std::cout << "screenshots and dumps: " << fs::absolute(h.options.out).string() << "\n";
    }
  }
  h.renderer.reset();
  h.window.reset();
  SDL_Quit();
  if (stop_signal) return stopped_exit_code();
  return rc;
}

}  // namespace

int run_window(HostState& h, const GameFactory& factory, const HostInfo& info) {
  return WindowSession(h, info).run(factory);
}

std::unique_ptr<Backend> build_backend() { return std::make_unique<NativeBackend>(); }

}  // namespace eng::host
