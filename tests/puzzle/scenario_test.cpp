// The puzzle played through the real game binary (data/puzzle_play.scn), read back from the
// scenario's dumps as a tester reads them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/scenario_play.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using tavimo::testing::find_named;

// Walks the tree depth first, a parent before its children, and appends every match where
// find_named gives a single node. The pointers lead into `node`, so the dump must outlive `out`. A
// node without a name counts as "" and is passed over, but its children are still searched.
void collect_named(const json& node, const std::string& name, std::vector<const json*>& out) {
  if (node.is_array()) {
    for (const auto& c : node) collect_named(c, name, out);
    return;
  }
  if (node.value("name", "") == name) out.push_back(&node);
  if (node.contains("children")) collect_named(node["children"], name, out);
}

// The tile indices in the order the dump lists them. The dump must hold a puzzle: operator[] on a
// const json may not be given a missing key.
std::vector<int> board(const json& d) {
  std::vector<int> b;
  for (const auto& t : d["state"]["puzzle"]["tiles"]) b.push_back(t["tile_index"]);
  return b;
}

// The solved order to compare board() with: home(6) is 1, 2, 3, 4, 5, 6.
std::vector<int> home(int n) {
  std::vector<int> b;
  for (int i = 1; i <= n; ++i) b.push_back(i);
  return b;
}

// Channel 16's requests after `after` ms and up to `until`.
std::vector<json> slide_channel(const json& d, double after, double until = 1e12) {
  std::vector<json> out;
  // `after` itself is left out, so passing an earlier dump's time_ms keeps only what was requested
  // since that dump.
  for (const auto& s : d["sounds"])
    if (s["channel"] == 16 && s["t"].get<double>() > after && s["t"].get<double>() <= until) out.push_back(s);
  return out;
}

// The game is played once for the whole suite and each test only reads its dumps, so the tests can
// run in any order or alone.
class PlayedPuzzle : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    played_ = new tavimo::testing::Played(tavimo::testing::play_scenario(TAVIMO_TEST_DATA_DIR "/puzzle_play.scn",
                                                                         tavimo::testing::process_out("puzzle_play")));
    ASSERT_EQ(played_->exit_code(), 0) << played_->log();
  }
  static void TearDownTestSuite() {
    // Kept for a look when something failed.
    if (::testing::UnitTest::GetInstance()->current_test_suite()->Passed()) fs::remove_all(played_->out);
    delete played_;
    played_ = nullptr;
  }
  // Returns a copy. Tests that keep pointers from find_named or collect_named hold the dump in a
  // local for as long as they use them.
  static json dump(const std::string& name) { return played_->dump(name); }
  static tavimo::testing::Played* played_;
};

tavimo::testing::Played* PlayedPuzzle::played_ = nullptr;

TEST_F(PlayedPuzzle, PuzzleButtonOpensTheGamesCallOverEverything) {
  EXPECT_FALSE(dump("eating")["state"].contains("puzzle"));
  const json d = dump("opening");
  EXPECT_EQ(d["state"]["overlay_busy"], true);
  const json& p = d["state"]["puzzle"];
  EXPECT_EQ(p["columns"], 2);
  EXPECT_EQ(p["rows"], 3);
  EXPECT_EQ(p["accepting_moves"], false);
  EXPECT_EQ(board(d), home(6));
  // The overlay is the top of interface_group, above every fixed button.
  const json* layer = find_named(d["display"], "interface_group");
  ASSERT_TRUE(layer);
  EXPECT_EQ((*layer)["children"].back()["name"], "puzzle");
  // Both pictures of a level button are in the display; `visible` tells which one shows.
  EXPECT_TRUE((*find_named(d["display"], "puzzle_level_1_selected"))["visible"].get<bool>());
  EXPECT_FALSE((*find_named(d["display"], "puzzle_level_1"))["visible"].get<bool>());
  // The picture carried the logo only for the capture.
  EXPECT_FALSE(find_named(d["display"], "logo_small"));
}

TEST_F(PlayedPuzzle, ShuffleLoopsTheSlideSoundAndEndsUnsolved) {
  const json s = dump("shuffling");
  EXPECT_EQ(s["state"]["puzzle"]["slides_planned"], 15);
  EXPECT_EQ(s["state"]["puzzle"]["accepting_moves"], false);
  const auto loop = slide_channel(s, dump("opening")["time_ms"]);
  // Needed before back(), which is undefined on an empty vector.
  ASSERT_FALSE(loop.empty());
  EXPECT_EQ(loop.back()["op"], "play");
  EXPECT_EQ(loop.back()["key"], "puzzle_slide");
  // A negative count marks the endless loop; the slides made by taps carry 0.
  EXPECT_LT(loop.back()["loops"].get<int>(), 0);
  EXPECT_DOUBLE_EQ(loop.back()["volume"].get<double>(), 0.4);

  const json p = dump("playing");
  EXPECT_EQ(p["state"]["puzzle"]["accepting_moves"], true);
  // All 15 planned slides are made, so this dump comes after the shuffle's end.
  EXPECT_EQ(p["state"]["puzzle"]["slides_made"], 15);
  EXPECT_NE(board(p), home(6));
  // Stricter than the check above: the last place must have lost its own tile, 6.
  EXPECT_NE(board(p).back(), 6);
  const auto after = slide_channel(p, s["time_ms"]);
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.back()["op"], "stop");
}

