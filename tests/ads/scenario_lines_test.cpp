// The scenario runner's ad lines, through the game binary.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct Played {
  fs::path out;
  int code = -1;
  std::string log;
};

Played play(const std::string& scenario_text, const std::string& name) {
  Played p;
  p.out = fs::path(TAVIMO_BINARY_DIR) / "test_out" / (name + "_" + std::to_string(::getpid()));
  fs::remove_all(p.out);
  fs::create_directories(p.out);
  const fs::path sc = p.out / "run.scn";
  std::ofstream(sc) << scenario_text;
  const std::string cmd = std::string(TAVIMO_BINARY_DIR) + "/tavimo --scenario " + sc.string() + " --out " +
                          (p.out / "out").string() + " > " + (p.out / "log.txt").string() + " 2>&1";
  const int status = std::system(cmd.c_str());
  p.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(p.out / "log.txt");
  std::stringstream ss;
  ss << in.rdbuf();
  p.log = ss.str();
  return p;
}

json dump(const Played& p, const std::string& name) {
  std::ifstream in(p.out / "out" / (name + ".json"));
  return json::parse(in);
}

std::vector<std::string> calls(const json& d) {
  std::vector<std::string> out;
  for (const auto& c : d["ads"]) out.push_back(c["call"]);
  return out;
}

TEST(AdScenarioLines, RecordingPluginServesEveryRunAndThePlacementsAreAskedFor) {
  std::ifstream in(fs::path(TAVIMO_TEST_DATA_DIR) / "plugin_lines.scn");
  std::stringstream ss;
  ss << in.rdbuf();
  const Played p = play(ss.str(), "plugin_lines");
  ASSERT_EQ(p.code, 0) << p.log;
  const json menu = dump(p, "menu");
  const auto menu_calls = calls(menu);
  ASSERT_FALSE(menu_calls.empty());
  EXPECT_EQ(menu_calls.front(), "loadAdmob");  // the banner, at start
  EXPECT_TRUE(menu["state"]["lib_ads"]["cached"]["admob"]) << "the reported load was taken";
  const json game = dump(p, "game");
  EXPECT_EQ(game["scene"], "game");
  EXPECT_TRUE(game["state"]["lib_ads"]["clocks"].contains("play_button"));
  // A restart keeps the plug-in: the new run's banner is loaded through it too.
  const json restarted = dump(p, "restarted");
  ASSERT_FALSE(calls(restarted).empty());
  EXPECT_EQ(calls(restarted).front(), "loadAdmob");
}

TEST(AdScenarioLines, AMalformedReportIsABadLine) {
  const Played p = play("plugin on\nstart\nwait 100\nad_report interstitial\n", "bad_report");
  EXPECT_EQ(p.code, 2);
  EXPECT_NE(p.log.find("run.scn:4:"), std::string::npos) << p.log;
}

}  // namespace
