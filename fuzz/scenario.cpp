// The scenario reader: any text parses or fails with "FILE:LINE: reason", never more.
#include <cstdint>
#include <string>

#include "engine/host/scenario.h"
#include "fuzz/fuzz_support.h"

using nlohmann::json;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  eng::ScenarioError error;
  const auto scenario = eng::parse_scenario("f.txt", text, error, {"plugin", "ad_report"});
  if (!scenario) {
    FUZZ_CHECK(error.message.rfind("f.txt:", 0) == 0, error.message);
    return 0;
  }
  FUZZ_CHECK(error.message.empty(), error.message);
  int last_line = 0;
  for (const auto& c : scenario->commands) {
    // Commands come in file order, each from a line of the file.
    FUZZ_CHECK(c.line >= last_line && c.line >= 1, c.line);
    last_line = c.line;
  }
  return 0;
}
