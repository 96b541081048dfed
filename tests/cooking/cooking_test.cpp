// Step 2's popping: the schedule, taps on the pot, fly-outs, the pop sound's pace, the end,
// and leaving the step in the middle of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/scenes/game_run.h"

namespace tavimo::testing {
namespace {

// gtest builds a new fixture for each test, so each one gets its own GameRun, already at the stove
// but with no corn in the pot.
class Cooking : public ::testing::Test {
 protected:
  void SetUp() override { run.to_stove(); }
  // Oil goes in before corn, and the wait lets the bowl clear the pot before a test taps there.
  void corn_in() {
    run.pour_oil();
    run.pour_corn();
    run.wait(400);
  }
  int progress() { return run.state()["cook_progress"]; }
  size_t pop_sounds() { return run.plays("popcorn_1") + run.plays("popcorn_2") + run.plays("popcorn_3"); }
  // Counts by distance alone, so unpopped kernels are included too; a piece exactly on the radius
  // is not.
  int pieces_within(float radius) {
    int n = 0;
    for (const auto& p : run.g().corn_pieces)
      if (std::hypot(p->x - GameRun::kPot.x, p->y - GameRun::kPot.y) < radius) ++n;
    return n;
  }
  GameRun run;
};

TEST_F(Cooking, WithoutTapsThePopsFallOnTheScheduleAndTheHundredthEndsItOnce) {
  corn_in();
  run.heater();
  const double start = run.e().now_ms();
  std::vector<int> ticks;
  int last = 0;
  float bar_before_end = 0;
  // The 30 s limit keeps a schedule that stalls from hanging the test; the comparisons below then
  // fail instead.
  while (progress() < 100 && run.e().now_ms() - start < 30000) {
    // Read before the frame runs, because the frame with the hundredth pop fills the bar. At 19.45
    // s of 25.74 s it should stand near 0.76, hence the limit of 0.8 below.
    bar_before_end = run.obj("progress_bar")->x_scale;
    run.frame();
    // Logs one entry per pop, even when a frame adds several. Ticks are 50 ms long, so a pop at
    // 3500 ms is logged as 70.
    for (int p = progress(); last < p; ++last)
      ticks.push_back(static_cast<int>(std::lround((run.e().now_ms() - start) / 50)));
  }
  std::vector<int> expected = {70,  78,  95,  111, 126, 140, 153, 165, 176, 186, 195, 203, 210,
                               216, 221, 225, 228, 230, 231, 252, 260, 266, 270, 272, 280, 285,
                               287, 299, 300, 308, 310, 315, 316, 322, 324, 325, 326, 327};
  // The list above holds 38 pops and this run from 328 to 389 adds 62, one per tick, which makes
  // 100. The last, 389 × 50 ms, gives the 19450 ms checked below.
  for (int t = 328; t <= 389; ++t) expected.push_back(t);
  EXPECT_EQ(ticks, expected);
  EXPECT_DOUBLE_EQ(run.e().now_ms() - start, 19450);
  // The bar, which would need 25.74 s, jumps to full.
  EXPECT_LT(bar_before_end, 0.8f);
  EXPECT_FLOAT_EQ(run.obj("progress_bar")->x_scale, 1);
  EXPECT_EQ(run.state()["heater_on"], false);
  EXPECT_FALSE(run.state().contains("cook_tick_count"));
  EXPECT_TRUE(run.shown("button_next"));
  EXPECT_EQ(run.plays("cooking_end"), 1u);
  // The knob is dead and taps on the pot count no more.
  run.heater();
  run.tap(GameRun::kPot.x, GameRun::kPot.y);
  run.wait(2000);
  EXPECT_EQ(progress(), 100);
  EXPECT_EQ(run.state()["heater_on"], false);
  EXPECT_EQ(run.plays("cooking_end"), 1u);
  EXPECT_FLOAT_EQ(run.obj("cook_button")->rotation, -30);
  EXPECT_FLOAT_EQ(run.obj("cook_flame")->x_scale, 1);
}

TEST_F(Cooking, TheDumpShowsThePopScheduleWhileItRuns) {
  corn_in();
  run.heater();
  run.wait(3600);  // 72 ticks: the first pop has lowered the interval
  const auto s = run.state();
  EXPECT_EQ(s["cook_tick_count"], 72);
  EXPECT_DOUBLE_EQ(s["cook_interval"].get<double>(), 19.5);
  // Tick 72 lies between the first pop at 70 and the second at 78, so progress is exactly 1.
  EXPECT_EQ(s["cook_progress"], 1);
}

TEST_F(Cooking, HeaterOffAndOnAgainMakesTheNextPopComeSeventyTicksLater) {
  corn_in();
  run.heater();
  while (progress() < 40) run.frame();
  run.heater();
  run.wait(1000);
  EXPECT_EQ(progress(), 40);
  run.heater();
  const double on = run.e().now_ms();
  while (progress() == 40 && run.e().now_ms() - on < 10000) run.frame();
  // 70 ticks of 50 ms: switching the heater on starts the schedule afresh. Had it kept the pace
  // reached by the fortieth pop, one per tick, the next would have come after about 50 ms.
  EXPECT_DOUBLE_EQ(run.e().now_ms() - on, 3500);
  EXPECT_EQ(progress(), 41);
}

TEST_F(Cooking, TapsWithin106OfThePotsCentreAddPops) {
  corn_in();
  run.heater();
  // 105 to the side is just inside the limit and 107 above is just outside; the third tap, 50
  // across and 50 down, is about 71 away.
  run.tap(GameRun::kPot.x + 105, GameRun::kPot.y);
  EXPECT_EQ(progress(), 1);
  run.tap(GameRun::kPot.x, GameRun::kPot.y - 107);
  EXPECT_EQ(progress(), 1);
  run.tap(GameRun::kPot.x - 50, GameRun::kPot.y + 50);
  EXPECT_EQ(progress(), 2);
  // A popped piece of corn took the kernel's place.
  EXPECT_TRUE(run.g().corn_pieces[0]->file.starts_with("images/popcorn_"));
  // Pops use up corn_pieces from the front, so after two of them index 2 is still a kernel.
  EXPECT_TRUE(run.g().corn_pieces[2]->file.starts_with("images/kernel_"));
  while (progress() < 99) run.tap(GameRun::kPot.x, GameRun::kPot.y);
  EXPECT_FALSE(run.shown("button_next"));
  run.tap(GameRun::kPot.x, GameRun::kPot.y);
  EXPECT_EQ(progress(), 100);
  EXPECT_TRUE(run.shown("button_next"));
  EXPECT_EQ(run.plays("cooking_end"), 1u);
}

TEST_F(Cooking, TapsBeforeTheCornCountForNothingAndTheCornPopsOnceItIsIn) {
  run.heater();
  // A hundred taps would finish the cooking if they counted, so both the empty pot and the pot
  // with oil alone are put to the full test.
  for (int i = 0; i < 100; ++i) run.tap(GameRun::kPot.x, GameRun::kPot.y);
  run.pour_oil();
  for (int i = 0; i < 100; ++i) run.tap(GameRun::kPot.x, GameRun::kPot.y);
  EXPECT_EQ(progress(), 0);
  EXPECT_EQ(run.state()["heater_on"], true);
  EXPECT_EQ(run.plays("cooking_end"), 0u);
  EXPECT_FALSE(run.shown("button_next"));
  run.pour_corn();
  run.wait(400);  // the bowl glides home off the pot
  run.tap(GameRun::kPot.x, GameRun::kPot.y);
  EXPECT_EQ(progress(), 1);
  EXPECT_TRUE(run.g().corn_pieces[0]->file.starts_with("images/popcorn_"));
  while (progress() < 100) run.tap(GameRun::kPot.x, GameRun::kPot.y);
  EXPECT_EQ(run.plays("cooking_end"), 1u);
  // If an early tap had been credited, progress would reach 100 with some kernels still unpopped.
  for (const auto& p : run.g().corn_pieces) EXPECT_TRUE(p->file.starts_with("images/popcorn_")) << p->file;
}

TEST_F(Cooking, AtMostOnePopSoundPlaysPer100Ms) {
  corn_in();
  run.heater();
  for (int i = 0; i < 6; ++i) {
    // Queueing the touches directly puts six whole taps into a single frame: all six count, but
    // one sound is heard.
    run.e().touch.queue({0, eng::TouchPhase::Began, GameRun::kPot.x, GameRun::kPot.y});
    run.e().touch.queue({0, eng::TouchPhase::Ended, GameRun::kPot.x, GameRun::kPot.y});
  }
  run.frame();
  EXPECT_EQ(progress(), 6);
  EXPECT_EQ(pop_sounds(), 1u);
  while (progress() < 100) run.frame();
  std::vector<double> times;
  for (const auto& s : run.e().audio->events())
    if (s.op == "play" && s.key.starts_with("popcorn_")) times.push_back(s.t_ms);
  // Without enough sounds the loop over the gaps would pass while checking next to nothing.
  ASSERT_GT(times.size(), 10u);
  // The small allowance absorbs floating-point error in the event times.
  for (size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 100 - 1e-6);
}

TEST_F(Cooking, TheCoverKeepsEveryPieceInThePot) {
  corn_in();
  run.put_cover();
  run.heater();
  while (progress() < 100) run.frame();
  run.wait(1000);
  EXPECT_EQ(pieces_within(120), 100);
}

TEST_F(Cooking, WithoutTheCoverAboutAThirdOfThePopsFlyOut) {
  corn_in();
  run.heater();
  while (progress() < 100) run.frame();
  run.wait(3000);
  // The wait before this gives the last pops time to leave the pot. Both bounds are strict, so 16
  // to 44 pieces outside pass.
  const int out = 100 - pieces_within(120);
  EXPECT_GT(out, 15);
  EXPECT_LT(out, 45);
  for (const auto& p : run.g().corn_pieces) EXPECT_TRUE(p->file.starts_with("images/popcorn_"));
}

// A piece flying out tumbles at a pace the eye can follow: at most a turn a second, never the
// physics engine's cap of a quarter turn a frame.
TEST_F(Cooking, PiecesFlyingOutTurnAtMostSixDegreesAFrame) {
  corn_in();
  run.heater();
  while (progress() < 100) run.tap(GameRun::kPot.x, GameRun::kPot.y);
  const auto& pieces = run.g().corn_pieces;
  std::vector<float> last;
  // Taken after the last pop, so that a kernel being replaced by popcorn is not measured as a
  // turn. Entries match pieces by index.
  for (const auto& p : pieces) last.push_back(p->rotation);
  float fastest = 0;
  int turning = 0;
  for (int f = 0; f < 30; ++f) {
    run.frame();
    for (size_t i = 0; i < pieces.size(); ++i) {
      // Drops whole turns, and the next line takes the shorter way round: from 359 to 1 degrees
      // the difference is 358, which becomes 2.
      float turn = std::fmod(std::fabs(pieces[i]->rotation - last[i]), 360.0f);
      turn = std::min(turn, 360 - turn);
      fastest = std::max(fastest, turn);
      // Counting in the last frame alone means a piece is counted at most once, and the distance
      // leaves out those still lying in the pot.
      if (f == 29 && turn > 0.01f && std::hypot(pieces[i]->x - GameRun::kPot.x, pieces[i]->y - GameRun::kPot.y) > 82)
        ++turning;
      last[i] = pieces[i]->rotation;
    }
  }
  EXPECT_LE(fastest, 6.01f);
  // Pieces that did not rotate at all would also meet the limit above, so some must be seen
  // turning.
  EXPECT_GT(turning, 5) << "the flying pieces do tumble";
}

// Leaving the step, by back while it boils or by next right after the last pop, leaves
// nothing running and nothing drawn of it.
struct Leaving {
  const char* name;
  bool by_next;
};

class CookingLeave : public Cooking, public ::testing::WithParamInterface<Leaving> {};

TEST_P(CookingLeave, StopsPhysicsTimersBubblesAndSoundsAndRemovesEverything) {
  GameState& g = run.g();
  if (GetParam().by_next) {
    // The later steps are not this step's: with a plate step that shows nothing the check sees
    // only ours.
    struct NoPlate final : Step {
      void set_up() override {}
      void tear_down() override {}
    };
    // Index 2 is the step shown as current_step 3. It is swapped before the game gets there, so
    // the empty set_up is the one that runs.
    run.scene().steps().at(2) = std::make_shared<NoPlate>();
  }
  run.wait(1000);  // the cob's hints and the bar's fade-in are over
  const size_t timers_at_rest = run.e().timers.count();
  const size_t tweens_at_rest = run.e().tweens.count();
  corn_in();
  run.heater();
  if (GetParam().by_next) {
    while (progress() < 100) run.tap(GameRun::kPot.x, GameRun::kPot.y);
  } else {
    run.wait(8000);
  }
  const int fire = run.state()["fire_channel"], boil = run.state()["boil_channel"];
  // Keeps hold of the nodes, since after leaving they can no longer be found by name or in
  // corn_pieces, yet must still be asked whether they were removed.
  std::vector<eng::NodePtr> step_objects;
  for (const char* name : {"cook_flame", "cook_button", "cook_pot", "pot_cover", "progress_bar", "pot_oil"})
    step_objects.push_back(run.obj(name));
  for (const auto& p : g.corn_pieces) step_objects.push_back(p);
  // Marks the place in the sound log from which events belong to the leaving.
  const size_t sounds_before = run.e().audio->events().size();

  run.press(GetParam().by_next ? "button_next" : "button_back");
  EXPECT_EQ(run.state()["current_step"], GetParam().by_next ? 3 : 1);

  // Tests the next case alone; going back makes the condition false whatever physics does.
  EXPECT_FALSE(GetParam().by_next && run.e().physics.running());
  EXPECT_EQ(run.e().physics.body_count(), GetParam().by_next ? 0u : 1u);  // step 1 has the bowl
  EXPECT_EQ(run.e().particles.live_count(), 0u);
  EXPECT_FALSE(run.e().particles.has_emitter("FryerEmmiterLeft"));
  EXPECT_TRUE(g.corn_pieces.empty());
  for (const auto& n : step_objects) EXPECT_TRUE(n->removed());
  for (const char* name : {"scene_bg_shelf", "cook_button", "cook_flame", "cook_pot", "oil_bowl", "corn_bowl",
                           "pot_cover", "pot_oil", "progress_bar_bg", "progress_bar"})
    EXPECT_FALSE(run.obj(name)) << name;
  ASSERT_EQ(g.view->size(), 1u);  // only main_group: no bar, no push circle
  if (GetParam().by_next) {
    EXPECT_TRUE(g.layers.back_group->children().empty());
    EXPECT_TRUE(g.layers.bowl_group->children().empty());
  }
  const auto& events = run.e().audio->events();
  int faded = 0;
  for (size_t i = sounds_before; i < events.size(); ++i)
    if (events[i].op == "fade" && events[i].fade_ms == 200 && (events[i].channel == fire || events[i].channel == boil))
      ++faded;
  EXPECT_EQ(faded, GetParam().by_next ? 0 : 2);  // the end of cooking already faded them
  // Gives a pop timer left running three seconds in which to betray itself by a sound.
  run.wait(3000);
  for (size_t i = sounds_before; i < events.size(); ++i)
    EXPECT_FALSE(events[i].op == "play" && (events[i].key.starts_with("popcorn_") || events[i].key.starts_with("fire")))
        << events[i].key;
  // A channel may be playing something else by now, so it is a failure only if the sound on it is
  // still the burning fire.
  EXPECT_FALSE(run.e().audio->is_playing(fire) &&
               run.e().audio->sound_on(fire) == run.app->sound.sounds.at("fire_burning"));
  if (GetParam().by_next) {
    // Going back sets up step 1 with things of its own, so the counts are compared only where the
    // empty step follows.
    EXPECT_EQ(run.e().timers.count(), timers_at_rest);
    EXPECT_EQ(run.e().tweens.count(), tweens_at_rest);
  }
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(ByNextOrBack, CookingLeave,
                         ::testing::Values(Leaving{"back_while_boiling", false}, Leaving{"next_after_last_pop", true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace tavimo::testing
