#include "engine/host/scenario.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "engine/core/clock.h"
#include "engine/core/numbers.h"
#include "engine/host/folder_lock.h"
#include "engine/platform/system.h"

namespace eng {

namespace {

// Every number is range-checked here, before anything casts it: a value outside the range of
// the type it ends up in would be undefined behaviour, and a replay must fail before it runs.
constexpr double kMaxCoordinate = 100000;          // content points; the area is 320 x 480
constexpr double kMaxWaitMs = 24.0 * 3600 * 1000;  // one wait of at most a day
constexpr double kMaxEpochSeconds = 253402300799;  // 9999-12-31T23:59:59Z
constexpr double kMaxId = 2147483647;              // touch ids and alert buttons are ints

// The plus sign is skipped here, which lets "+30" of a wallclock jump read as 30. The whole text
// must be used up, so "5s" fails. NaN has to be refused here: it compares false with both bounds
// in number_in and would pass there.
bool to_number(const std::string& s, double& out) {
  if (s.empty()) return false;
  const char* b = s.data();
  const char* e = s.data() + s.size();
  if (*b == '+') ++b;
  auto [p, ec] = parse_double(b, e, out);
  return ec == std::errc() && p == e && std::isfinite(out);
}

// Both bounds count as inside. `out` is written only when the number is accepted.
bool number_in(const std::string& s, double lo, double hi, double& out) {
  double d;
  if (!to_number(s, d) || d < lo || d > hi) return false;
  out = d;
  return true;
}

// Tests the value, not the spelling: 16.0 is whole, 16.5 is not. The bounds used here lie far
// below 2^53, so a double holds each whole number in them exactly.
bool whole_in(const std::string& s, double lo, double hi, double& out) {
  return number_in(s, lo, hi, out) && out == std::floor(out);
}

bool to_id(const std::string& s, double lo, int& out) {
  double d;
  if (!whole_in(s, lo, kMaxId, d)) return false;
  out = static_cast<int>(d);
  return true;
}

using Op = ScenarioCommand::Op;

// Where the lines read so far leave the scenario.
struct ParseState {
  bool started = false;
  double wall_seconds = kDefaultScenarioWallclock;  // the latest clock the lines set, to bound the jumps
};

// What reading one line gave: the reason it is bad, if it is.
using LineError = std::optional<std::string>;

bool need(const std::vector<std::string>& w, size_t n) { return w.size() == n + 1; }

bool point(const std::vector<std::string>& w, size_t i, ScenarioCommand& c) {
  return number_in(w[i], -kMaxCoordinate, kMaxCoordinate, c.a) &&
         number_in(w[i + 1], -kMaxCoordinate, kMaxCoordinate, c.b);
}

// The lines that set a run up, and `start`; false in HANDLED when W is none of them.
LineError parse_setup(const std::vector<std::string>& w, ParseState& st, ScenarioCommand& c, bool& handled) {
  const std::string& cmd = w[0];
  handled = true;
  if (cmd == "setting") {
    if (w.size() < 3) return "setting needs KEY VALUE";
    c.op = Op::Setting;
    c.text = w[1];
    c.value = w[2];
    for (size_t i = 3; i < w.size(); ++i) c.value += " " + w[i];
  } else if (cmd == "screen") {
    if (!need(w, 2) || !whole_in(w[1], 16, 8192, c.a) || !whole_in(w[2], 16, 8192, c.b))
      return "screen needs W H in whole pixels from 16 to 8192";
    c.op = Op::Screen;
  } else if (cmd == "wallclock") {
    if (!need(w, 1)) return "wallclock needs EPOCH_SECONDS or +SECONDS";
    if (w[1][0] == '+') {
      if (!st.started) return "'wallclock +SECONDS' must come after 'start'";
      if (!whole_in(w[1], 0, kMaxEpochSeconds - st.wall_seconds, c.a))
        return "bad seconds: a whole number that keeps the clock before the year 10000";
      st.wall_seconds += c.a;
      c.op = Op::WallclockJump;
    } else {
      if (!whole_in(w[1], 0, kMaxEpochSeconds, c.a)) return "bad epoch seconds";
      st.wall_seconds = c.a;
      c.op = Op::Wallclock;
    }
  } else if (cmd == "documents" || cmd == "server") {
    if (!need(w, 1)) return cmd + " needs one argument";
    c.op = cmd == "documents" ? Op::Documents : Op::Server;
    c.text = w[1];
  } else if (cmd == "seed") {
    if (!need(w, 1)) return "seed needs a whole number";
    const std::string& t = w[1];
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), c.seed);
    if (ec != std::errc() || p != t.data() + t.size()) return "seed needs a whole number from 0 to 2^64 - 1";
    c.op = Op::Seed;
  } else if (cmd == "start") {
    if (st.started) return "'start' given twice";
    if (!need(w, 0)) return "start takes no arguments";
    st.started = true;
    c.op = Op::Start;
  } else {
    handled = false;
  }
  return std::nullopt;
}

