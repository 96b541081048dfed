// The scenario runner's ad lines, through the game binary.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "tests/support/scenario_play.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using tavimo::testing::Played;

// Writes the scenario text beside its output folder and plays it.
Played play(const std::string& scenario_text, const std::string& name) {
  const fs::path out = tavimo::testing::process_out(name);
  fs::create_directories(out.parent_path());
  const fs::path sc = out.string() + ".scn";
  std::ofstream(sc) << scenario_text;
  return tavimo::testing::play_scenario(sc, out);
}

std::vector<std::string> calls(const json& d) {
  std::vector<std::string> out;
  for (const auto& c : d["ads"]) out.push_back(c["call"]);
  return out;
}

TEST(AdScenarioLines, RecordingPluginServesEveryRunAndThePlacementsAreAskedFor) {
  const Played p = tavimo::testing::play_scenario(fs::path(TAVIMO_TEST_DATA_DIR) / "plugin_lines.scn",
                                                  tavimo::testing::process_out("plugin_lines"));
  ASSERT_EQ(p.exit_code(), 0) << p.log();
  const json menu = p.dump("menu");
  const auto menu_calls = calls(menu);
  ASSERT_FALSE(menu_calls.empty());
  EXPECT_EQ(menu_calls.front(), "loadAdmob");  // the banner, at start
  EXPECT_TRUE(menu["state"]["lib_ads"]["cached"]["admob"]) << "the reported load was taken";
  const json game = p.dump("game");
  EXPECT_EQ(game["scene"], "game");
  EXPECT_TRUE(game["state"]["lib_ads"]["clocks"].contains("play_button"));
  // A restart keeps the plug-in: the new run's banner is loaded through it too.
  const json restarted = p.dump("restarted");
  ASSERT_FALSE(calls(restarted).empty());
  EXPECT_EQ(calls(restarted).front(), "loadAdmob");
}

TEST(AdScenarioLines, AMalformedReportIsABadLine) {
  const Played p = play("plugin on\nstart\nwait 100\nad_report interstitial\n", "bad_report");
  EXPECT_EQ(p.exit_code(), 2);
  EXPECT_NE(p.log().find(".scn:4:"), std::string::npos) << p.log();
}

}  // namespace
