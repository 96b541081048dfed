#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace eng::host {

// The command line of the program.
struct Options {
  std::string scenario, out, record, server;
  std::string data;  // --data: the data folder, over Identity::data_env's and the program's own
  int width = 320, height = 480;
  bool size_given = false;  // --size wins over the size the last window had
  bool fullscreen = false;
  bool kiosk = false;  // fullscreen that only the adults' key combination leaves
  uint64_t seed = 1;
  bool software = false;
  bool help = false, version = false;  // print the usage or the version and stop
  std::vector<std::pair<std::string, std::string>> settings;
};

// False with the reason when the arguments cannot start a run.
bool parse_args(int argc, char** argv, Options& o, std::string& error);

// What --help prints: every option.
std::string usage_text();

// Where a headless demo writes its output: in the working folder when it is the user's own
// (their home or a folder under it, writable), else under the user's cache folder, so a start
// from / or the desktop menu's folder leaves nothing behind there.
struct DemoPlace {
  std::string cwd, home, cache_home;  // cache_home: XDG_CACHE_HOME, may be empty
  bool cwd_writable = false;
};
std::string demo_out_folder(const DemoPlace& place, const std::string& program);

}  // namespace eng::host
