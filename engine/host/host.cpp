#include "engine/host/host.h"

#include <SDL.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include <unistd.h>

#include "engine/host/dump.h"
#include "engine/context/engine.h"
#include "engine/core/errors.h"
#include "engine/gfx/fonts.h"
#include "engine/gfx/renderer.h"
#include "engine/host/scenario.h"

namespace eng {

namespace fs = std::filesystem;

namespace {

struct Options {
  std::string scenario, out, record, server;
  int width = 320, height = 480;
  uint64_t seed = 1;
  bool software = false;
  std::vector<std::pair<std::string, std::string>> settings;
};

// SIGTERM and SIGINT end a run between two frames; SDL's own handlers would turn them into a
// quit event that a scenario never reads. A second signal ends the process at once.
volatile std::sig_atomic_t stop_signal = 0;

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

int stopped_exit_code() {
  std::cerr << "stopped by signal " << stop_signal << " (" << strsignal(stop_signal) << ")\n";
  return 128 + stop_signal;
}

// A whole number that fills the whole text, in the range of T.
template <typename T>
bool parse_whole(const std::string& text, T& out) {
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size();
}

bool parse_args(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--scenario") {
      if (!value(o.scenario)) return false;
    } else if (a == "--out") {
      if (!value(o.out)) return false;
    } else if (a == "--record") {
      if (!value(o.record)) return false;
    } else if (a == "--server") {
      if (!value(o.server)) return false;
    } else if (a == "--size") {
      const size_t x = value(v) ? v.find('x') : std::string::npos;
      if (x == std::string::npos || !parse_whole(v.substr(0, x), o.width) || !parse_whole(v.substr(x + 1), o.height) ||
          o.width < 16 || o.height < 16 || o.width > 8192 || o.height > 8192) {
        error = "--size needs WxH from 16x16 to 8192x8192, e.g. 640x960";
        return false;
      }
    } else if (a == "--seed") {
      if (!value(v)) return false;
      if (!parse_whole(v, o.seed)) {
        error = "--seed needs a whole number from 0 to 2^64 - 1";
        return false;
      }
    } else if (a == "--setting") {
      if (!value(v) || v.find('=') == std::string::npos) {
        error = "--setting needs KEY=VALUE";
        return false;
      }
      o.settings.emplace_back(v.substr(0, v.find('=')), v.substr(v.find('=') + 1));
    } else if (a == "--software") {
      o.software = true;
    } else if (a == "--help" || a == "-h") {
      error = "usage: tavimo [--size WxH] [--record FILE] [--server URL] [--setting KEY=VALUE]... [--seed N]\n"
              "       tavimo --scenario FILE --out DIR";
      return false;
    } else {
      error = "unknown argument " + a;
      return false;
    }
  }
  // A recording writes these into its scenario, whose lines are UTF-8.
  for (const auto& [k, v] : o.settings)
    if (!System::is_utf8(k) || !System::is_utf8(v)) {
      error = "--setting " + k + ": not UTF-8 text";
      return false;
    }
  if (!System::is_utf8(o.server)) {
    error = "--server: not UTF-8 text";
    return false;
  }
  if (!o.record.empty()) {
    // Each must come back unchanged from its scenario line, or the replay would differ.
    auto words = [](const std::string& line) {
      std::istringstream in(line.substr(0, line.find('#')));
      std::vector<std::string> w;
      for (std::string t; in >> t;) w.push_back(t);
      return w;
    };
    for (const auto& [k, v] : o.settings) {
      const auto w = words("setting " + k + " " + v);
      std::string value;
      for (size_t j = 2; j < w.size(); ++j) value += (j > 2 ? " " : "") + w[j];
      if (w.size() < 3 || w[1] != k || value != v) {
        error = "--record cannot carry --setting " + k + ": a scenario line would read it differently";
        return false;
      }
    }
    if (!o.server.empty() && words("server " + o.server) != std::vector<std::string>{"server", o.server}) {
      error = "--record cannot carry --server " + o.server + ": a scenario line would read it differently";
      return false;
    }
  }
  if (!o.scenario.empty() && o.out.empty()) {
    error = "--scenario needs --out DIR";
    return false;
  }
  return true;
}

