// The maker's server stand-in, for a person to point the game at:
//   tavimo_server [--fixtures DIR] [--port N] [--bind ADDR] [--public-host HOST:PORT]
//   tavimo --server http://127.0.0.1:8080 --setting ad_simulator=true
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fixture_server.h"

// Runs the fixture server from the command line. Defaults are set first and overridden by the
// options, the fixture folder is checked, and then the server takes over the main thread until
// serving ends or fails to start. Exit code 2 means a bad option or folder, 1 that listening
// failed.
int main(int argc, char** argv) {
  tavimo_server::ServerOptions options;
  options.fixtures = (std::filesystem::path(__FILE__).parent_path() / "fixtures").string();
  options.port = 8080;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option given last, without its value, matches no branch below and ends in the usage text.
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
  if (!std::filesystem::is_directory(options.fixtures)) {
    std::fprintf(stderr, "no fixture folder %s\n", options.fixtures.c_str());
    return 2;
  }
  tavimo_server::FixtureServer server(options);
  std::printf("serving %s on http://%s:%d\n", options.fixtures.c_str(), options.bind.c_str(), options.port);
  // run() blocks, so without the flush a redirected stdout could hold this line back while the
  // server is up.
  std::fflush(stdout);
  if (!server.run()) {
    std::fprintf(stderr, "cannot listen on %s:%d\n", options.bind.c_str(), options.port);
    return 1;
  }
  return 0;
}