TEST_F(PlayedPuzzle, BackKeyAndHomeButtonDoNothingWhileItRuns) {
  const json d = dump("playing");
  EXPECT_EQ(d["scene"], "game");
  // back_after_close shows step 4, so a back press that got through would be seen here.
  EXPECT_EQ(d["state"]["current_step"], 5);
  EXPECT_EQ(d["state"]["overlay_busy"], true);
  EXPECT_TRUE(d["state"].contains("puzzle"));
}

TEST_F(PlayedPuzzle, ScriptedTapsSolveItThenFlashWinAndFadeTheFrames) {
  const json solving = dump("solving");
  EXPECT_EQ(board(solving), home(6));
  EXPECT_EQ(solving["state"]["puzzle"]["accepting_moves"], false);
  // Every tap slid a tile with the slide sound, once each.
  const auto slides = slide_channel(solving, dump("playing")["time_ms"]);
  size_t plays = 0;
  // Each comparison adds 0 or 1. Asking for loops == 0 keeps a shuffle loop out of the count,
  // which must equal the 15 slides of the shuffle.
  for (const auto& s : slides) plays += s["op"] == "play" && s["key"] == "puzzle_slide" && s["loops"] == 0;
  EXPECT_EQ(plays, 15u);
  EXPECT_FALSE(find_named(solving["display"], "puzzle_flash"));

  const json flash = dump("flash");
  EXPECT_TRUE(find_named(flash["display"], "puzzle_flash"));
  // The win sound uses channel 16 too, so the same helper finds it.
  const auto win = slide_channel(flash, solving["time_ms"]);
  ASSERT_FALSE(win.empty());
  EXPECT_EQ(win.back()["op"], "play");
  EXPECT_EQ(win.back()["key"], "puzzle_win");
  EXPECT_DOUBLE_EQ(win.back()["volume"].get<double>(), 0.6);

  const json solved = dump("solved");
  EXPECT_FALSE(find_named(solved["display"], "puzzle_flash"));
  std::vector<const json*> frames;
  collect_named(solved["display"], "borderGroup", frames);
  // One frame for each tile of the 2 x 3 board.
  ASSERT_EQ(frames.size(), 6u);
  for (const json* f : frames) EXPECT_EQ((*f)["alpha"], 0);
  EXPECT_EQ(solved["state"]["puzzle"]["accepting_moves"], false);
}

TEST_F(PlayedPuzzle, LevelButtonsRestartTheBoardEvenDuringTheShuffle) {
  const json l3 = dump("level3_shuffling");
  EXPECT_EQ(l3["state"]["puzzle"]["columns"], 4);
  EXPECT_EQ(l3["state"]["puzzle"]["rows"], 5);
  EXPECT_EQ(l3["state"]["puzzle"]["slides_planned"], 50);
  // Fewer than 50 made proves that the shuffle was still running at this dump.
  EXPECT_LT(l3["state"]["puzzle"]["slides_made"].get<int>(), 50);

  const json restarted = dump("level2_restarted");
  EXPECT_EQ(restarted["state"]["puzzle"]["columns"], 3);
  EXPECT_EQ(restarted["state"]["puzzle"]["rows"], 4);
  // 3 x 4 gives 12 tiles in order: nothing of the half-shuffled level 3 board is carried over.
  EXPECT_EQ(board(restarted), home(12));
  const auto stop = slide_channel(restarted, l3["time_ms"]);
  ASSERT_FALSE(stop.empty());
  // The first request, not the last: the old loop must stop before anything else plays on the
  // channel.
  EXPECT_EQ(stop.front()["op"], "stop");
  EXPECT_TRUE((*find_named(restarted["display"], "puzzle_level_2_selected"))["visible"].get<bool>());
  EXPECT_FALSE((*find_named(restarted["display"], "puzzle_level_3_selected"))["visible"].get<bool>());

  const json l2 = dump("level2_shuffling");
  EXPECT_EQ(l2["state"]["puzzle"]["slides_planned"], 30);
  // The restarted board does get shuffled, and the close test relies on this dump being
  // mid-shuffle.
  EXPECT_GT(l2["state"]["puzzle"]["slides_made"].get<int>(), 0);
}

TEST_F(PlayedPuzzle, CloseRemovesEverythingAndGivesTheGameBack) {
  for (const char* name : {"closed", "closed_again"}) {
    // Names the dump in a failure message, as both closings run the same checks.
    SCOPED_TRACE(name);
    const json d = dump(name);
    EXPECT_FALSE(d["state"].contains("puzzle"));
    EXPECT_EQ(d["state"]["overlay_busy"], false);
    EXPECT_FALSE(find_named(d["display"], "puzzle"));
  }
  // Closed during the shuffle: the loop stopped with it.
  const json closed = dump("closed");
  const auto last = slide_channel(closed, dump("level2_shuffling")["time_ms"]);
  ASSERT_FALSE(last.empty());
  EXPECT_EQ(last.back()["op"], "stop");
  // The game answers again, and a second puzzle opens as the first did.
  EXPECT_EQ(dump("back_after_close")["state"]["current_step"], 4);
  const json again = dump("reopened");
  // Two columns again, although level 2 with its three was the last one chosen: a new puzzle does
  // not remember the level.
  EXPECT_EQ(again["state"]["puzzle"]["columns"], 2);
  EXPECT_EQ(again["state"]["puzzle"]["accepting_moves"], true);
  // Neither picture is left in the temporary folder.
  EXPECT_TRUE(fs::is_empty(played_->path("tmp")));
}

}  // namespace
