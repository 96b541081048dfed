#include "engine/host/scenario_runner.h"

#include <SDL.h>

#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>

#include "engine/core/errors.h"
#include "engine/host/dump.h"
#include "engine/host/scenario.h"
#include "engine/platform/files.h"

namespace eng::host {

namespace fs = std::filesystem;

namespace {

// False with the reason when the file cannot be written. Text that is not UTF-8 (a file name
// in the documents folder, say) is carried as U+FFFD rather than ending the run.
bool write_json(const std::string& path, const nlohmann::json& j, std::string& error) {
  const std::string text = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  std::string why;
  // As every saved file: a full disk leaves no torn dump behind.
  if (files::write_file_atomic(path, text, why)) return true;
  error = "cannot write " + path + ": " + why;
  return false;
}

using Op = ScenarioCommand::Op;

// The lines before `start` set the run up: they change H's options and start lines. Returns
// the index of the `start` line; DOCUMENTS gets the `documents` line, if any.
size_t read_setup_lines(HostState& h, const Scenario& sc, const ScenarioCommand*& documents) {
  size_t i = 0;
  for (; i < sc.commands.size() && sc.commands[i].op != Op::Start; ++i) {
    const auto& c = sc.commands[i];
    switch (c.op) {
      case Op::Setting:
        h.options.settings.emplace_back(c.text, c.value);
        break;
      case Op::Screen:
        h.options.width = static_cast<int>(c.a);
        h.options.height = static_cast<int>(c.b);
        break;
      case Op::Wallclock:
        h.wallclock = static_cast<int64_t>(c.a);
        break;
      case Op::Documents:
        documents = &c;
        break;
      case Op::Server:
        h.options.server = c.text;
        break;
      case Op::Seed:
        h.options.seed = c.seed;
        break;
      case Op::Game:
        h.start_commands.push_back(c.words);
        break;
      default:
        break;
    }
  }
  return i;
}

// The run's folders in the output folder; an exit code when they cannot be made.
std::optional<int> make_run_folders(HostState& h, const Scenario& sc, const ScenarioCommand* documents_line) {
  std::error_code ec;
  const std::string documents = (fs::path(h.options.out) / "documents").string();
  fs::remove_all(documents, ec);
  if (documents_line) {
    // Relative to the scenario's folder, so a recording and its saved files move together.
    const fs::path from = fs::path(h.options.scenario).parent_path() / documents_line->text;
    if (!fs::is_directory(from, ec)) {
      std::cerr << sc.file << ":" << documents_line->line << ": no folder " << from.string() << "\n";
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
  return std::nullopt;
}

// The lines from `start` on, each played by the handler of its operation.
class Replay {
 public:
  Replay(HostState& h, const GameFactory& factory, const Scenario& sc) : h_(h), factory_(factory), sc_(sc), screen_(h) {
    // Only a dump reads the sound log back: once no dump follows, the run keeps none.
    for (size_t k = 0; k < sc.commands.size(); ++k)
      if (sc.commands[k].op == Op::Dump) last_dump_ = k;
  }
  // START: the index of the `start` line. Exit codes as run_host's.
  int play(size_t start);

 private:
  // An exit code ends the replay there.
  using Handler = std::optional<int> (Replay::*)(const ScenarioCommand& c, size_t at);
  static const std::map<Op, Handler>& handlers();

  void start_at(size_t at, int64_t wallclock);
  void run_frame() {
    run_->engine->clock.advance_frame();
    run_->engine->run_frame(1.0 / 60.0);
  }
  int fail_at(const ScenarioCommand& c, const std::string& why) const {
    std::cerr << sc_.file << ":" << c.line << ": " << why << "\n";
    return 2;
  }
  Engine& e() { return *run_->engine; }

  std::optional<int> restart(const ScenarioCommand& c, size_t at);
  std::optional<int> wait(const ScenarioCommand& c, size_t at);
  std::optional<int> wallclock_jump(const ScenarioCommand& c, size_t at);
  std::optional<int> tap(const ScenarioCommand& c, size_t at);
  std::optional<int> touch(const ScenarioCommand& c, size_t at);
  std::optional<int> cancel(const ScenarioCommand& c, size_t at);
  std::optional<int> key(const ScenarioCommand& c, size_t at);
  std::optional<int> alert(const ScenarioCommand& c, size_t at);
  std::optional<int> alert_dismiss(const ScenarioCommand& c, size_t at);
  std::optional<int> resize(const ScenarioCommand& c, size_t at);
  std::optional<int> suspend(const ScenarioCommand& c, size_t at);
  std::optional<int> resume(const ScenarioCommand& c, size_t at);
  std::optional<int> shot(const ScenarioCommand& c, size_t at);
  std::optional<int> game(const ScenarioCommand& c, size_t at);
  std::optional<int> dump(const ScenarioCommand& c, size_t at);

  HostState& h_;
  const GameFactory& factory_;
  const Scenario& sc_;
  RunScreen screen_;
  std::unique_ptr<Run> run_;
  Letterbox lb_;
  std::optional<size_t> last_dump_;
};

const std::map<Op, Replay::Handler>& Replay::handlers() {
  static const std::map<Op, Handler> table = {
      {Op::Restart, &Replay::restart},
      {Op::Wait, &Replay::wait},
      {Op::WallclockJump, &Replay::wallclock_jump},
      {Op::Tap, &Replay::tap},
      {Op::Down, &Replay::touch},
      {Op::Move, &Replay::touch},
      {Op::Up, &Replay::touch},
      {Op::Cancel, &Replay::cancel},
      {Op::Key, &Replay::key},
      {Op::Alert, &Replay::alert},
      {Op::AlertDismiss, &Replay::alert_dismiss},
      {Op::Resize, &Replay::resize},
      {Op::Suspend, &Replay::suspend},
      {Op::Resume, &Replay::resume},
      {Op::Shot, &Replay::shot},
      {Op::Game, &Replay::game},
      {Op::Dump, &Replay::dump},
  };
  return table;
}

void Replay::start_at(size_t at, int64_t wallclock) {
  run_ = std::make_unique<Run>();
  start_run(h_, *run_, screen_, factory_, lb_, wallclock);
  if (!last_dump_ || at >= *last_dump_) run_->engine->audio->keep_log(false);
}

int Replay::play(size_t start) {
  if (!init_video(h_, true)) std::cerr << "no renderer (" << SDL_GetError() << "): screenshots are skipped\n";
  lb_ = letterbox_for(h_.options.width, h_.options.height);
  if (h_.renderer) h_.renderer->set_letterbox(lb_);
  start_at(start, h_.wallclock);
  for (size_t i = start + 1; i < sc_.commands.size(); ++i) {
    const auto& c = sc_.commands[i];
    if (const auto found = handlers().find(c.op); found != handlers().end()) {
      if (const std::optional<int> rc = (this->*found->second)(c, i)) return *rc;
    }
    if (Errors::instance().failed()) {
      std::cerr << sc_.file << ":" << c.line << ": the app failed: " << Errors::instance().failure() << "\n";
      return 1;
    }
    if (stop_signal) return 128 + stop_signal;  // run_host says why
  }
  run_.reset();
  h_.renderer.reset();
  return 0;
}

std::optional<int> Replay::restart(const ScenarioCommand&, size_t at) {
  start_at(at, e().clock.wall_seconds());
  return std::nullopt;
}

std::optional<int> Replay::wait(const ScenarioCommand& c, size_t) {
  if (e().suspended()) {
    // The game's time stands still; only the wall clock moves on.
    e().clock.pass_wall_time(std::llround(c.a * 1000.0));
    return std::nullopt;
  }
  const int64_t target = e().clock.now_us() + std::llround(c.a * 1000.0);
  while (e().clock.now_us() < target) {
    run_frame();
    if (Errors::instance().failed() || stop_signal) break;
  }
  return std::nullopt;
}

std::optional<int> Replay::wallclock_jump(const ScenarioCommand& c, size_t) {
  e().clock.jump_wall_seconds(static_cast<int64_t>(c.a));
  return std::nullopt;
}

std::optional<int> Replay::tap(const ScenarioCommand& c, size_t) {
  const float x = static_cast<float>(c.a), y = static_cast<float>(c.b);
  if (!e().alerts.is_open()) {
    e().touch.queue({0, TouchPhase::Began, x, y});
    e().touch.queue({0, TouchPhase::Ended, x, y});
  }
  return std::nullopt;
}

std::optional<int> Replay::touch(const ScenarioCommand& c, size_t) {
  const TouchPhase phase = c.op == Op::Down ? TouchPhase::Began : c.op == Op::Move ? TouchPhase::Moved : TouchPhase::Ended;
  if (!e().alerts.is_open()) e().touch.queue({c.id, phase, static_cast<float>(c.a), static_cast<float>(c.b)});
  return std::nullopt;
}

std::optional<int> Replay::cancel(const ScenarioCommand& c, size_t) {
  e().touch.queue({c.id, TouchPhase::Cancelled, 0, 0});
  return std::nullopt;
}

std::optional<int> Replay::key(const ScenarioCommand& c, size_t) {
  const std::string name = c.text == "back" ? e().system.back_key_name() : c.text;
  // As on a device and in the window: the back key dismisses an open alert.
  if (name == e().system.back_key_name() && e().alerts.is_open()) {
    e().alerts.dismiss();
    return std::nullopt;
  }
  e().queue_key({name, true});
  e().queue_key({name, false});
  return std::nullopt;
}

std::optional<int> Replay::alert(const ScenarioCommand& c, size_t) {
  if (!e().alerts.is_open()) return fail_at(c, "no alert is open");
  if (!e().alerts.answer(c.id)) return fail_at(c, "the open alert has no button " + std::to_string(c.id));
  return std::nullopt;
}

std::optional<int> Replay::alert_dismiss(const ScenarioCommand& c, size_t) {
  if (!e().alerts.dismiss()) return fail_at(c, "no alert is open");
  return std::nullopt;
}

std::optional<int> Replay::resize(const ScenarioCommand& c, size_t) {
  // As a window resized or a page turned: the drawing size changes between two frames, and a
  // later restart starts at the new size.
  h_.options.width = static_cast<int>(c.a);
  h_.options.height = static_cast<int>(c.b);
  lb_ = letterbox_for(h_.options.width, h_.options.height);
  if (h_.renderer) {
    // A hidden window's drawing surface keeps the size it was made with: the shots come from
    // a new one, as a start at this size would make it.
    h_.renderer.reset();
    h_.window.reset();
    if (init_video(h_, true))
      h_.renderer->set_letterbox(lb_);
    else
      std::cerr << "no renderer at " << h_.options.width << " x " << h_.options.height << " (" << SDL_GetError()
                << "): screenshots are skipped\n";
  }
  e().set_letterbox(lb_);
  return std::nullopt;
}

std::optional<int> Replay::suspend(const ScenarioCommand&, size_t) {
  e().send_app_event(AppEvent::Suspend);
  return std::nullopt;
}

std::optional<int> Replay::resume(const ScenarioCommand&, size_t) {
  e().send_app_event(AppEvent::Resume);
  return std::nullopt;
}

std::optional<int> Replay::shot(const ScenarioCommand& c, size_t) {
  if (!h_.renderer) return std::nullopt;
  draw(h_, *run_);
  const std::string path = (fs::path(h_.options.out) / (c.text + ".png")).string();
  if (h_.renderer->save_screenshot_png(path)) return std::nullopt;
  const std::string why = SDL_GetError();
  std::cerr << sc_.file << ":" << c.line << ": cannot write " << path << (why.empty() ? "" : ": " + why) << "\n";
  return 1;
}

std::optional<int> Replay::game(const ScenarioCommand& c, size_t) {
  if (!run_->game->scenario_command(c.words)) return fail_at(c, "the game cannot do '" + c.words[0] + "' here");
  return std::nullopt;
}

std::optional<int> Replay::dump(const ScenarioCommand& c, size_t at) {
  std::string why;
  if (!write_json((fs::path(h_.options.out) / (c.text + ".json")).string(), dump_run(e(), run_->game->state()), why)) {
    std::cerr << sc_.file << ":" << c.line << ": " << why << "\n";
    return 1;
  }
  if (!last_dump_ || at >= *last_dump_) run_->engine->audio->keep_log(false);
  return std::nullopt;
}

}  // namespace

int ScenarioRunner::play(HostState& h, const GameFactory& factory, const HostInfo& info) {
  // Read through the cap and never from a FIFO or device: /dev/zero is refused at once.
  auto file = files::read_regular_file(h.options.scenario, files::kMaxReadBytes);
  if (!file.ok()) {
    std::cerr << h.options.scenario << ":0: cannot read the file"
              << (file.reason.empty() ? "" : " (" + file.reason + ")") << "\n";
    return 2;
  }
  ScenarioError err;
  auto sc = parse_scenario(h.options.scenario, file.bytes, err, info.game_commands);
  if (!sc) {
    std::cerr << err.message << "\n";
    return 2;
  }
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
  const size_t start = read_setup_lines(h, *sc, documents_line);
  if (const std::optional<int> rc = make_run_folders(h, *sc, documents_line)) return *rc;
  return Replay(h, factory, *sc).play(start);
}

}  // namespace eng::host
