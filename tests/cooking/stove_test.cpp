// Step 2 before the popping: the order of oil, corn and cover, the heater, flames and bubbles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/scenes/game_run.h"
#include "ui/touch_module.h"

namespace tavimo::testing {
namespace {

// Plays the stove step from its start up to the covered pot and the burning heater, checking
// objects, sounds, particles and the game's state after each move. SetUp brings the shared run to
// the stove, and reach then goes through pour_oil, pour_corn and put_cover in that order, since
// pot_stage rises by one with each right move: 0 empty, 1 oil, 2 corn, 3 covered. The heater is
// independent of that order and can be lit at any stage. Tests step frame by frame where a peak or
// a path matters and wait in one go where only the end counts. The knob tests build their own run
// because they need other screen sizes.
class Stove : public ::testing::Test {
 protected:
  void SetUp() override { run.to_stove(); }
  // Brings the pot to a stage by doing the right moves in order.
  void reach(int stage) {
    // The conditions add up instead of excluding each other: stage 2 pours the oil and then the
    // corn, and stage 0 makes no move.
    if (stage >= 1) run.pour_oil();
    if (stage >= 2) run.pour_corn();
    if (stage >= 3) run.put_cover();
    run.wait(600);  // every return and pulse has played out
    ASSERT_EQ(run.state()["pot_stage"], stage);
  }
  GameRun run;
};

// One wrong move: the object touched, the stage and heater state it is touched in, and the objects
// that must pulse as a hint for the right move.
struct OutOfTurn {
  const char* touched;
  int stage;
  bool heater;
  std::vector<const char*> pulsed;  // empty: nothing is hinted
  // The scale the pulsed objects end at and the largest they reach. The cover is laid out at 0.43,
  // but a pulse takes it to 0.6 and leaves it at 0.5.
  float base, peak;
};

// Stove already derives from testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class StoveOutOfTurn : public Stove, public ::testing::WithParamInterface<OutOfTurn> {};

TEST_P(StoveOutOfTurn, ShakesTheTouchedObjectPlaysWrongAndPulsesTheNextOne) {
  const OutOfTurn& c = GetParam();
  reach(c.stage);
  if (c.heater) run.heater();
  // Lets the heater's own animations finish before the home position and the sound count are taken
  // as the baseline.
  run.wait(600);
  auto touched = run.obj(c.touched);
  const eng::Point home{touched->x, touched->y};
  const size_t wrong = run.plays("wrong");
  std::vector<float> peak(c.pulsed.size(), 0);
  float widest = 0;
  run.down(home.x, home.y);
  run.move(home.x + 60, home.y + 80);  // a drag out of turn moves nothing
  run.up(home.x + 60, home.y + 80);
  // Forty frames are about 0.67 s at 60 frames a second. The shake and the pulse come back to
  // rest, so their extremes can be seen only by sampling each frame.
  for (int i = 0; i < 40; ++i) {
    run.frame();
    widest = std::max(widest, std::fabs(touched->x - home.x));
    for (size_t k = 0; k < c.pulsed.size(); ++k) peak[k] = std::max(peak[k], run.obj(c.pulsed[k])->x_scale);
  }
  EXPECT_EQ(run.plays("wrong"), wrong + 1);
  EXPECT_GT(widest, 1.0f);
  // After the shake the object must be exactly where it began, or repeated wrong touches would
  // make it drift.
  EXPECT_FLOAT_EQ(touched->x, home.x);
  EXPECT_FLOAT_EQ(touched->y, home.y);
  for (size_t k = 0; k < c.pulsed.size(); ++k) {
    // The tolerance is there because a frame need not fall exactly on the top of the pulse.
    EXPECT_NEAR(peak[k], c.peak, 1e-3) << c.pulsed[k];
    EXPECT_FLOAT_EQ(run.obj(c.pulsed[k])->x_scale, c.base) << c.pulsed[k];
  }
  // With the pot covered and the heater on no move is left to hint at, so the knob must be at its
  // normal size.
  if (c.pulsed.empty()) {
    EXPECT_FLOAT_EQ(run.obj("cook_button")->x_scale, 1);
  }
  EXPECT_EQ(run.state()["pot_stage"], c.stage);
}

INSTANTIATE_TEST_SUITE_P(EveryWrongTurn, StoveOutOfTurn,
                         ::testing::Values(OutOfTurn{"oil_bowl", 1, false, {"corn_bowl", "cook_corn"}, 1, 1.1f},
                                           OutOfTurn{"oil_bowl", 2, false, {"pot_cover"}, 0.5f, 0.6f},
                                           OutOfTurn{"oil_bowl", 3, false, {"cook_button"}, 1, 1.1f},
                                           OutOfTurn{"oil_bowl", 3, true, {}, 0, 0},
                                           OutOfTurn{"corn_bowl", 0, false, {"oil_bowl", "cook_oil"}, 1, 1.1f},
                                           OutOfTurn{"corn_bowl", 2, false, {"pot_cover"}, 0.5f, 0.6f},
                                           OutOfTurn{"corn_bowl", 3, false, {"cook_button"}, 1, 1.1f},
                                           OutOfTurn{"pot_cover", 0, false, {"oil_bowl", "cook_oil"}, 1, 1.1f},
                                           OutOfTurn{"pot_cover", 1, false, {"corn_bowl", "cook_corn"}, 1, 1.1f}),
                         [](const auto& p) {
                           // Test names must be unique within a suite. The oil bowl appears twice
                           // at stage 3, so the heater suffix tells oil_bowl_at_stage3 from
                           // oil_bowl_at_stage3_heater_on.
                           return std::string(p.param.touched) + "_at_stage" + std::to_string(p.param.stage) +
                                  (p.param.heater ? "_heater_on" : "");
                         });

// Adds the ids of the tap hints' filled discs showing now at a point (the corn step's last
// hints may still be fading elsewhere).
void hint_discs(std::set<eng::OwnerId>& discs, eng::Point at) {
  // There may be no hint layer yet. A disc stays for several frames, and collecting ids in a set
  // counts it once however often it is seen.
  if (auto layer = touch_module::hint_layer())
    for (const auto& c : layer->children())
      if (std::static_pointer_cast<eng::Circle>(c)->fill.a > 0 && c->x == at.x && c->y == at.y) discs.insert(c->id());
}

// Sixty frames give one second, enough for all three hints to begin; each has its own id, so three
// ids mean three taps shown.
TEST_F(Stove, ThreeTapHintsOverTheOilBowlShowWhereToBegin) {
  const eng::Point bowl = run.at("oil_bowl");
  std::set<eng::OwnerId> discs;
  for (int i = 0; i < 60; ++i) {
    run.frame();
    hint_discs(discs, bowl);
  }
  EXPECT_EQ(discs.size(), 3u);
}

TEST_F(Stove, GrabbingTheOilBowlStopsTheHintsStillToCome) {
  const eng::Point bowl = run.at("oil_bowl");
  std::set<eng::OwnerId> discs;
  // One frame before the grab lets the first hint appear. The total must then stay at 1, which
  // shows that the second and third were cancelled.
  run.frame();
  hint_discs(discs, bowl);
  run.down(bowl.x, bowl.y);
  for (int i = 0; i < 60; ++i) {
    run.frame();
    hint_discs(discs, bowl);
  }
  run.up(bowl.x, bowl.y);
  EXPECT_EQ(discs.size(), 1u);
}

TEST_F(Stove, ABowlDroppedOutsideTheDropRadiusGoesHomeWithItsContent) {
  const eng::Point home = run.at("oil_bowl");
  // The pot is missed at a distance of 113 and hit at 111 further down, so the two drags pin the
  // drop radius from both sides.
  run.drag(home, {GameRun::kPot.x, GameRun::kPot.y + 113});
  EXPECT_FLOAT_EQ(run.obj("oil_bowl")->x_scale, 1.1f);  // still held scale on its way back
  run.wait(400);
  EXPECT_EQ(run.state()["pot_stage"], 0);
  // The bowl and its content are separate nodes and must travel back together, both returning to
  // scale 1.
  for (const char* name : {"oil_bowl", "cook_oil"}) {
    EXPECT_FLOAT_EQ(run.obj(name)->x, home.x) << name;
    EXPECT_FLOAT_EQ(run.obj(name)->y, home.y) << name;
    EXPECT_FLOAT_EQ(run.obj(name)->x_scale, 1) << name;
  }
  EXPECT_EQ(run.plays("oil"), 0u);
  run.drag(home, {GameRun::kPot.x, GameRun::kPot.y + 111});
  EXPECT_EQ(run.state()["pot_stage"], 1);
  // Once poured, the oil in the bowl is gone and pot_oil stands for it in the pot, growing to full
  // size within the wait below.
  EXPECT_FALSE(run.obj("cook_oil"));
  EXPECT_EQ(run.plays("oil"), 1u);
  run.wait(500);
  EXPECT_FLOAT_EQ(run.obj("pot_oil")->x_scale, 1);
  EXPECT_FLOAT_EQ(run.obj("oil_bowl")->x, home.x);
}

TEST_F(Stove, TheCoverGoesBackUnlessItIsWithin97OfThePot) {
  reach(2);
  const eng::Point home = run.at("pot_cover");
  // A miss at 100 and a hit at 96 enclose the limit of 97. After the miss the cover must shrink
  // back to its shelf scale of 0.43, not stay at the size it was held at.
  run.drag(home, {GameRun::kPot.x + 100, GameRun::kPot.y});
  run.wait(350);
  EXPECT_EQ(run.state()["pot_stage"], 2);
  EXPECT_FLOAT_EQ(run.obj("pot_cover")->x, home.x);
  EXPECT_FLOAT_EQ(run.obj("pot_cover")->x_scale, 0.43f);
  run.drag(home, {GameRun::kPot.x + 96, GameRun::kPot.y});
  run.wait(150);
  EXPECT_EQ(run.state()["pot_stage"], 3);
  auto cover = run.obj("pot_cover");
  EXPECT_FLOAT_EQ(cover->x, GameRun::kPot.x);
  EXPECT_FLOAT_EQ(cover->y, GameRun::kPot.y);
  EXPECT_FLOAT_EQ(cover->x_scale, 1);
  // It lies over the corn, and from now on a touch on it does nothing.
  auto& bowl = *run.g().layers.bowl_group;
  // The last child is drawn on top, so being at the back of the list puts the cover above the
  // corn.
  EXPECT_EQ(bowl.children().back(), cover);
  // Counts events of every kind, so even the sound for a wrong move would show up as a difference.
  const size_t sounds = run.e().audio->events().size();
  run.tap(cover->x + 90, cover->y);
  EXPECT_EQ(run.e().audio->events().size(), sounds);
}

TEST_F(Stove, TheHeaterBeforeTheOilBurnsAtOnceAndBoilsWhenTheOilComes) {
  run.heater();
  EXPECT_EQ(run.state()["heater_on"], true);
  EXPECT_EQ(run.plays("fire_start"), 1u);
  ASSERT_EQ(run.sounds("play", "fire_burning").size(), 1u);
  EXPECT_LT(run.sounds("play", "fire_burning")[0].loops, 0);
  EXPECT_EQ(run.plays("boil"), 0u);
  // Boiling needs both heat and oil: with a dry pot there is neither the sound nor the bubbles.
  EXPECT_FALSE(run.e().particles.has_emitter("FryerEmmiterLeft"));
  run.wait(300);
  // While lighting, the flame swells to about 1.26, beyond the 1.10 to 1.15 it flickers between
  // later. The knob has turned by 150 degrees, from -30 to 120.
  EXPECT_NEAR(run.obj("cook_flame")->x_scale, 1.26f, 0.01f);
  EXPECT_FLOAT_EQ(run.obj("cook_button")->rotation, 120);

  run.pour_oil();
  ASSERT_EQ(run.sounds("play", "boil").size(), 1u);
  EXPECT_LT(run.sounds("play", "boil")[0].loops, 0);
  EXPECT_TRUE(run.e().particles.emitting("FryerEmmiterLeft"));
  EXPECT_TRUE(run.e().particles.emitting("FryerEmmiterRight"));
  run.wait(500);
  EXPECT_GT(run.e().particles.live_count(), 0u);
  EXPECT_EQ(run.state()["cook_progress"], 0);  // no corn yet: nothing cooks
  EXPECT_FALSE(run.state().contains("cook_tick_count"));
}

TEST_F(Stove, TheHeaterOffWithAnEmptyPotFadesOnlyTheBurningSound) {
  run.heater();
  // The channel is read while the fire burns, so the fade below can be matched to this very sound.
  const int fire = run.state()["fire_channel"];
  run.wait(100);
  // Events from this index on belong to switching off; earlier ones from lighting the heater are
  // left out.
  const size_t before = run.e().audio->events().size();
  run.heater();
  EXPECT_EQ(run.state()["heater_on"], false);
  const auto& events = run.e().audio->events();
  std::vector<eng::SoundEvent> mine;
  std::copy_if(events.begin() + static_cast<long>(before), events.end(), std::back_inserter(mine),
               [](const auto& s) { return s.op == "fade"; });
  // Exactly one fade is expected, as no boiling sound was started over the empty pot.
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0].channel, fire);
  EXPECT_EQ(mine[0].fade_ms, 200);
  run.wait(300);
  EXPECT_FLOAT_EQ(run.obj("cook_flame")->x_scale, 1);
  EXPECT_FLOAT_EQ(run.obj("cook_button")->rotation, -30);
}

