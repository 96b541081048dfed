// Steps 1 and 2 played through the real binary, read back from the scenario's dumps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "tests/support/scenario_play.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using tavimo::testing::find_named;

// Plays one scenario of steps 1 and 2 once for the whole suite and lets each test check its own
// dumps of that run. The result sits in a static member that the tests only read, so their order
// does not matter. The dumps lead from the full cob to the stove and back to the cob. shown is
// false both for a hidden node and for one that is not in the tree.
bool shown(const json& dump, const std::string& name) {
  const json* n = find_named(dump["display"], name);
  return n && (*n)["visible"].get<bool>();
}

// Adds up booleans, one for each matching entry. && reads the key only for play requests, so other
// entries need not have one.
size_t plays(const json& dump, const std::string& key) {
  size_t n = 0;
  for (const auto& s : dump["sounds"]) n += s["op"] == "play" && s["key"] == key;
  return n;
}

class StepsOneAndTwo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    played_ = tavimo::testing::play_scenario(TAVIMO_TEST_DATA_DIR "/steps_1_2.scn",
                                             tavimo::testing::process_out("game_steps_1_2"));
  }
  // Kept for a look at the screenshots when something failed.
  static void TearDownTestSuite() {
    if (::testing::UnitTest::GetInstance()->current_test_suite()->Passed()) fs::remove_all(played_.out);
  }
  json dump(const std::string& name) {
    // EXPECT and not ASSERT, because ASSERT returns without a value and this method returns a
    // dump. A failed run thus reports its log in every test that asks for a dump.
    EXPECT_EQ(played_.exit_code(), 0) << played_.log();
    return played_.dump(name);
  }
  static tavimo::testing::Played played_;
};

// Default-made here and filled by SetUpTestSuite before the first test.
tavimo::testing::Played StepsOneAndTwo::played_;

TEST_F(StepsOneAndTwo, TheCobOpensStepOneWithBackOnly) {
  const json d = dump("cob");
  EXPECT_EQ(d["scene"], "game");
  EXPECT_EQ(d["state"]["current_step"], 1);
  EXPECT_EQ(d["state"]["step_count"], 5);
  EXPECT_EQ(d["state"]["kernels_left"], 33);
  EXPECT_EQ(d["state"]["current_scene"], "main");
  EXPECT_EQ(d["state"]["overlay_busy"], false);
  EXPECT_TRUE(d["state"]["placed_items"].empty());
  for (const char* name : {"scene_bg", "corn", "bowl_front", "bowl_back", "bowl_shadow", "back_group", "menu_group"})
    EXPECT_TRUE(find_named(d["display"], name)) << name;
  EXPECT_TRUE(shown(d, "button_back"));
  EXPECT_FALSE(shown(d, "button_next"));
}

TEST_F(StepsOneAndTwo, EveryKernelOffTheCobShowsNextAndPlaysSuccessOnce) {
  const json d = dump("knocked");
  EXPECT_EQ(d["state"]["kernels_left"], 0);
  EXPECT_TRUE(shown(d, "button_next"));
  EXPECT_EQ(plays(d, "success_2"), 1u);
  // One knock sound per kernel: the three variants may split in any way, but their sum must be 33.
  EXPECT_EQ(plays(d, "corn_1") + plays(d, "corn_2") + plays(d, "corn_3"), 33u);
}

TEST_F(StepsOneAndTwo, TheStoveCooksOnTheScheduleAndEndsWithNext) {
  const json stove = dump("stove");
  EXPECT_EQ(stove["state"]["current_step"], 2);
  EXPECT_EQ(stove["state"]["pot_stage"], 0);
  EXPECT_EQ(stove["state"]["heater_on"], false);
  EXPECT_FALSE(shown(stove, "button_next"));
  for (const char* name :
       {"cook_pot", "cook_flame", "cook_button", "oil_bowl", "corn_bowl", "pot_cover", "progress_bar"})
    EXPECT_TRUE(find_named(stove["display"], name)) << name;
  EXPECT_FALSE(find_named(stove["display"], "corn"));

  const json cooking = dump("cooking");
  EXPECT_EQ(cooking["state"]["pot_stage"], 2);
  EXPECT_EQ(cooking["state"]["heater_on"], true);
  // Checked first because reading an absent key of a const json is undefined; the count is gone
  // again once cooking is done.
  ASSERT_TRUE(cooking["state"].contains("cook_tick_count"));
  EXPECT_EQ(cooking["state"]["cook_tick_count"], 79);  // the heater took the wait's first frame
  EXPECT_EQ(cooking["state"]["cook_interval"], 19.0);  // after two pops
  EXPECT_EQ(cooking["state"]["cook_progress"], 2);
  EXPECT_EQ(plays(cooking, "wrong"), 1u);

  const json covered = dump("covered");
  EXPECT_EQ(covered["state"]["pot_stage"], 3);
  const json done = dump("done");
  EXPECT_EQ(done["state"]["cook_progress"], 100);
  EXPECT_EQ(done["state"]["heater_on"], false);
  EXPECT_FALSE(done["state"].contains("cook_tick_count"));
  EXPECT_TRUE(shown(done, "button_next"));
  EXPECT_EQ(plays(done, "cooking_end"), 1u);
}

// Going back rebuilds step 1: the count is 33 again although the kernels were knocked off before,
// step 2's nodes are gone, and Next is hidden again.
TEST_F(StepsOneAndTwo, BackFromTheStoveGivesAFullCob) {
  const json d = dump("cob_again");
  EXPECT_EQ(d["state"]["current_step"], 1);
  EXPECT_EQ(d["state"]["kernels_left"], 33);
  EXPECT_FALSE(find_named(d["display"], "cook_pot"));
  EXPECT_FALSE(find_named(d["display"], "progress_bar"));
  EXPECT_TRUE(find_named(d["display"], "corn"));
  EXPECT_FALSE(shown(d, "button_next"));
}

}  // namespace