// The modal panel that stands for a native alert in the window and in screenshots.
class AlertPanel {
 public:
  explicit AlertPanel(Group& overlay) : overlay_(overlay) {}

  void sync(Engine& e) {
    const AlertRecord* top = e.alerts.top();
    const int id = top ? top->id : 0;
    if (id == shown_) return;
    shown_ = id;
    if (group_) group_->remove_self();
    group_.reset();
    buttons_.clear();
    if (!top) return;
    group_ = Group::create();
    const Bounds v = e.visible();
    auto shade = Rect::create(v.width(), v.height(), {0, 0, 0, 0.45f});
    shade->x = (v.x_min + v.x_max) / 2;
    shade->y = (v.y_min + v.y_max) / 2;
    group_->insert(shade);
    auto title = Text::create(top->title, 15, {0.1f, 0.1f, 0.1f, 1}, 240, true);
    auto message = Text::create(top->message, 12, {0.2f, 0.2f, 0.2f, 1}, 240);
    const float button_h = 34;
    const float panel_h = 24 + title->height + 10 + message->height + 18 +
                          button_h * static_cast<float>(top->buttons.size()) + 8 * top->buttons.size();
    auto panel = Rect::create(270, panel_h, {0.98f, 0.97f, 0.94f, 1});
    panel->corner_radius = 12;
    panel->x = 160;
    panel->y = 240;
    group_->insert(panel);
    float y = 240 - panel_h / 2 + 16;
    title->set_reference_point(RefPoint::TopCenter);
    title->align = Text::Align::Center;
    title->x = 160;
    title->y = y;
    group_->insert(title);
    y += title->height + 10;
    message->set_reference_point(RefPoint::TopCenter);
    message->align = Text::Align::Center;
    message->x = 160;
    message->y = y;
    group_->insert(message);
    y += message->height + 18;
    for (const auto& label : top->buttons) {
      auto b = Rect::create(230, button_h, {0.30f, 0.64f, 1.0f, 1});
      b->corner_radius = 10;
      b->x = 160;
      b->y = y + button_h / 2;
      group_->insert(b);
      auto t = Text::create(label, 14, {1, 1, 1, 1}, 0, true);
      t->x = 160;
      t->y = b->y;
      group_->insert(t);
      buttons_.push_back(b);
      y += button_h + 8;
    }
    overlay_.insert(group_);
  }

  // The 1-based button under a point, 0 for none.
  int button_at(float x, float y) const {
    for (size_t i = 0; i < buttons_.size(); ++i)
      if (buttons_[i]->hit(x, y)) return static_cast<int>(i) + 1;
    return 0;
  }

 private:
  Group& overlay_;
  GroupPtr group_;
  std::vector<RectPtr> buttons_;
  int shown_ = 0;
};

std::string fmt(float v) {
  std::ostringstream s;
  s << std::round(v * 100) / 100;
  return s.str();
}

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
  SDL_Window* window = nullptr;
  std::unique_ptr<Renderer> renderer;
  int64_t wallclock = 0;
  int64_t elapsed_wall_us = 0;
  std::string documents, temp, photos;
  std::vector<std::vector<std::string>> start_commands;  // game lines given before `start`
};