TEST_F(Stove, FlamesFlickerBetween110And115WhileTurningHalfADegreeEvery360Ms) {
  run.heater();
  // Skips the swelling at the start, whose peak of about 1.26 would spoil the measured maximum.
  run.wait(550 + 400);
  auto flame = run.obj("cook_flame");
  float low = 2, high = 0;
  const float turned = flame->rotation;
  // 216 frames at 60 a second hold ten steps of 360 ms, and ten half degrees make the 5 degrees
  // expected below. The tolerance of 0.6 allows for one step more or less at the edges.
  for (int i = 0; i < 216; ++i) {  // 3.6 s
    run.frame();
    low = std::min(low, flame->x_scale);
    high = std::max(high, flame->x_scale);
    EXPECT_FLOAT_EQ(flame->x_scale, flame->y_scale);
  }
  EXPECT_NEAR(low, 1.10f, 0.005f);
  EXPECT_NEAR(high, 1.15f, 0.005f);
  EXPECT_NEAR(flame->rotation - turned, 5.0f, 0.6f);
  run.heater();
  run.wait(300);
  // Switching off returns the flame to scale 1 but leaves its rotation where it had got to. A
  // second of stillness then shows that no flicker step is still scheduled.
  const float rest = flame->rotation;
  EXPECT_FLOAT_EQ(flame->x_scale, 1);
  run.wait(1000);
  EXPECT_FLOAT_EQ(flame->rotation, rest);
  EXPECT_FLOAT_EQ(flame->x_scale, 1);
}

