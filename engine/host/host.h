#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/identity.h"

namespace eng {

// What the game gives the host: its start-up, its settings overrides and its state for dumps.
class Game {
 public:
  virtual ~Game() = default;
  // Before start: a settings key from the command line or a scenario (true/false/number/text).
  virtual void apply_setting(const std::string& key, const std::string& value) {}
  // Before start: the base address of the maker's web server.
  virtual void set_server(const std::string& url) {}
  virtual void start() = 0;
  virtual nlohmann::json state() const { return nlohmann::json::object(); }
  // A scenario line of the game's own (HostInfo::game_commands): before `start` it runs on
  // every run's new game before start(), after `start` when its turn comes. False: a bad line.
  virtual bool scenario_command(const std::vector<std::string>& words) { return false; }
};

using GameFactory = std::function<std::unique_ptr<Game>()>;

// What a window needs of the game's settings before it opens, after the run's --setting
// overrides (KEY, VALUE in order).
struct WindowSettings {
  std::string maker;   // the first folder of the saved files' path; empty: none
  bool kiosk = false;  // as --kiosk
  std::string language;  // the game's `language` setting; empty: the system's is given as one
};
using Overrides = std::vector<std::pair<std::string, std::string>>;

struct HostInfo {
  Identity identity;                       // every name the engine writes for the game
  std::string demo_scenario;               // in the data folder: run headless when no display exists
  std::vector<std::string> game_commands;  // scenario commands the game itself takes
  // Asked once, before a window opens; none: no maker, no kiosk.
  std::function<WindowSettings(const Overrides& overrides)> window_settings;
};

// The program's main: a window with a display, or `--scenario FILE --out DIR` headless.
// Exit codes: 0 done, 1 the app failed, 2 a bad scenario or bad arguments.
int run_host(int argc, char** argv, const HostInfo& info, const GameFactory& factory);

}  // namespace eng
