/*
 * Turns scenario text into a list of typed commands, or into one error that names the file and
 * line. Each line loses its '#' comment, is split into words, and is matched against the game's
 * own words first, then the built-in ones. The started flag divides the text: set-up lines must
 * come before 'start', and the built-in actions after it. The first bad line ends the parse, so a
 * caller gets either a full Scenario or none.
 */
#include "engine/scenario.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

namespace eng {

namespace {

// Reads the whole string as one number. from_chars takes no leading '+', so it is stepped over
// here, which lets "+30" read as 30; the p == e test refuses left-over text, as in "12x".
bool to_number(const std::string& s, double& out) {
  if (s.empty()) return false;
  const char* b = s.data();
  const char* e = s.data() + s.size();
  if (*b == '+') ++b;
  auto [p, ec] = std::from_chars(b, e, out);
  return ec == std::errc() && p == e;
}

// Goes through double, so "3.0" is accepted as 3 while "2.5" is refused. The range test is written
// as a negated "inside" so that NaN, which fails every comparison, is refused too.
bool to_int(const std::string& s, int& out) {
  double d;
  // Range first: casting a number the type cannot hold is undefined.
  if (!to_number(s, d) || !(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()) ||
      d != std::trunc(d))
    return false;
  out = static_cast<int>(d);
  return true;
}

}  // namespace

std::optional<Scenario> parse_scenario(const std::string& file, const std::string& text, ScenarioError& error,
                                       const std::vector<std::string>& game_commands) {
  using Op = ScenarioCommand::Op;
  Scenario sc{file, {}};
  std::istringstream in(text);
  std::string raw;
  int line_no = 0;
  bool started = false;
  // line_no is captured by reference, so the message names the line being read at the time of the
  // call.
  auto fail = [&](const std::string& why) {
    error.message = file + ":" + std::to_string(line_no) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(in, raw)) {
    ++line_no;
    // The cut is made at the first '#' wherever it stands, even inside a word or a setting's
    // value.
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.resize(hash);
    std::istringstream ls(raw);
    std::vector<std::string> w;
    // Splitting on white space also drops the '\r' of Windows line ends, and no word can be empty,
    // which makes reading w[1][0] below valid once w.size() is checked.
    for (std::string t; ls >> t;) w.push_back(t);
    if (w.empty()) continue;
    const std::string& cmd = w[0];
    ScenarioCommand c{Op::Start, line_no, "", "", 0, 0, 0, 0};
    // Counts arguments without the command word: need(2) wants three words.
    auto need = [&](size_t n) { return w.size() == n + 1; };
    auto num = [&](size_t i, double& out) { return to_number(w[i], out); };
    const bool before_start = !started;
    // "wallclock +SECONDS" is left out of this test because it is a jump in time that belongs
    // after 'start'; its own branch checks that.
    if (cmd == "setting" || cmd == "screen" || cmd == "documents" || cmd == "server" || cmd == "seed" ||
        (cmd == "wallclock" && w.size() == 2 && w[1][0] != '+')) {
      if (!before_start) return fail("'" + cmd + "' must come before 'start'");
    }
    // Tested before the built-in commands, so a game word with the same name wins. Game lines are
    // also accepted before 'start', and their arguments are not checked here.
    if (std::find(game_commands.begin(), game_commands.end(), cmd) != game_commands.end()) {
      c.op = Op::Game;
      c.words = w;
    } else if (cmd == "setting") {
      if (w.size() < 3) return fail("setting needs KEY VALUE");
      c.op = Op::Setting;
      c.text = w[1];
      c.value = w[2];
      // The rest of the line is joined with single spaces: "setting title My   Game" stores "My
      // Game".
      for (size_t i = 3; i < w.size(); ++i) c.value += " " + w[i];
    } else if (cmd == "screen") {
      if (!need(2) || !num(1, c.a) || !num(2, c.b) || c.a < 16 || c.b < 16 || c.a > 8192 || c.b > 8192)
        return fail("screen needs W H in pixels");
      c.op = Op::Screen;
    } else if (cmd == "wallclock") {
      if (!need(1)) return fail("wallclock needs EPOCH_SECONDS or +SECONDS");
      if (w[1][0] == '+') {
        if (!started) return fail("'wallclock +SECONDS' must come after 'start'");
        if (!num(1, c.a) || c.a < 0) return fail("bad seconds");
        c.op = Op::WallclockJump;
      } else {
        if (!num(1, c.a) || c.a < 0) return fail("bad epoch seconds");
        c.op = Op::Wallclock;
      }
    } else if (cmd == "documents" || cmd == "server") {
      if (!need(1)) return fail(cmd + " needs one argument");
      c.op = cmd == "documents" ? Op::Documents : Op::Server;
      c.text = w[1];
    } else if (cmd == "seed") {
      if (!need(1) || !num(1, c.a) || c.a < 0) return fail("seed needs a whole number");
      c.op = Op::Seed;
    } else if (cmd == "start") {
      if (started) return fail("'start' given twice");
      if (!need(0)) return fail("start takes no arguments");
      started = true;
      c.op = Op::Start;
    } else if (!started) {
      return fail("'" + cmd + "' before 'start'");
    } else if (cmd == "restart") {
      c.op = Op::Restart;
    } else if (cmd == "wait") {
      if (!need(1) || !num(1, c.a) || c.a < 0) return fail("wait needs MS");
      c.op = Op::Wait;
    } else if (cmd == "tap") {
      if (!need(2) || !num(1, c.a) || !num(2, c.b)) return fail("tap needs X Y");
      c.op = Op::Tap;
    } else if (cmd == "down" || cmd == "move" || cmd == "up") {
      if (!need(3) || !to_int(w[1], c.id) || !num(2, c.a) || !num(3, c.b)) return fail(cmd + " needs ID X Y");
      c.op = cmd == "down" ? Op::Down : cmd == "move" ? Op::Move : Op::Up;
    } else if (cmd == "cancel") {
      if (!need(1) || !to_int(w[1], c.id)) return fail("cancel needs ID");
      c.op = Op::Cancel;
    } else if (cmd == "key") {
      if (!need(1)) return fail("key needs NAME");
      c.op = Op::Key;
      c.text = w[1];
    } else if (cmd == "alert") {
      if (!need(1)) return fail("alert needs N or dismiss");
      if (w[1] == "dismiss") {
        c.op = Op::AlertDismiss;
      } else {
        if (!to_int(w[1], c.id) || c.id < 1) return fail("alert needs a button number from 1");
        c.op = Op::Alert;
      }
    } else if (cmd == "suspend" || cmd == "resume") {
      if (!need(0)) return fail(cmd + " takes no arguments");
      c.op = cmd == "suspend" ? Op::Suspend : Op::Resume;
    } else if (cmd == "shot" || cmd == "dump") {
      if (!need(1)) return fail(cmd + " needs NAME");
      const std::string& n = w[1];
      // The name may not lead to another folder. Any ".." is refused, so "a..b" fails as well.
      if (n.find('/') != std::string::npos || n.find("..") != std::string::npos) return fail("NAME must be a plain file name");
      c.op = cmd == "shot" ? Op::Shot : Op::Dump;
      c.text = n;
    } else {
      return fail("unknown command '" + cmd + "'");
    }
    sc.commands.push_back(std::move(c));
  }
  if (!started) {
    line_no = std::max(line_no, 1);
    return fail("no 'start' line");
  }
  return sc;
}

}  // namespace eng
