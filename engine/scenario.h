#pragma once
#include <optional>
#include <string>
#include <vector>

namespace eng {

// One line of a scenario file. Coordinates are content points of the 320 x 480 area.
struct ScenarioCommand {
  enum class Op {
    Setting, Screen, Wallclock, WallclockJump, Documents, Server, Seed, Start, Restart, Wait,
    Tap, Down, Move, Up, Cancel, Key, Alert, AlertDismiss, Suspend, Resume, Shot, Dump, Game
  };
  Op op;
  int line = 0;
  std::string text, value;  // key/value, names, paths
  double a = 0, b = 0, c = 0;
  int id = 0;
  std::vector<std::string> words;  // Game: the whole line
};

struct Scenario {
  std::string file;
  std::vector<ScenarioCommand> commands;
};

struct ScenarioError {
  std::string message;  // "FILE:LINE: reason"
};

// Parses the whole file first, so a bad line fails before anything runs.
// game_commands: first words of lines that the game itself takes.
std::optional<Scenario> parse_scenario(const std::string& file, const std::string& text, ScenarioError& error,
                                       const std::vector<std::string>& game_commands = {});

}  // namespace eng
