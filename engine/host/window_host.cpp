#include "engine/host/window_host.h"

#include <SDL.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <sstream>

#include <unistd.h>

#include "engine/core/errors.h"
#include "engine/core/identity.h"
#include "engine/host/folder_lock.h"
#include "engine/host/scenario.h"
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

}  // namespace

int run_window(HostState& h, const GameFactory& factory, const HostInfo& info) {
  WindowSettings ws = info.window_settings ? info.window_settings(h.options.settings) : WindowSettings{};
  // One folder name: a slash would move the saved files somewhere else entirely.
  if (!files::is_plain_name(ws.maker)) ws.maker.clear();
  const bool kiosk = h.options.kiosk || ws.kiosk;
  if (kiosk) {
    h.options.fullscreen = true;
    SDL_SetHint(SDL_HINT_WINDOWS_NO_CLOSE_ON_ALT_F4, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  }
  // No maker: the saved files lie straight under the XDG data folder, in the saves folder.
  const Identity& id = identity();
  const files::SavesFolder saves = files::find_saves_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"),
                                                            ws.maker, id.saves_folder);
  h.documents = saves.dir;
  if (saves.dir.empty())
    std::cerr << log_prefix() << "no folder for the saved files (" << saves.problem
              << "): the game plays without saving\n";
  // Beside the saved files, not among them: a recording copies those, and dumps list them.
  std::string size_file;
  if (!saves.dir.empty()) {
    const fs::path dir(saves.dir);
    size_file = (dir.parent_path() / (dir.filename().string() + ".window.json")).string();
    // One that is there but cannot be read is left as it is, and not written at the end either.
    const auto check = files::read_regular_file(size_file, kWindowSizeFileBytes, false);
    if (check.status == files::FileRead::Status::Unreadable) {
      files::report_unreadable(size_file, check.reason);
      size_file.clear();
    }
  }
  // One window per saves folder: a second one would write the same files at the same time.
  FolderLock lock;
  if (std::string why; !h.documents.empty()) {
    const FolderLock::Outcome taken = lock.take(h.documents, why);
    if (taken == FolderLock::Outcome::Elsewhere) {
      std::cerr << "the game is already running on " << h.documents << "; not starting a second window\n";
      return 0;
    }
    if (taken == FolderLock::Outcome::Failed) std::cerr << "cannot lock the saves folder (" << why << ")\n";
  }
  // A recording never replaces an older one's files: refused before anything is written.
  if (std::string why; !h.options.record.empty() && !ScenarioRecorder::can_record(h.options.record, why)) {
    std::cerr << why << "\n";
    return 2;
  }
  if (!h.options.size_given && !size_file.empty()) {
    if (const auto last = read_window_size(size_file)) {
      h.options.width = last->width;
      h.options.height = last->height;
    }
  }
  if (!init_video(h, false)) return -1;
  // The size to remember is the last one the window had outside fullscreen.
  WindowSize windowed{h.options.width, h.options.height};
  auto is_fullscreen = [&] { return (SDL_GetWindowFlags(h.window.get()) & SDL_WINDOW_FULLSCREEN) != 0; };
  std::error_code ec;
  h.temp = (fs::temp_directory_path(ec) / (id.program + "-" + std::to_string(getpid()))).string();
  fs::create_directories(h.temp, ec);
  h.photos = (fs::path(xdg_pictures_dir()) / id.photos_folder).string();
  if (kiosk) {
    // Alt+F4, Alt+Tab and the like reach the game (which ignores them), not the window manager.
    SDL_SetWindowKeyboardGrab(h.window.get(), SDL_TRUE);
    std::cerr << "kiosk: hold Ctrl+Alt+Q for two seconds to leave\n";
  }
  int kiosk_exit_held = 0;  // frames Ctrl+Alt+Q has been held
  bool kiosk_exit_told = false;
  h.wallclock = static_cast<int64_t>(std::time(nullptr));
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");

  // Presenting on the display's refresh does not tear; the game still steps at a fixed 60 Hz
  // (below), so a recording replays the same whatever the display. Where the renderer cannot,
  // the loop paces itself alone.
  SDL_RenderSetVSync(h.renderer->sdl(), 1);
  int w = 0, hh = 0;
  SDL_PumpEvents();  // a fullscreen window takes its size from the window manager
  SDL_GetRendererOutputSize(h.renderer->sdl(), &w, &hh);
  Letterbox lb = letterbox_for(w, hh);
  h.renderer->set_letterbox(lb);
  ScenarioRecorder rec;
  if (!h.options.record.empty()) {
    // The drawing size the session starts with, so its replay has the same letterbox whatever
    // size the window opened at (remembered, fullscreen or high-DPI).
    RecordingStart start{w, hh, h.options.seed, h.wallclock, h.options.settings, h.options.server, h.documents};
    std::string why;
    if (!rec.open(h.options.record, start, why)) {
      std::cerr << why << "\n";
      h.renderer.reset();
      fs::remove_all(h.temp, ec);
      return 2;
    }
  }

  auto run = std::make_unique<Run>();
  start_run(h, *run, factory, lb, h.wallclock);
  FingerNumbers fingers;
  bool mouse_down = false;
  const Uint64 freq = SDL_GetPerformanceFrequency();
  const Uint64 t0 = SDL_GetPerformanceCounter();
  Uint64 held_ticks = 0;  // real time spent suspended, left out of the frame pacing
  Uint64 held_since = 0;
  bool quit = false;
  while (!quit && !stop_signal && (kiosk || !run->engine->system.exit_requested())) {
    Engine& e = *run->engine;
    const int64_t next_frame = e.clock.frame() + 1;
    auto suspend = [&] {
      if (e.suspended()) return;
      rec.line(next_frame, "suspend");
      held_since = SDL_GetPerformanceCounter();
      e.send_app_event(AppEvent::Suspend);
    };
    auto resume = [&] {
      if (!e.suspended()) return;
      const Uint64 ticks = SDL_GetPerformanceCounter() - held_since;
      held_ticks += ticks;
      const auto us = static_cast<int64_t>(static_cast<double>(ticks) * 1e6 / static_cast<double>(freq));
      // The wall clock moved on while the game stood still (before listeners read it).
      e.clock.pass_wall_time(us);
      rec.held(us);
      rec.line(next_frame, "resume");
      e.send_app_event(AppEvent::Resume);
    };
    auto pointer = [&](int finger, TouchPhase phase, float px, float py) {
      int ww = 0, wh = 0, ow = 0, oh = 0;
      SDL_GetWindowSize(h.window.get(), &ww, &wh);
      SDL_GetRendererOutputSize(h.renderer->sdl(), &ow, &oh);
      const float sx = ww ? static_cast<float>(ow) / ww : 1, sy = wh ? static_cast<float>(oh) / wh : 1;
      const Point p = e.letterbox.window_to_content(px * sx, py * sy);
      if (e.alerts.is_open()) {
        if (phase == TouchPhase::Ended) {
          if (int b = run->panel->button_at(p.x, p.y)) {
            rec.line(next_frame, "alert " + std::to_string(b));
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
        rec.line(next_frame, "cancel " + std::to_string(finger));
      else
        rec.line(next_frame, std::string(op) + " " + std::to_string(finger) + " " + fmt(p.x) + " " + fmt(p.y));
    };
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      switch (ev.type) {
        case SDL_QUIT:
          // Closing the window (its button, Alt+F4 through the window manager) ends the game,
          // except in a kiosk.
          if (!kiosk) quit = true;
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT) {
            mouse_down = true;
            pointer(0, TouchPhase::Began, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
          }
          break;
        case SDL_MOUSEMOTION:
          if (mouse_down && ev.motion.which != SDL_TOUCH_MOUSEID)
            pointer(0, TouchPhase::Moved, static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y));
          break;
        case SDL_MOUSEBUTTONUP:
          if (mouse_down && ev.button.button == SDL_BUTTON_LEFT) {
            mouse_down = false;
            pointer(0, TouchPhase::Ended, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
          }
          break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
          int ww = 0, wh = 0;
          SDL_GetWindowSize(h.window.get(), &ww, &wh);
          const int finger = ev.type == SDL_FINGERDOWN ? fingers.down(ev.tfinger.fingerId)
                             : ev.type == SDL_FINGERUP ? fingers.up(ev.tfinger.fingerId)
                                                       : fingers.find(ev.tfinger.fingerId);
          if (finger == 0) break;
          const TouchPhase phase = ev.type == SDL_FINGERDOWN ? TouchPhase::Began
                                   : ev.type == SDL_FINGERUP ? TouchPhase::Ended
                                                             : TouchPhase::Moved;
          pointer(finger, phase, ev.tfinger.x * static_cast<float>(ww), ev.tfinger.y * static_cast<float>(wh));
          break;
        }
        case SDL_KEYDOWN:
          // A kiosk stays fullscreen, and a key pressed with Ctrl, Alt or the system key is
          // nobody's there (Alt+F4, the adults' Ctrl+Alt+Q): only plain keys reach the game.
          if (kiosk && (ev.key.keysym.sym == SDLK_F11 || (ev.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI))))
            break;
          // The window's own key: the game never sees it, so a recording has no line for it.
          if (ev.key.keysym.sym == SDLK_F11) {
            if (!ev.key.repeat && !is_fullscreen()) {
              SDL_GetWindowSize(h.window.get(), &windowed.width, &windowed.height);
              SDL_SetWindowFullscreen(h.window.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
            } else if (!ev.key.repeat) {
              // Back to the size it had: SDL may otherwise keep the screen's size for it.
              SDL_SetWindowFullscreen(h.window.get(), 0);
              SDL_SetWindowSize(h.window.get(), windowed.width, windowed.height);
            }
            break;
          }
          if (!ev.key.repeat) {
            std::string name;
            name = SDL_GetKeyName(ev.key.keysym.sym);
            for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            // Escape and the hardware back key stand for the platform's back key.
            if (ev.key.keysym.scancode == SDL_SCANCODE_AC_BACK || ev.key.keysym.sym == SDLK_ESCAPE)
              name = e.system.back_key_name();
            if (e.alerts.is_open() && name == e.system.back_key_name()) {
              rec.line(next_frame, "alert dismiss");
              e.alerts.dismiss();
              break;
            }
            rec.line(next_frame, "key " + (name == e.system.back_key_name() ? std::string("back") : name));
            e.queue_key({name, true});
            e.queue_key({name, false});
          }
          break;
        case SDL_WINDOWEVENT:
          if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            // The event's own size: SDL's idea of the window's may still be the fullscreen one.
            if (!is_fullscreen()) windowed = {ev.window.data1, ev.window.data2};
            SDL_GetRendererOutputSize(h.renderer->sdl(), &w, &hh);
            if (w != e.letterbox.window_width || hh != e.letterbox.window_height)
              rec.line(next_frame, "resize " + std::to_string(w) + " " + std::to_string(hh));
            h.renderer->set_letterbox(letterbox_for(w, hh));
            e.set_letterbox(letterbox_for(w, hh));
          } else if (ev.window.event == SDL_WINDOWEVENT_MINIMIZED || ev.window.event == SDL_WINDOWEVENT_HIDDEN) {
            suspend();
          } else if (ev.window.event == SDL_WINDOWEVENT_RESTORED || ev.window.event == SDL_WINDOWEVENT_MAXIMIZED ||
                     ev.window.event == SDL_WINDOWEVENT_SHOWN) {
            // A minimised window may come back maximised, or only as shown again.
            resume();
          }
          break;
        case SDL_APP_WILLENTERBACKGROUND:
          suspend();
          break;
        case SDL_APP_DIDENTERFOREGROUND:
          resume();
          break;
        default:
          break;
      }
    }
    if (kiosk) {
      const Uint8* keys = SDL_GetKeyboardState(nullptr);
      const SDL_Keymod mod = SDL_GetModState();
      // The key that types "q" in the user's layout, wherever it sits.
      const bool held = keys[SDL_GetScancodeFromKey(SDLK_q)] && (mod & KMOD_CTRL) && (mod & KMOD_ALT);
      kiosk_exit_held = held ? kiosk_exit_held + 1 : 0;
      if (kiosk_exit_held >= kKioskExitFrames) break;
      if (e.system.exit_requested() && !kiosk_exit_told) {
        kiosk_exit_told = true;
        std::cerr << "kiosk: the game asked to close; hold Ctrl+Alt+Q for two seconds to leave\n";
      }
    }
    if (e.suspended()) {
      // Frozen: no frame, no drawing; sleep until the next event.
      SDL_WaitEventTimeout(nullptr, 250);
      continue;
    }
    // Fixed 60 Hz steps keep a windowed session replayable from its recording. With vsync the
    // present waits for the display; the delay below only holds back a faster display.
    e.clock.advance_frame();
    e.run_frame(1.0 / 60.0);
    if (Errors::instance().failed()) return 1;
    draw(h, *run);
    h.renderer->present();
    const double due = static_cast<double>(Clock::frame_start_us(e.clock.frame())) / 1e6;
    const double real = static_cast<double>(SDL_GetPerformanceCounter() - t0 - held_ticks) / static_cast<double>(freq);
    if (due > real) SDL_Delay(static_cast<Uint32>((due - real) * 1000));
  }
  if (!size_file.empty() && !write_window_size(size_file, windowed))
    std::cerr << "cannot write the window size to " << size_file << "\n";
  rec.finish(run->engine->clock.frame());
  run->engine->send_app_event(AppEvent::Exit);
  run.reset();
  h.renderer.reset();
  fs::remove_all(h.temp, ec);
  return 0;
}

}  // namespace eng::host