// A hint's pulse still running when the object is grabbed must not shrink it on the pot.
TEST_F(Stove, ACoverGrabbedWhilePulsingRestsOnThePotAtFullSize) {
  reach(2);
  run.tap(run.at("oil_bowl").x, run.at("oil_bowl").y);  // out of turn: the cover pulses
  // Follows the tap without a wait, so the pulse is still running when the cover is taken. A pulse
  // left to finish would end at 0.5 instead of the 1 expected on the pot.
  run.put_cover();
  run.wait(700);
  EXPECT_EQ(run.state()["pot_stage"], 3);
  EXPECT_FLOAT_EQ(run.obj("pot_cover")->x_scale, 1);
  EXPECT_FLOAT_EQ(run.obj("pot_cover")->x, GameRun::kPot.x);
}

// An out-of-turn touch on a bowl still on its way back from the pot must not strand it.
TEST_F(Stove, ABowlTouchedOnItsWayHomeStillEndsAtHome) {
  const eng::Point home = run.at("oil_bowl");
  run.pour_oil();
  run.wait(200);
  const auto bowl = run.obj("oil_bowl");
  // Makes sure the bowl is still on its way; a tap on a bowl already at home would prove nothing
  // here.
  ASSERT_GT(std::hypot(bowl->x - home.x, bowl->y - home.y), 10);
  run.tap(bowl->x, bowl->y);
  EXPECT_EQ(run.plays("wrong"), 1u);
  run.wait(600);
  EXPECT_FLOAT_EQ(bowl->x, home.x);
  EXPECT_FLOAT_EQ(bowl->y, home.y);
  EXPECT_FLOAT_EQ(bowl->x_scale, 1);
}

