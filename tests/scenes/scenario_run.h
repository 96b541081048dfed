#pragma once
// Runs the game binary on a scenario of this folder's data and reads its dumps.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/scenario_play.h"

namespace tavimo::testing {

// A scenario of this folder's data played through the binary, one output folder per test so
// tests may run in parallel.
class ScenarioRun : public Played {
 public:
  explicit ScenarioRun(const std::string& name)
      : Played(play_scenario(std::string(TAVIMO_TEST_DATA_DIR) + "/" + name + ".scn",
                             std::string(TAVIMO_BINARY_DIR) + "/scenario_out/menu/" + test_name() + "/" + name)) {}
  std::string path(const std::string& file) const { return Played::path(file).string(); }

 private:
  static std::string test_name() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
  }
};

// The dump's display node with this name (depth first), or null.
inline const nlohmann::json* find_node(const nlohmann::json& nodes, const std::string& name) {
  return find_named(nodes, name);
}

// The titles of the alerts a run has shown so far.
inline std::vector<std::string> alert_titles(const nlohmann::json& dump) {
  std::vector<std::string> out;
  for (const auto& a : dump["alerts"]) out.push_back(a["title"]);
  return out;
}

// Sound requests of one kind on one channel.
inline std::vector<nlohmann::json> sound_ops(const nlohmann::json& dump, const std::string& op, int channel = 0,
                                             const std::string& key = "") {
  std::vector<nlohmann::json> out;
  for (const auto& s : dump["sounds"])
    if (s["op"] == op && (channel == 0 || s["channel"] == channel) && (key.empty() || s.value("key", "") == key))
      out.push_back(s);
  return out;
}

}  // namespace tavimo::testing
