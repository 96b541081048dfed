#pragma once
// Runs the game binary on a scenario, as QA does, and reads back what it wrote.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

namespace tavimo::testing {

// An output folder of this process only: test cases may run as processes side by side.
inline std::filesystem::path process_out(const std::string& label) {
  return std::filesystem::path(TAVIMO_BINARY_DIR) / "test_out" / (label + "_" + std::to_string(::getpid()));
}

struct Played {
  std::filesystem::path out;  // the runner's --out folder
  int code = -1;              // 0 done, 1 the app failed, 2 a bad scenario

  int exit_code() const { return code; }
  // Everything the binary printed, kept beside the output folder.
  std::string log() const {
    std::ifstream in(out.string() + ".log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path path(const std::string& file) const { return out / file; }
  // The dump of that name; a missing one fails the test and reads as an empty object.
  nlohmann::json dump(const std::string& name) const {
    std::ifstream in(out / (name + ".json"));
    if (!in) {
      ADD_FAILURE() << "no dump " << name << " in " << out;
      return nlohmann::json::object();
    }
    return nlohmann::json::parse(in);
  }
};

// Plays the scenario file into a fresh `out` folder.
inline Played play_scenario(const std::filesystem::path& scenario, const std::filesystem::path& out) {
  std::error_code ec;
  std::filesystem::remove_all(out, ec);
  std::filesystem::create_directories(out.parent_path(), ec);
  const std::string cmd = "\"" TAVIMO_BINARY_DIR "/tavimo\" --scenario \"" + scenario.string() + "\" --out \"" +
                          out.string() + "\" > \"" + out.string() + ".log\" 2>&1";
  const int status = std::system(cmd.c_str());
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The display node with this name in a dump's tree (depth first), or null.
inline const nlohmann::json* find_named(const nlohmann::json& node, const std::string& name) {
  if (node.is_array()) {
    for (const auto& c : node)
      if (const nlohmann::json* r = find_named(c, name)) return r;
    return nullptr;
  }
  if (node.value("name", "") == name) return &node;
  return node.contains("children") ? find_named(node["children"], name) : nullptr;
}

}  // namespace tavimo::testing
