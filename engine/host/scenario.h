#pragma once
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace eng {

// One line of a scenario file. Coordinates are content points of the 320 x 480 area.
struct ScenarioCommand {
  enum class Op {
    Setting,
    Screen,
    Wallclock,
    WallclockJump,
    Documents,
    Server,
    Seed,
    Start,
    Restart,
    Wait,
    Tap,
    Down,
    Move,
    Up,
    Cancel,
    Key,
    Alert,
    AlertDismiss,
    Suspend,
    Resume,
    Resize,
    Shot,
    Dump,
    Game
  };
  Op op;
  int line = 0;
  std::string text, value;  // key/value, names, paths
  double a = 0, b = 0, c = 0;
  int id = 0;
  std::vector<std::string> words;  // Game: the whole line
  uint64_t seed = 0;
};

// The wall clock of a scenario without a `wallclock` line (2026-01-01): dumps stay repeatable.
constexpr int64_t kDefaultScenarioWallclock = 1767225600;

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

// Where a recording starts: everything a replay needs before its `start` line.
struct RecordingStart {
  int width = 320, height = 480;
  uint64_t seed = 1;
  int64_t wallclock = kDefaultScenarioWallclock;
  std::vector<std::pair<std::string, std::string>> settings;
  std::string server;
  std::string documents;  // the saved files the session starts from
};

// Writes a session's input as a scenario that replays it. The documents folder is copied
// beside the file at the start and named by a `documents` line, so the replay starts from
// the same saved state rather than a fresh one.
class ScenarioRecorder {
 public:
  // False (with the reason) when the recording would replace anything beside PATH (the copy's
  // folder exists) or PATH's folder is missing. Nothing is written either way.
  static bool can_record(const std::string& path, std::string& error);
  // False (with the reason) when can_record refuses, or the file or the copy of the documents
  // cannot be written.
  bool open(const std::string& path, const RecordingStart& start, std::string& error);
  // An event dispatched in frame `frame`: the replay must stand on frame - 1 first.
  void line(int64_t frame, const std::string& text);
  // The session ended after frame `frame`: the replay runs up to it too.
  void finish(int64_t frame);
  // Time spent suspended: the replay waits it out while suspended, so only its wall clock moves.
  void held(int64_t us);
  bool active() const { return out_.is_open(); }
  // The folder that holds the copy of the documents, beside the scenario file.
  static std::string documents_copy_for(const std::string& path);

 private:
  void wait_until(int64_t frame);
  std::ofstream out_;
  int64_t at_ = 0;
};

}  // namespace eng
