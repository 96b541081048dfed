// The maker's server stand-in, for a person to point the game at:
//   tavimo_server [--fixtures DIR] [--port N] [--bind ADDR] [--public-host HOST:PORT]
//   tavimo --server http://127.0.0.1:8080 --setting ad_simulator=true
// The fixtures come from the game's data folder (fixtures/ there), found as the game finds it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/identity.h"
#include "engine/platform/files.h"
#include "fixture_server.h"

int main(int argc, char** argv) {
  tavimo_server::ServerOptions options;
  options.port = 8080;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "--fixtures" && has_value) {
      options.fixtures = argv[++i];
    } else if (a == "--port" && has_value) {
      options.port = std::atoi(argv[++i]);
    } else if (a == "--bind" && has_value) {
      options.bind = argv[++i];
    } else if (a == "--public-host" && has_value) {
      options.public_host = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: tavimo_server [--fixtures DIR] [--port N] [--bind ADDR] [--public-host HOST:PORT]\n");
      return 2;
    }
  }
  if (options.fixtures.empty()) {
    // The data folder is found where the game finds it.
    eng::set_identity({.program = "tavimo", .data_env = "TAVIMO_DATA_DIR"});
    const std::string data = eng::files::data_dir();
    if (!eng::files::is_data_dir(data)) {
      std::fprintf(stderr,
                   "cannot find the game's data (share/tavimo beside the program or one folder up, or "
                   "TAVIMO_DATA_DIR); give --fixtures DIR\n");
      return 2;
    }
    options.fixtures = (std::filesystem::path(data) / "fixtures").string();
  }
  if (!std::filesystem::is_directory(options.fixtures)) {
    std::fprintf(stderr, "no fixture folder %s\n", options.fixtures.c_str());
    return 2;
  }
  tavimo_server::FixtureServer server(options);
  if (!server.bind_port()) {
    std::fprintf(stderr, "cannot listen on %s:%d\n", options.bind.c_str(), options.port);
    return 1;
  }
  std::printf("serving %s on http://%s:%d\n", options.fixtures.c_str(), options.bind.c_str(), server.port());
  std::fflush(stdout);
  return server.serve() ? 0 : 1;
}
