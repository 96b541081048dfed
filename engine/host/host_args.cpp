#include "engine/host/host_args.h"

#include <charconv>
#include <sstream>

#include "engine/core/identity.h"
#include "engine/host/window_size.h"
#include "engine/platform/system.h"

namespace eng::host {

namespace {

// A whole number that fills the whole text, in the range of T.
template <typename T>
bool parse_whole(const std::string& text, T& out) {
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size();
}

// The argument at I (and its value, which moves I on); false with the reason.
bool parse_one(int argc, char** argv, int& i, Options& o, std::string& error) {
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
  if (a == "--scenario") return value(o.scenario);
  if (a == "--out") return value(o.out);
  if (a == "--record") return value(o.record);
  if (a == "--server") return value(o.server);
  if (a == "--data") return value(o.data);
  if (a == "--size") {
    const size_t x = value(v) ? v.find('x') : std::string::npos;
    if (x == std::string::npos || !parse_whole(v.substr(0, x), o.width) || !parse_whole(v.substr(x + 1), o.height) ||
        !window_size_in_range(o.width, o.height)) {
      error = "--size needs WxH from 16x16 to 8192x8192, e.g. 640x960";
      return false;
    }
    o.size_given = true;
  } else if (a == "--fullscreen") {
    o.fullscreen = true;
  } else if (a == "--kiosk") {
    o.kiosk = true;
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
    const std::string& name = identity().program;
    error = "usage: " + name +
            " [--size WxH] [--fullscreen] [--kiosk] [--record FILE] [--server URL] [--setting KEY=VALUE]... "
            "[--seed N] [--data DIR]\n"
            "       " +
            name + " --scenario FILE --out DIR [--data DIR]";
    return false;
  } else {
    error = "unknown argument " + a;
    return false;
  }
  return true;
}

// A recording writes the settings and the server into its scenario: each must come back
// unchanged from its scenario line, or the replay would differ.
bool check_recordable(const Options& o, std::string& error) {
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
  return true;
}

}  // namespace

bool parse_args(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i)
    if (!parse_one(argc, argv, i, o, error)) return false;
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