void start_run(HostState& h, Run& run, const GameFactory& factory, const Letterbox& lb, int64_t wallclock) {
  EngineOptions eo;
  eo.simulated = !h.options.scenario.empty();
  eo.seed = h.options.seed;
  eo.wallclock = wallclock;
  eo.letterbox = lb;
  eo.documents_dir = h.documents;
  eo.temp_dir = h.temp;
  eo.photos_dir = h.photos;
  Errors::instance().reset();
  run.engine = std::make_unique<Engine>(eo);
  Engine& e = *run.engine;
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
  Renderer* r = h.renderer.get();
  Group* root = run.root.get();
  AlertPanel* panel = run.panel.get();
  Engine* engine = &e;
  e.system.capture_screen_png = [r, root, panel, engine]() -> std::optional<std::string> {
    if (!r) return std::nullopt;
    // The stand-in alert follows the alerts at every picture, not only at the next frame.
    panel->sync(*engine);
    r->draw(*root);
    return r->screenshot_png();
  };
  // A new run starts with no pictures of the last one (its temporary files may reuse names).
  if (r) r->forget_images();
  e.system.forget_image_fn = [r](const std::string& file) {
    if (r) r->forget_image(file);
  };
  e.system.save_group_jpeg_fn = [r](Node& group, const std::string& path) {
    return r && r->save_group_jpeg(group, path);
  };
  if (h.options.scenario.empty())
    e.system.open_url_fn = [](const std::string& url) { SDL_OpenURL(url.c_str()); };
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

// False with the reason when the file cannot be written. Text that is not UTF-8 (a file name
// in the documents folder, say) is carried as U+FFFD rather than ending the run.
bool write_json(const std::string& path, const nlohmann::json& j, std::string& error) {
  const std::string text = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) error = "cannot write " + path + ": " + (errno ? std::strerror(errno) : "write failed");
  return ok;
}

bool init_video(HostState& h, bool headless) {
  if (headless) setenv("SDL_VIDEODRIVER", "offscreen", 0);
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
  h.window = SDL_CreateWindow("Tavimo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, h.options.width,
                              h.options.height, flags);
  if (!h.window) return false;
  if (!h.options.software) h.renderer = Renderer::create(h.window, Renderer::Kind::Accelerated);
  if (!h.renderer) h.renderer = Renderer::create(h.window, Renderer::Kind::Software);
  if (!h.renderer) return false;
  h.renderer->set_resource_dir(TAVIMO_RESOURCE_DIR);
  return true;
}

Letterbox letterbox_for(int w, int hgt) {
  Letterbox lb;
  lb.window_width = w;
  lb.window_height = hgt;
  return lb;
}

