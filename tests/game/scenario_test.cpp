// Steps 1 and 2 played through the real binary, read back from the scenario's dumps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A file that cannot be opened leaves the text empty, and parsing an empty text throws, so a dump
// the scenario did not write fails the test that asked for it.
json read_json(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return json::parse(ss.str());
}

// Walks the tree depth first and gives the first match, a parent before its children. An array is
// searched as a list of siblings, which lets the same function take the display list and a node's
// children. The result points into the tree passed in, so the dump must outlive it.
const json* find_named(const json& node, const std::string& name) {
  if (node.is_array()) {
    for (const auto& c : node)
      if (const json* r = find_named(c, name)) return r;
    return nullptr;
  }
  if (node.value("name", "") == name) return &node;
  return node.contains("children") ? find_named(node["children"], name) : nullptr;
}

// False for a hidden node and for one that is not there at all. It looks at the node's own flag
// only, so a hidden parent does not count.
bool shown(const json& dump, const std::string& name) {
  const json* n = find_named(dump["display"], name);
  return n && (*n)["visible"].get<bool>();
}

size_t plays(const json& dump, const std::string& key) {
  size_t n = 0;
  // The test of "op" comes first, so "key" is looked up only in entries that play a sound.
  for (const auto& s : dump["sounds"]) n += s["op"] == "play" && s["key"] == key;
  return n;
}

class StepsOneAndTwo : public ::testing::Test {
 protected:
  // One run of the game serves the whole suite, and the cases only read the dumps it left.
  static void SetUpTestSuite() {
    // Test runners may start each case in a process of its own, side by side.
    out_ = fs::path(TAVIMO_BINARY_DIR) / "test_out" / ("game_steps_1_2_" + std::to_string(::getpid()));
    // Process ids come round again, and a failed run keeps its folder, so old dumps could
    // otherwise be read as new ones.
    fs::remove_all(out_);
    fs::create_directories(out_);
    const std::string cmd = std::string(TAVIMO_BINARY_DIR) + "/tavimo --scenario " TAVIMO_TEST_DATA_DIR
                            "/steps_1_2.scn --out " + out_.string() + " 2> " + (out_ / "stderr.txt").string();
    const int status = std::system(cmd.c_str());
    // An abnormal end becomes -1, which no exit code equals, so dump() reports it.
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Kept for a look at the screenshots when something failed.
  static void TearDownTestSuite() {
    if (::testing::UnitTest::GetInstance()->current_test_suite()->Passed()) fs::remove_all(out_);
  }
  // A function that returns a value cannot use ASSERT, so a bad exit code is noted and the reading
  // still goes ahead.
  json dump(const std::string& name) {
    EXPECT_EQ(code_, 0);
    return read_json(out_ / (name + ".json"));
  }
  static fs::path out_;
  static int code_;
};

fs::path StepsOneAndTwo::out_;
int StepsOneAndTwo::code_ = -1;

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
  // Each kernel may sound any of the three keys, so only their sum is fixed: one sound for each of
  // the 33.
  EXPECT_EQ(plays(d, "corn_1") + plays(d, "corn_2") + plays(d, "corn_3"), 33u);
}

TEST_F(StepsOneAndTwo, TheStoveCooksOnTheScheduleAndEndsWithNext) {
  const json stove = dump("stove");
  EXPECT_EQ(stove["state"]["current_step"], 2);
  EXPECT_EQ(stove["state"]["pot_stage"], 0);
  EXPECT_EQ(stove["state"]["heater_on"], false);
  EXPECT_FALSE(shown(stove, "button_next"));
  for (const char* name : {"cook_pot", "cook_flame", "cook_button", "oil_bowl", "corn_bowl", "pot_cover", "progress_bar"})
    EXPECT_TRUE(find_named(stove["display"], name)) << name;
  // Names are compared whole, so "corn_bowl" does not count as the cob.
  EXPECT_FALSE(find_named(stove["display"], "corn"));

  const json cooking = dump("cooking");
  EXPECT_EQ(cooking["state"]["pot_stage"], 2);
  EXPECT_EQ(cooking["state"]["heater_on"], true);
  // Reading an absent key of a const json is undefined, so the test must stop here if the count is
  // missing.
  ASSERT_TRUE(cooking["state"].contains("cook_tick_count"));
  EXPECT_EQ(cooking["state"]["cook_tick_count"], 79);  // the heater took the wait's first frame
  EXPECT_EQ(cooking["state"]["cook_interval"], 19.0);   // after two pops
  EXPECT_EQ(cooking["state"]["cook_progress"], 2);
  EXPECT_EQ(plays(cooking, "wrong"), 1u);

  const json covered = dump("covered");
  EXPECT_EQ(covered["state"]["pot_stage"], 3);
  const json done = dump("done");
  EXPECT_EQ(done["state"]["cook_progress"], 100);
  EXPECT_EQ(done["state"]["heater_on"], false);
  // The count belongs to cooking under way: the key itself goes, rather than falling to zero.
  EXPECT_FALSE(done["state"].contains("cook_tick_count"));
  EXPECT_TRUE(shown(done, "button_next"));
  EXPECT_EQ(plays(done, "cooking_end"), 1u);
}

TEST_F(StepsOneAndTwo, BackFromTheStoveGivesAFullCob) {
  const json d = dump("cob_again");
  EXPECT_EQ(d["state"]["current_step"], 1);
  // The earlier "knocked" dump had 0 left, so step one is built anew and not resumed.
  EXPECT_EQ(d["state"]["kernels_left"], 33);
  EXPECT_FALSE(find_named(d["display"], "cook_pot"));
  EXPECT_FALSE(find_named(d["display"], "progress_bar"));
  EXPECT_TRUE(find_named(d["display"], "corn"));
  EXPECT_FALSE(shown(d, "button_next"));
}

}  // namespace
