// Runs the game binary the way QA does: a scenario file in, screenshots and dumps out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <regex>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/scenario_play.h"

namespace {

namespace fs = std::filesystem;

fs::path scratch(const std::string& name) {
  fs::path p = fs::path(TAVIMO_BINARY_DIR) / "test_out" / name;
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

std::string read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

using tavimo::testing::Played;
using tavimo::testing::play_scenario;

fs::path write_scenario(const fs::path& dir, const std::string& text) {
  const fs::path p = dir / "test.scn";
  std::ofstream(p) << text;
  return p;
}

TEST(ScenarioRunner, BadLineExitsWithTwoAndNamesFileAndLine) {
  const fs::path dir = scratch("bad");
  const fs::path sc = write_scenario(dir, "seed 3\nstart\nwait 10\njump 4\n");
  const Played r = play_scenario(sc, dir / "out");
  EXPECT_EQ(r.exit_code(), 2);
  EXPECT_NE(r.log().find(sc.string() + ":4: unknown command 'jump'"), std::string::npos) << r.log();
}

TEST(ScenarioRunner, AlertWithNoneOpenIsAScenarioError) {
  const fs::path dir = scratch("no_alert");
  // More answers than the start can ever ask for: one of them finds no alert.
  const fs::path sc = write_scenario(dir, "start\nwait 100\nalert dismiss\nalert dismiss\nalert dismiss\nalert dismiss\n");
  const Played r = play_scenario(sc, dir / "out");
  EXPECT_EQ(r.exit_code(), 2);
  EXPECT_TRUE(std::regex_search(r.log(), std::regex(R"(test\.scn:[3-6]: no alert is open)"))) << r.log();
}

TEST(ScenarioRunner, TheDemoReplaysToIdenticalDumps) {
  const fs::path demo = fs::path(TAVIMO_SOURCE_DIR) / "scenarios" / "demo.scn";
  const fs::path a = scratch("replay_a"), b = scratch("replay_b");
  ASSERT_EQ(play_scenario(demo, a).exit_code(), 0);
  ASSERT_EQ(play_scenario(demo, b).exit_code(), 0);
  size_t dumps = 0;
  for (const auto& entry : fs::directory_iterator(a)) {
    if (entry.path().extension() != ".json") continue;
    ++dumps;
    const auto first = nlohmann::json::parse(read(entry.path()));
    const auto second = nlohmann::json::parse(read(b / entry.path().filename()));
    EXPECT_EQ(first, second) << entry.path().filename();
    EXPECT_TRUE(first.contains("display"));
    EXPECT_TRUE(first.contains("sounds"));
  }
  EXPECT_GT(dumps, 0u);
  for (const auto& entry : fs::directory_iterator(a)) {
    if (entry.path().extension() == ".png") {
      EXPECT_GT(fs::file_size(entry.path()), 1000u);
    }
  }
}

TEST(ScenarioRunner, WaitAdvancesSimulatedTimeAndTheWallClockTogether) {
  const fs::path dir = scratch("time");
  const fs::path sc = write_scenario(dir, "wallclock 1000000\nstart\nwait 2500\nwallclock +86400\ndump t\n");
  ASSERT_EQ(play_scenario(sc, dir / "out").exit_code(), 0);
  const auto dump = nlohmann::json::parse(read(dir / "out" / "t.json"));
  EXPECT_NEAR(dump["time_ms"].get<double>(), 2500, 17);
  EXPECT_EQ(dump["wallclock"].get<int64_t>(), 1000000 + 2 + 86400);
}

}  // namespace
