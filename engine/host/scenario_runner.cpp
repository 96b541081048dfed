#include "engine/host/scenario_runner.h"

#include <SDL.h>

#include <cmath>
#include <filesystem>
#include <iostream>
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
        documents_line = &c;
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
  Letterbox lb = letterbox_for(h.options.width, h.options.height);
  if (h.renderer) h.renderer->set_letterbox(lb);

  // Only a dump reads the sound log back: once no dump follows, the run keeps none.
  std::optional<size_t> last_dump;
  for (size_t k = 0; k < sc->commands.size(); ++k)
    if (sc->commands[k].op == Op::Dump) last_dump = k;
  auto trim_sound_log = [&](Run& r, size_t at) {
    if (!last_dump || at >= *last_dump) r.engine->audio->keep_log(false);
  };
  RunScreen screen(h);
  auto run = std::make_unique<Run>();
  start_run(h, *run, screen, factory, lb, h.wallclock);
  trim_sound_log(*run, i);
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
        start_run(h, *run, screen, factory, lb, wall);
        trim_sound_log(*run, i);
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
      case Op::WallclockJump:
        e.clock.jump_wall_seconds(static_cast<int64_t>(c.a));
        break;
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
          e.touch.queue({c.id,
                         c.op == Op::Down   ? TouchPhase::Began
                         : c.op == Op::Move ? TouchPhase::Moved
                                            : TouchPhase::Ended,
                         x, y});
        break;
      case Op::Cancel:
        e.touch.queue({c.id, TouchPhase::Cancelled, 0, 0});
        break;
      case Op::Key: {
        const std::string name = c.text == "back" ? e.system.back_key_name() : c.text;
        // As on a device and in the window: the back key dismisses an open alert.
        if (name == e.system.back_key_name() && e.alerts.is_open()) {
          e.alerts.dismiss();
          break;
        }
        e.queue_key({name, true});
        e.queue_key({name, false});
      } break;
      case Op::Alert:
        if (!e.alerts.is_open()) return fail_at(c, "no alert is open");
        if (!e.alerts.answer(c.id)) return fail_at(c, "the open alert has no button " + std::to_string(c.id));
        break;
      case Op::AlertDismiss:
        if (!e.alerts.dismiss()) return fail_at(c, "no alert is open");
        break;
      case Op::Resize:
        // As a window resized or a page turned: the drawing size changes between two frames,
        // and a later restart starts at the new size.
        h.options.width = static_cast<int>(c.a);
        h.options.height = static_cast<int>(c.b);
        lb = letterbox_for(h.options.width, h.options.height);
        if (h.renderer) {
          // A hidden window's drawing surface keeps the size it was made with: the shots
          // come from a new one, as a start at this size would make it.
          h.renderer.reset();
          h.window.reset();
          if (init_video(h, true))
            h.renderer->set_letterbox(lb);
          else
            std::cerr << "no renderer at " << h.options.width << " x " << h.options.height << " (" << SDL_GetError()
                      << "): screenshots are skipped\n";
        }
        e.set_letterbox(lb);
        break;
      case Op::Suspend:
        e.send_app_event(AppEvent::Suspend);
        break;
      case Op::Resume:
        e.send_app_event(AppEvent::Resume);
        break;
      case Op::Shot:
        if (h.renderer) {
          draw(h, *run);
          const std::string path = (fs::path(h.options.out) / (c.text + ".png")).string();
          if (!h.renderer->save_screenshot_png(path)) {
            const std::string why = SDL_GetError();
            std::cerr << sc->file << ":" << c.line << ": cannot write " << path << (why.empty() ? "" : ": " + why)
                      << "\n";
            return 1;
          }
        }
        break;
      case Op::Game:
        if (!run->game->scenario_command(c.words)) return fail_at(c, "the game cannot do '" + c.words[0] + "' here");
        break;
      case Op::Dump: {
        std::string why;
        if (!write_json((fs::path(h.options.out) / (c.text + ".json")).string(), dump_run(e, run->game->state()),
                        why)) {
          std::cerr << sc->file << ":" << c.line << ": " << why << "\n";
          return 1;
        }
        trim_sound_log(*run, i);
        break;
      }
      default:
        break;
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

}  // namespace eng::host