int run_scenario(HostState& h, const GameFactory& factory, const HostInfo& info) {
  auto text = System::read_file(h.options.scenario);
  if (!text) {
    std::cerr << h.options.scenario << ":0: cannot read the file\n";
    return 2;
  }
  ScenarioError err;
  auto sc = parse_scenario(h.options.scenario, *text, err, info.game_commands);
  if (!sc) {
    std::cerr << err.message << "\n";
    return 2;
  }
  using Op = ScenarioCommand::Op;
  std::error_code ec;
  // Absolute, so files the game writes there (the puzzle's picture) never read as resource names.
  h.options.out = fs::absolute(h.options.out, ec).lexically_normal().string();
  fs::create_directories(h.options.out, ec);
  if (ec || !fs::is_directory(h.options.out)) {
    std::cerr << "cannot write to " << h.options.out << ": " << (ec ? ec.message() : "not a folder") << "\n";
    return 1;
  }
  h.wallclock = kDefaultScenarioWallclock;
  // A `documents` folder is the saved state the run starts from: the run works on a copy, so
  // the folder stays as it was and every replay starts alike.
  const ScenarioCommand* documents_line = nullptr;
  size_t i = 0;
  for (; i < sc->commands.size() && sc->commands[i].op != Op::Start; ++i) {
    const auto& c = sc->commands[i];
    switch (c.op) {
      case Op::Setting: h.options.settings.emplace_back(c.text, c.value); break;
      case Op::Screen:
        h.options.width = static_cast<int>(c.a);
        h.options.height = static_cast<int>(c.b);
        break;
      case Op::Wallclock: h.wallclock = static_cast<int64_t>(c.a); break;
      case Op::Documents: documents_line = &c; break;
      case Op::Server: h.options.server = c.text; break;
      case Op::Seed: h.options.seed = c.seed; break;
      case Op::Game: h.start_commands.push_back(c.words); break;
      default: break;
    }
  }
  const std::string documents = (fs::path(h.options.out) / "documents").string();
  fs::remove_all(documents, ec);
  if (documents_line) {
    // Relative to the scenario's folder, so a recording and its saved files move together.
    const fs::path from = fs::path(h.options.scenario).parent_path() / documents_line->text;
    if (!fs::is_directory(from, ec)) {
      std::cerr << sc->file << ":" << documents_line->line << ": no folder " << from.string() << "\n";
      return 2;
    }
    fs::copy(from, documents, fs::copy_options::recursive, ec);
  }
  if (!ec) fs::create_directories(documents, ec);
  if (ec) {
    std::cerr << "cannot make the documents folder " << documents << ": " << ec.message() << "\n";
    return 1;
  }
  h.documents = documents;
  h.temp = (fs::path(h.options.out) / "tmp").string();
  h.photos = (fs::path(h.options.out) / "photos").string();
  fs::remove_all(h.temp, ec);
  fs::remove_all(h.photos, ec);
  fs::create_directories(h.temp, ec);

  if (!init_video(h, true)) std::cerr << "no renderer (" << SDL_GetError() << "): screenshots are skipped\n";
  const Letterbox lb = letterbox_for(h.options.width, h.options.height);
  if (h.renderer) h.renderer->set_letterbox(lb);

  auto run = std::make_unique<Run>();
  start_run(h, *run, factory, lb, h.wallclock);
  auto fail_at = [&](const ScenarioCommand& c, const std::string& why) {
    std::cerr << sc->file << ":" << c.line << ": " << why << "\n";
    return 2;
  };
  auto run_frame = [&](Run& r) {
    r.engine->clock.advance_frame();
    r.engine->run_frame(1.0 / 60.0);
  };
  for (++i; i < sc->commands.size(); ++i) {
    const auto& c = sc->commands[i];
    Engine& e = *run->engine;
    const float x = static_cast<float>(c.a), y = static_cast<float>(c.b);
    switch (c.op) {
      case Op::Restart: {
        const int64_t wall = e.clock.wall_seconds();
        run = std::make_unique<Run>();
        start_run(h, *run, factory, lb, wall);
        break;
      }
      case Op::Wait: {
        if (e.suspended()) {
          // The game's time stands still; only the wall clock moves on.
          e.clock.pass_wall_time(std::llround(c.a * 1000.0));
          break;
        }
        const int64_t target = e.clock.now_us() + std::llround(c.a * 1000.0);
        while (e.clock.now_us() < target) {
          run_frame(*run);
          if (Errors::instance().failed() || stop_signal) break;
        }
        break;
      }
      case Op::WallclockJump: e.clock.jump_wall_seconds(static_cast<int64_t>(c.a)); break;
      case Op::Tap:
        if (!e.alerts.is_open()) {
          e.touch.queue({0, TouchPhase::Began, x, y});
          e.touch.queue({0, TouchPhase::Ended, x, y});
        }
        break;
      case Op::Down:
      case Op::Move:
      case Op::Up:
        if (!e.alerts.is_open())
          e.touch.queue({c.id, c.op == Op::Down ? TouchPhase::Began : c.op == Op::Move ? TouchPhase::Moved : TouchPhase::Ended,
                         x, y});
        break;
      case Op::Cancel: e.touch.queue({c.id, TouchPhase::Cancelled, 0, 0}); break;
      case Op::Key:
      {
        const std::string name = c.text == "back" ? e.system.back_key_name() : c.text;
        // As on a device and in the window: the back key dismisses an open alert.
        if (name == e.system.back_key_name() && e.alerts.is_open()) {
          e.alerts.dismiss();
          break;
        }
        e.queue_key({name, true});
        e.queue_key({name, false});
      }
        break;
      case Op::Alert:
        if (!e.alerts.is_open()) return fail_at(c, "no alert is open");
        if (!e.alerts.answer(c.id)) return fail_at(c, "the open alert has no button " + std::to_string(c.id));
        break;
      case Op::AlertDismiss:
        if (!e.alerts.dismiss()) return fail_at(c, "no alert is open");
        break;
      case Op::Suspend: e.send_app_event(AppEvent::Suspend); break;
      case Op::Resume: e.send_app_event(AppEvent::Resume); break;
      case Op::Shot:
        if (h.renderer) {
          draw(h, *run);
          const std::string path = (fs::path(h.options.out) / (c.text + ".png")).string();
          if (!h.renderer->save_screenshot_png(path)) {
            std::cerr << sc->file << ":" << c.line << ": cannot write " << path << ": " << SDL_GetError() << "\n";
            return 1;
          }
        }
        break;
      case Op::Game:
        if (!run->game->scenario_command(c.words)) return fail_at(c, "the game cannot do '" + c.words[0] + "' here");
        break;
      case Op::Dump: {
        std::string why;
        if (!write_json((fs::path(h.options.out) / (c.text + ".json")).string(), dump_run(e, run->game->state()), why)) {
          std::cerr << sc->file << ":" << c.line << ": " << why << "\n";
          return 1;
        }
        break;
      }
      default: break;
    }
    if (Errors::instance().failed()) {
      std::cerr << sc->file << ":" << c.line << ": the app failed: " << Errors::instance().failure() << "\n";
      return 1;
    }
    if (stop_signal) return 128 + stop_signal;  // run_host says why
  }
  run.reset();
  h.renderer.reset();
  return 0;
}