// Touched on its way home, an emptied bowl glides on at its own pace and shakes once it is
// there: it never jumps.
TEST_F(Stove, AnEmptiedBowlTouchedOnItsWayHomeGlidesOnThenShakes) {
  const eng::Point home = run.at("oil_bowl");
  run.pour_oil();
  const auto bowl = run.obj("oil_bowl");
  eng::Point last{bowl->x, bowl->y};
  // The longest move in the first six frames serves as the measure of the bowl's normal pace, so
  // the test need not know its speed.
  float glide_step = 0;  // one frame of the way home
  for (int f = 0; f < 6; ++f) {
    run.frame();
    glide_step = std::max(glide_step, std::hypot(bowl->x - last.x, bowl->y - last.y));
    last = {bowl->x, bowl->y};
  }
  ASSERT_GT(std::hypot(bowl->x - home.x, bowl->y - home.y), 3 * glide_step) << "still well on its way";
  run.tap(bowl->x, bowl->y);
  EXPECT_EQ(run.plays("wrong"), 1u);
  // Starts with whatever the tap itself moved, so a jump made at once by the touch is caught as
  // well as one in a later frame.
  float widest_step = std::hypot(bowl->x - last.x, bowl->y - last.y), widest_shake = 0;
  last = {bowl->x, bowl->y};
  for (int f = 0; f < 60; ++f) {
    run.frame();
    widest_step = std::max(widest_step, std::hypot(bowl->x - last.x, bowl->y - last.y));
    last = {bowl->x, bowl->y};
    // The way home from the pot also changes y, so a sideways offset counts as a shake only when y
    // has already reached home.
    if (std::fabs(bowl->y - home.y) < 0.01f) widest_shake = std::max(widest_shake, std::fabs(bowl->x - home.x));
  }
  EXPECT_LE(widest_step, glide_step + 4) << "a frame's move is the glide's, or a shake's few points";
  EXPECT_GT(widest_shake, 1.0f) << "the shake comes once it is home";
  EXPECT_FLOAT_EQ(bowl->x, home.x);
  EXPECT_FLOAT_EQ(bowl->y, home.y);
  EXPECT_FLOAT_EQ(bowl->x_scale, 1);
}

