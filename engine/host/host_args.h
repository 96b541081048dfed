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
  std::vector<std::pair<std::string, std::string>> settings;
};

// False with the reason (or the usage text) when the arguments cannot start a run.
bool parse_args(int argc, char** argv, Options& o, std::string& error);

}  // namespace eng::host