int run_window(HostState& h, const GameFactory& factory) {
  if (!init_video(h, false)) return -1;
  const char* base = SDL_GetPrefPath("Mirovak", "Tavimo");
  h.documents = base ? base : "./documents";
  if (base) SDL_free(const_cast<char*>(base));
  std::error_code ec;
  h.temp = (fs::temp_directory_path(ec) / ("tavimo-" + std::to_string(getpid()))).string();
  fs::create_directories(h.temp, ec);
  const char* home = std::getenv("HOME");
  h.photos = (fs::path(home ? home : ".") / "Pictures" / "Tavimo").string();
  h.wallclock = static_cast<int64_t>(std::time(nullptr));
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");

  int w = 0, hh = 0;
  SDL_GetRendererOutputSize(h.renderer->sdl(), &w, &hh);
  Letterbox lb = letterbox_for(w, hh);
  h.renderer->set_letterbox(lb);
  ScenarioRecorder rec;
  if (!h.options.record.empty()) {
    RecordingStart start{h.options.width, h.options.height, h.options.seed, h.wallclock,
                         h.options.settings,  h.options.server, h.documents};
    std::string why;
    if (!rec.open(h.options.record, start, why)) std::cerr << why << "\n";
  }

  auto run = std::make_unique<Run>();
  start_run(h, *run, factory, lb, h.wallclock);
  FingerNumbers fingers;
  bool mouse_down = false;
  const Uint64 freq = SDL_GetPerformanceFrequency();
  const Uint64 t0 = SDL_GetPerformanceCounter();
  Uint64 held_ticks = 0;   // real time spent suspended, left out of the frame pacing
  Uint64 held_since = 0;
  bool quit = false;
  while (!quit && !stop_signal && !run->engine->system.exit_requested()) {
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
      SDL_GetWindowSize(h.window, &ww, &wh);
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
      const char* op = phase == TouchPhase::Began ? "down" : phase == TouchPhase::Moved ? "move"
                       : phase == TouchPhase::Ended ? "up" : "cancel";
      if (phase == TouchPhase::Cancelled) rec.line(next_frame, "cancel " + std::to_string(finger));
      else rec.line(next_frame, std::string(op) + " " + std::to_string(finger) + " " + fmt(p.x) + " " + fmt(p.y));
    };
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      switch (ev.type) {
        case SDL_QUIT: quit = true; break;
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
          SDL_GetWindowSize(h.window, &ww, &wh);
          const int finger = ev.type == SDL_FINGERDOWN ? fingers.down(ev.tfinger.fingerId)
                             : ev.type == SDL_FINGERUP ? fingers.up(ev.tfinger.fingerId)
                                                       : fingers.find(ev.tfinger.fingerId);
          if (finger == 0) break;
          const TouchPhase phase = ev.type == SDL_FINGERDOWN ? TouchPhase::Began
                                   : ev.type == SDL_FINGERUP ? TouchPhase::Ended : TouchPhase::Moved;
          pointer(finger, phase, ev.tfinger.x * static_cast<float>(ww), ev.tfinger.y * static_cast<float>(wh));
          break;
        }
        case SDL_KEYDOWN:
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
            SDL_GetRendererOutputSize(h.renderer->sdl(), &w, &hh);
            e.letterbox = letterbox_for(w, hh);
            h.renderer->set_letterbox(e.letterbox);
          } else if (ev.window.event == SDL_WINDOWEVENT_MINIMIZED || ev.window.event == SDL_WINDOWEVENT_HIDDEN) {
            suspend();
          } else if (ev.window.event == SDL_WINDOWEVENT_RESTORED || ev.window.event == SDL_WINDOWEVENT_MAXIMIZED ||
                     ev.window.event == SDL_WINDOWEVENT_SHOWN) {
            // A minimised window may come back maximised, or only as shown again.
            resume();
          }
          break;
        case SDL_APP_WILLENTERBACKGROUND: suspend(); break;
        case SDL_APP_DIDENTERFOREGROUND: resume(); break;
        default: break;
      }
    }
    if (e.suspended()) {
      // Frozen: no frame, no drawing; sleep until the next event.
      SDL_WaitEventTimeout(nullptr, 250);
      continue;
    }
    // Fixed 60 Hz steps keep a windowed session replayable from its recording.
    e.clock.advance_frame();
    e.run_frame(1.0 / 60.0);
    if (Errors::instance().failed()) return 1;
    draw(h, *run);
    h.renderer->present();
    const double due = static_cast<double>(Clock::frame_start_us(e.clock.frame())) / 1e6;
    const double real = static_cast<double>(SDL_GetPerformanceCounter() - t0 - held_ticks) / static_cast<double>(freq);
    if (due > real) SDL_Delay(static_cast<Uint32>((due - real) * 1000));
  }
  rec.finish(run->engine->clock.frame());
  run->engine->send_app_event(AppEvent::Exit);
  run.reset();
  h.renderer.reset();
  fs::remove_all(h.temp, ec);
  return 0;
}

}  // namespace

int run_host(int argc, char** argv, const HostInfo& info, const GameFactory& factory) {
  HostState h;
  std::string error;
  if (!parse_args(argc, argv, h.options, error)) {
    std::cerr << error << "\n";
    return 2;
  }
  install_stop_signals();
  install_text_measurer(TAVIMO_FONT_DIR);
  int rc;
  if (!h.options.scenario.empty()) {
    rc = run_scenario(h, factory, info);
  } else {
    rc = run_window(h, factory);
    if (rc < 0) {
      // No display: play the demo headless so there is something to look at.
      std::cerr << "no display (" << SDL_GetError() << "); running the demo scenario headless\n";
      if (h.window) SDL_DestroyWindow(h.window);
      h.window = nullptr;
      h.renderer.reset();
      SDL_Quit();
      h.options.scenario = info.demo_scenario;
      h.options.out = "tavimo_demo_out";
      rc = run_scenario(h, factory, info);
      if (rc == 0) std::cout << "screenshots and dumps: " << fs::absolute(h.options.out).string() << "\n";
    }
  }
  h.renderer.reset();
  if (h.window) SDL_DestroyWindow(h.window);
  SDL_Quit();
  if (stop_signal) return stopped_exit_code();
  return rc;
}

}  // namespace eng