// The lines after `start`.
LineError parse_play(const std::vector<std::string>& w, ScenarioCommand& c) {
  const std::string& cmd = w[0];
  if (cmd == "restart") {
    c.op = Op::Restart;
  } else if (cmd == "wait") {
    if (!need(w, 1) || !to_number(w[1], c.a)) return "wait needs MS";
    if (!number_in(w[1], 0, kMaxWaitMs, c.a)) return "wait needs MS from 0 to a day (86400000)";
    c.op = Op::Wait;
  } else if (cmd == "tap") {
    if (!need(w, 2) || !point(w, 1, c)) return "tap needs X Y";
    c.op = Op::Tap;
  } else if (cmd == "down" || cmd == "move" || cmd == "up") {
    if (!need(w, 3) || !to_id(w[1], 0, c.id) || !point(w, 2, c)) return cmd + " needs ID X Y";
    c.op = cmd == "down" ? Op::Down : cmd == "move" ? Op::Move : Op::Up;
  } else if (cmd == "cancel") {
    if (!need(w, 1) || !to_id(w[1], 0, c.id)) return "cancel needs ID";
    c.op = Op::Cancel;
  } else if (cmd == "key") {
    if (!need(w, 1)) return "key needs NAME";
    c.op = Op::Key;
    c.text = w[1];
  } else if (cmd == "alert") {
    if (!need(w, 1)) return "alert needs N or dismiss";
    if (w[1] == "dismiss") {
      c.op = Op::AlertDismiss;
    } else {
      if (!to_id(w[1], 1, c.id)) return "alert needs a button number from 1";
      c.op = Op::Alert;
    }
  } else if (cmd == "suspend" || cmd == "resume") {
    if (!need(w, 0)) return cmd + " takes no arguments";
    c.op = cmd == "suspend" ? Op::Suspend : Op::Resume;
  } else if (cmd == "resize") {
    if (!need(w, 2) || !whole_in(w[1], 16, 8192, c.a) || !whole_in(w[2], 16, 8192, c.b))
      return "resize needs W H in whole pixels from 16 to 8192";
    c.op = Op::Resize;
  } else if (cmd == "shot" || cmd == "dump") {
    if (!need(w, 1)) return cmd + " needs NAME";
    const std::string& n = w[1];
    if (n.find('/') != std::string::npos || n.find("..") != std::string::npos) return "NAME must be a plain file name";
    c.op = cmd == "shot" ? Op::Shot : Op::Dump;
    c.text = n;
  } else {
    return "unknown command '" + cmd + "'";
  }
  return std::nullopt;
}

// One line's words, into C.
LineError parse_line(const std::vector<std::string>& w, ParseState& st, const std::vector<std::string>& game_commands,
                     ScenarioCommand& c) {
  const std::string& cmd = w[0];
  // Texts reach the game, its files and the dumps, which hold only UTF-8.
  for (const auto& word : w)
    if (!System::is_utf8(word)) return "the line is not UTF-8 text";
  if (cmd == "setting" || cmd == "screen" || cmd == "documents" || cmd == "server" || cmd == "seed" ||
      (cmd == "wallclock" && w.size() == 2 && w[1][0] != '+')) {
    if (st.started) return "'" + cmd + "' must come before 'start'";
  }
  if (std::find(game_commands.begin(), game_commands.end(), cmd) != game_commands.end()) {
    c.op = Op::Game;
    c.words = w;
    return std::nullopt;
  }
  bool handled = false;
  if (LineError why = parse_setup(w, st, c, handled); why || handled) return why;
  if (!st.started) return "'" + cmd + "' before 'start'";
  return parse_play(w, c);
}

}  // namespace

std::optional<Scenario> parse_scenario(const std::string& file, const std::string& text, ScenarioError& error,
                                       const std::vector<std::string>& game_commands) {
  Scenario sc{file, {}};
  std::istringstream in(text);
  std::string raw;
  int line_no = 0;
  ParseState st;
  auto fail = [&](const std::string& why) {
    error.message = file + ":" + std::to_string(line_no) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(in, raw)) {
    ++line_no;
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.resize(hash);
    std::istringstream ls(raw);
    std::vector<std::string> w;
    for (std::string t; ls >> t;) w.push_back(t);
    if (w.empty()) continue;
    ScenarioCommand c{Op::Start, line_no, "", "", 0, 0, 0, 0};
    if (const LineError why = parse_line(w, st, game_commands, c)) return fail(*why);
    sc.commands.push_back(std::move(c));
  }
  if (!st.started) {
    line_no = std::max(line_no, 1);
    return fail("no 'start' line");
  }
  return sc;
}