// Finger 2 presses where finger 1 holds the bowl, drags to the pot and lifts there. The bowl must
// stay at home + 20 and pour nothing, and finger 1 must still be able to carry it on and pour.
TEST_F(Stove, ASecondFingerCannotTakeAHeldBowl) {
  const eng::Point home = run.at("oil_bowl");
  run.down(home.x, home.y, 1);
  run.move(home.x + 20, home.y + 20, 1);
  run.down(home.x + 20, home.y + 20, 2);
  run.move(GameRun::kPot.x, GameRun::kPot.y, 2);
  run.up(GameRun::kPot.x, GameRun::kPot.y, 2);
  EXPECT_EQ(run.state()["pot_stage"], 0);
  EXPECT_FLOAT_EQ(run.obj("oil_bowl")->x, home.x + 20);
  run.move(GameRun::kPot.x, GameRun::kPot.y, 1);
  run.up(GameRun::kPot.x, GameRun::kPot.y, 1);
  EXPECT_EQ(run.state()["pot_stage"], 1);
}

TEST_F(Stove, SetUpLaysTheStepOutInItsStackingOrder) {
  const auto& back = run.g().layers.back_group->children();
  std::vector<std::string> named;
  size_t walls = 0;
  // Children are listed from back to front, so the collected names give the stacking order.
  // Unnamed, invisible rectangles are the walls for the kernels, and their 36 match the number of
  // physics bodies at this point.
  for (const auto& c : back) {
    if (!c->name.empty()) named.push_back(c->name);
    if (c->type() == eng::NodeType::Rect && !c->visible) ++walls;
  }
  EXPECT_EQ(named, (std::vector<std::string>{"scene_bg", "scene_bg_shelf", "stove_panel", "cook_button", "cook_flame",
                                             "cook_pot", "cook_oil", "corn_bowl", "cook_corn", "pot_cover", "oil_bowl",
                                             "pot_oil"}));
  EXPECT_EQ(walls, 36u);
  // The progress bar lies above every layer.
  const auto& view = run.g().view->children();
  ASSERT_GE(view.size(), 3u);
  EXPECT_EQ(view[0]->name, "main_group");
  // The bar hangs directly on the view instead of inside main_group, which keeps it above the
  // step's layers.
  EXPECT_EQ(run.obj("progress_bar")->parent(), run.g().view.get());
  // Nearly zero: the bar is there from the start but too small to be seen.
  EXPECT_FLOAT_EQ(run.obj("progress_bar")->x_scale, 0.0001f);
  EXPECT_FLOAT_EQ(run.obj("pot_cover")->x_scale, 0.43f);
  EXPECT_FLOAT_EQ(run.obj("cook_button")->rotation, -30);
  EXPECT_TRUE(run.e().physics.running());
  EXPECT_EQ(run.e().physics.body_count(), 36u);
}

