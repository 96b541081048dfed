#pragma once
// Runs the game binary on a scenario of this folder's data and reads its dumps.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tavimo::testing {

class ScenarioRun {
 public:
  // Runs TAVIMO_TEST_DATA_DIR/<name>.scn; exit_code() is the binary's.
  // Each test has its own output folder, so tests may run in parallel.
  explicit ScenarioRun(const std::string& name)
      : out_(std::string(TAVIMO_BINARY_DIR) + "/scenario_out/menu/" + test_name() + "/" + name) {
    std::error_code ec;
    std::filesystem::remove_all(out_, ec);
    const std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \"" TAVIMO_BINARY_DIR "/tavimo\" --scenario \"" +
                            std::string(TAVIMO_TEST_DATA_DIR) + "/" + name + ".scn\" --out \"" + out_ + "\" > \"" + out_ +
                            ".log\" 2>&1";
    std::filesystem::create_directories(std::filesystem::path(out_).parent_path(), ec);
    const int status = std::system(cmd.c_str());
    exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int exit_code() const { return exit_code_; }
  std::string log() const {
    std::ifstream in(out_ + ".log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  nlohmann::json dump(const std::string& name) const {
    std::ifstream in(out_ + "/" + name + ".json");
    if (!in) {
      ADD_FAILURE() << "no dump " << name << " in " << out_;
      return nlohmann::json::object();
    }
    return nlohmann::json::parse(in);
  }
  std::string path(const std::string& file) const { return out_ + "/" + file; }

 private:
  static std::string test_name() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
  }
  std::string out_;
  int exit_code_ = -1;
};

// The dump's display node with this name (depth first), or null.
inline const nlohmann::json* find_node(const nlohmann::json& nodes, const std::string& name) {
  for (const auto& n : nodes) {
    if (n.value("name", "") == name) return &n;
    if (n.contains("children"))
      if (const auto* found = find_node(n["children"], name)) return found;
  }
  return nullptr;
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