// Only the last extension is replaced: "runs/day.txt" gives "runs/day.documents".
std::string ScenarioRecorder::documents_copy_for(const std::string& path) {
  const std::filesystem::path p(path);
  return (p.parent_path() / (p.stem().string() + ".documents")).string();
}

bool ScenarioRecorder::can_record(const std::string& path, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path copy = documents_copy_for(path);
  const fs::path folder = copy.parent_path().empty() ? fs::path(".") : copy.parent_path();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    error = "cannot record to " + path + ": no folder " + folder.string();
    return false;
  }
  // Whatever is there (a folder, a file, a link) belongs to someone: it is never replaced.
  // (Not found comes with an error code set as well.)
  if (fs::symlink_status(copy, ec).type() != fs::file_type::not_found) {
    error = "cannot record to " + path + ": " + copy.string() + " already exists";
    return false;
  }
  return true;
}

bool ScenarioRecorder::open(const std::string& path, const RecordingStart& start, std::string& error) {
  namespace fs = std::filesystem;
  if (!can_record(path, error)) return false;
  const fs::path copy = documents_copy_for(path);
  std::error_code ec;
  // Made here and only here (no parents): one that appeared since the check is not ours.
  if (!fs::create_directory(copy, ec)) {
    error = "cannot record to " + path + ": cannot make " + copy.string() + (ec ? ": " + ec.message() : "");
    return false;
  }
  // No saved files yet (the folder not made): an empty copy.
  if (std::error_code none; !start.documents.empty() && fs::is_directory(start.documents, none)) {
    for (fs::directory_iterator it(start.documents, ec), end; !ec && it != end; it.increment(ec)) {
      // The running game's lock is no saved state.
      if (it->path().filename() == host::FolderLock::kFileName) continue;
      fs::copy(it->path(), copy / it->path().filename(), fs::copy_options::recursive, ec);
      if (ec) break;
    }
  }
  if (ec) {
    error = "cannot copy the documents folder to " + copy.string() + ": " + ec.message();
    return false;
  }
  out_.open(path);
  if (!out_) {
    error = "cannot write " + path;
    return false;
  }
  out_ << "# recorded session\n";
  out_ << "screen " << start.width << " " << start.height << "\n";
  out_ << "seed " << start.seed << "\n";
  out_ << "wallclock " << start.wallclock << "\n";
  // Relative: the runner reads it beside the scenario, so the pair can move together.
  out_ << "documents " << fs::path(copy).filename().string() << "\n";
  for (const auto& [k, v] : start.settings) out_ << "setting " << k << " " << v << "\n";
  if (!start.server.empty()) out_ << "server " << start.server << "\n";
  out_ << "start\n";
  out_.flush();
  return static_cast<bool>(out_);
}

// Does nothing for a frame already reached. Each length is the difference of two frame start
// times, so rounding does not add up over many waits.
void ScenarioRecorder::wait_until(int64_t frame) {
  // Waits of at most a day each, as the runner takes them.
  constexpr int64_t kDayFrames = 24LL * 3600 * 60;
  while (frame > at_) {
    const int64_t to = std::min(frame, at_ + kDayFrames);
    const int64_t us = Clock::frame_start_us(to) - Clock::frame_start_us(at_);
    // Microseconds written as milliseconds with three decimals. The zero fill matters: 50005 must
    // become 50.005, not 50.5.
    out_ << "wait " << us / 1000 << "." << std::setw(3) << std::setfill('0') << us % 1000 << "\n";
    at_ = to;
  }
}

void ScenarioRecorder::line(int64_t frame, const std::string& text) {
  if (!out_.is_open()) return;
  // With at_ at 4, an event of frame 10 first waits through frame 9; the replay's next wait then
  // runs frame 10 with the event queued. A second event of that frame adds no wait.
  wait_until(frame - 1);
  out_ << text << "\n";
  out_.flush();
}

// Leaves at_ alone, since suspended time runs no frames in the replay. Spans of more than a day
// are cut into pieces the parser accepts.
void ScenarioRecorder::held(int64_t us) {
  if (!out_.is_open()) return;
  constexpr int64_t kDayUs = 24LL * 3600 * 1000000;
  while (us > 0) {
    const int64_t part = std::min(us, kDayUs);
    out_ << "wait " << part / 1000 << "." << std::setw(3) << std::setfill('0') << part % 1000 << "\n";
    us -= part;
  }
}

void ScenarioRecorder::finish(int64_t frame) {
  if (!out_.is_open()) return;
  // Up to `frame` itself, not the one before, so the replay also runs the last frame and the
  // events queued for it.
  wait_until(frame);
  out_.flush();
}

}  // namespace eng