struct KnobPlace {
  int width, height;  // the device's screen
  float knob_y;       // where the knob's centre stands
};

// Doesn't build on Stove, whose run is made with the default window, because the screen size has
// to be given when a GameRun is constructed.
class StoveKnob : public ::testing::TestWithParam<KnobPlace> {};

TEST_P(StoveKnob, LiftsJustEnoughToStayWholeAndTakesItsPanelAlong) {
  const KnobPlace& p = GetParam();
  GameRun run(GameRunOptions{.window_width = p.width, .window_height = p.height});
  run.to_stove();
  auto knob = run.obj("cook_button");
  ASSERT_TRUE(knob);
  // At 1080x1920 the 320 wide content is scaled by 3.375, so the screen is about 569 points high
  // with its bottom edge near 524, and the knob can stay at 460. At 768x1024 the edge is at 480,
  // and it moves up to 437.5.
  EXPECT_FLOAT_EQ(knob->y, p.knob_y);
  // Whole, above the progress bar along the bottom edge.
  EXPECT_LE(knob->y + knob->height / 2, run.e().visible().y_max - 5);
  // The panel with the knob's marks and the small knobs keeps its place about the knob.
  EXPECT_FLOAT_EQ(run.obj("stove_panel")->y, p.knob_y - 35);
  // Tapping where the knob shows lights the heater.
  run.tap(knob->x, knob->y);
  // Shows that the area that reacts to touch has moved along with the picture of the knob.
  EXPECT_EQ(run.state()["heater_on"], true);
}

// Where the bottom edge is at 480 the knob rises by 22.5; a tall phone has room below it.
INSTANTIATE_TEST_SUITE_P(EveryScreen, StoveKnob,
                         ::testing::Values(KnobPlace{320, 480, 437.5f}, KnobPlace{768, 1024, 437.5f},
                                           KnobPlace{1920, 1080, 437.5f}, KnobPlace{1080, 1920, 460},
                                           KnobPlace{1080, 2340, 460}),
                         [](const auto& c) {
                           return std::to_string(c.param.width) + "x" + std::to_string(c.param.height);
                         });

}  // namespace
}  // namespace tavimo::testing
