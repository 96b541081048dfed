/*
 * Turns the command line into Options in two passes: parse_args reads the arguments one by one
 * through parse_one, then checks texts and combinations once the whole set is known. The first
 * failure stops the parse with its reason in the error string and may leave Options half filled,
 * so its contents count only after a true result. A repeated option replaces the earlier value,
 * except settings, which pile up in order. Apart from that, demo_out_folder picks an output folder
 * from the path texts it is given, without touching the disk.
 */
#include "engine/host/host_args.h"

#include <charconv>
#include <filesystem>
#include <sstream>

#include "engine/core/identity.h"
#include "engine/host/window_size.h"
#include "engine/platform/system.h"

namespace eng::host {

namespace fs = std::filesystem;

namespace {

// A whole number that fills the whole text, in the range of T.
template <typename T>
bool parse_whole(const std::string& text, T& out) {
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The end check refuses trailing text: "12a" parses as 12 but stops before the a. An empty text,
  // a leading plus or an overflow already fails through ec.
  return ec == std::errc() && p == text.data() + text.size();
}

// The argument at I (and its value, which moves I on); false with the reason.
bool parse_one(int argc, char** argv, int& i, Options& o, std::string& error) {
  const std::string a = argv[i];
  auto value = [&](std::string& out) {
    // The next argument is taken whatever it looks like, so a value may itself start with a dash.
    if (i + 1 >= argc) {
      error = a + " needs a value";
      return false;
    }
    out = argv[++i];
    return true;
  };
  std::string v;
  if (a == "--scenario") return value(o.scenario);
  if (a == "--out") return value(o.out);
  if (a == "--record") return value(o.record);
  if (a == "--server") return value(o.server);
  if (a == "--data") return value(o.data);
  if (a == "--size") {
    // A missing value also ends up as npos, so the message below replaces the one value() set. For
    // "640x" the height text is empty and fails in parse_whole.
    const size_t x = value(v) ? v.find('x') : std::string::npos;
    if (x == std::string::npos || !parse_whole(v.substr(0, x), o.width) || !parse_whole(v.substr(x + 1), o.height) ||
        !window_size_in_range(o.width, o.height)) {
      error = "--size needs WxH from 16x16 to 8192x8192, e.g. 640x960";
      return false;
    }
    // Tells an explicit 320x480 apart from the same defaults.
    o.size_given = true;
  } else if (a == "--fullscreen") {
    o.fullscreen = true;
  } else if (a == "--kiosk") {
    o.kiosk = true;
  } else if (a == "--seed") {
    // Here value() has already set the reason, so it is kept.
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
    // Splits at the first '=', so the value may hold more of them: a=b=c gives key a and value
    // b=c.
    o.settings.emplace_back(v.substr(0, v.find('=')), v.substr(v.find('=') + 1));
  } else if (a == "--software") {
    o.software = true;
  } else if (a == "--help" || a == "-h") {
    o.help = true;
  } else if (a == "--version") {
    o.version = true;
  } else {
    error = "unknown argument " + a;
    return false;
  }
  return true;
}

// A recording writes the settings and the server into its scenario: each must come back
// unchanged from its scenario line, or the replay would differ.
bool check_recordable(const Options& o, std::string& error) {
  // Mirrors how parse_scenario reads a line: cut at '#', then split at whitespace.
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
    // Joining with single spaces loses the original spacing, so a value "a  b" comes back as "a b"
    // and is refused. An empty value leaves two words, and a key with a space no longer matches
    // w[1].
    if (w.size() < 3 || w[1] != k || value != v) {
      error = "--record cannot carry --setting " + k + ": a scenario line would read it differently";
      return false;
    }
  }
  // An empty server gets no scenario line, so it needs no check. A server "h#top" would come back
  // as "h".
  if (!o.server.empty() && words("server " + o.server) != std::vector<std::string>{"server", o.server}) {
    error = "--record cannot carry --server " + o.server + ": a scenario line would read it differently";
    return false;
  }
  return true;
}

}  // namespace

std::string usage_text() {
  const std::string& name = identity().program;
  return "usage: " + name +
         " [--size WxH] [--fullscreen] [--kiosk] [--software] [--record FILE] [--server URL]\n"
         "       [--setting KEY=VALUE]... [--seed N] [--data DIR]\n"
         "       " +
         name +
         " --scenario FILE --out DIR [--data DIR] [--seed N]\n"
         "       " +
         name +
         " --help | --version\n"
         "\n"
         "  --size WxH         the window's size (16x16 to 8192x8192); else the last window's\n"
         "  --fullscreen       fill the screen\n"
         "  --kiosk            fullscreen that only holding Ctrl+Alt+Q for two seconds leaves\n"
         "  --software         draw with the software renderer, not the graphics card\n"
         "  --record FILE      record the session as a scenario that replays it\n"
         "  --server URL       the server the game asks\n"
         "  --setting KEY=VALUE  a setting for this run\n"
         "  --seed N           the random seed (0 to 2^64 - 1)\n"
         "  --data DIR         the game's data folder\n"
         "  --scenario FILE    play a scenario headless, writing its shots and dumps to --out DIR\n"
         "  --help             this text\n"
         "  --version          the program's version\n";
}

std::string demo_out_folder(const DemoPlace& place, const std::string& program) {
  const fs::path cwd = fs::path(place.cwd).lexically_normal();
  const fs::path home = fs::path(place.home).lexically_normal();
  auto under_home = [&] {
    // With the root as home every absolute folder would count as the user's own.
    if (place.home.empty() || home.is_relative() || home == home.root_path()) return false;
    auto h = home.begin(), c = cwd.begin();
    // Compares whole path components, so /home/u2 is not under /home/u. A home written with a
    // trailing slash ends in an empty component, which stops the loop.
    for (; h != home.end() && !h->empty(); ++h, ++c)
      if (c == cwd.end() || *c != *h) return false;
    return true;
  };
  if (place.cwd_writable && !cwd.is_relative() && under_home()) return (cwd / (program + "_demo_out")).string();
  // A relative cache folder is ignored. With cwd /, home /home/u, no cache_home and program p, the
  // result is /home/u/.cache/p/demo_out.
  const fs::path base = !place.cache_home.empty() && place.cache_home.front() == '/' ? fs::path(place.cache_home)
                        : !place.home.empty() && !home.is_relative()                ? home / ".cache"
                                                                                    : fs::path("/tmp");
  return (base / program / "demo_out").string();
}

bool parse_args(int argc, char** argv, Options& o, std::string& error) {
  // parse_one moves i past a value it consumes, so the loop never reads that value as an option.
  for (int i = 1; i < argc; ++i)
    if (!parse_one(argc, argv, i, o, error)) return false;
  // Skips the checks below, since no run follows, but a bad argument anywhere on the line has
  // already failed.
  if (o.help || o.version) return true;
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
  if (!o.record.empty() && !check_recordable(o, error)) return false;
  if (!o.scenario.empty() && (o.fullscreen || o.kiosk)) {
    error = std::string(o.fullscreen ? "--fullscreen" : "--kiosk") + " is for a window; a scenario plays headless";
    return false;
  }
  if (!o.scenario.empty() && o.out.empty()) {
    error = "--scenario needs --out DIR";
    return false;
  }
  return true;
}

}  // namespace eng::host
