/*
 * Runs scale and opacity sequences on one small rectangle and checks what they do to it over
 * simulated time. The fixture puts the object on the stage with unusual values, a test starts or
 * stops an effect, and stepping frames moves the engine's clock and its tweens on. Results are
 * read from the object's own fields and from counters bumped in callbacks. Since final and stop
 * callbacks are deferred, a test has to run more frames before it can count them. Sequences are
 * told apart by object and name, and scale and opacity effects share one default name.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "tests/ui/ui_test_support.h"
#include "ui/ui_effects.h"

namespace tavimo::testing {
namespace {

using ui_effects::BounceAlphaParams;
using ui_effects::BounceParams;

// A sequence's id is a kind of its own: not a tween's, not a number.
static_assert(!std::is_same_v<ui_effects::SequenceId, eng::TweenId>);
// Being different types would not be enough: an implicit conversion would still let a tween's id
// or a plain number pass as a sequence's. is_convertible looks at implicit conversions only, so an
// explicit constructor would not trip these.
static_assert(!std::is_convertible_v<eng::TweenId, ui_effects::SequenceId>);
static_assert(!std::is_convertible_v<uint64_t, ui_effects::SequenceId>);
static_assert(!std::is_convertible_v<ui_effects::SequenceId, uint64_t>);

class EffectsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    obj = eng::Rect::create(10, 10);
    // The starting values differ from each other and from 1, the scale a plain stop sets, so a
    // stray write or a swapped axis shows up in the checks. Starting hidden lets a test see
    // whether an effect touches visibility.
    obj->x_scale = 0.5f;
    obj->y_scale = 0.7f;
    obj->alpha = 0.4f;
    obj->visible = false;
    e->stage->insert(obj);
  }
  eng::RectPtr obj;
};

// One rejected call. The object comes in as an argument so that a row needs no capture of the
// fixture; the rows that test a missing object ignore it and pass a null pointer instead. The
// message is kept without its printed prefix.
struct Failure {
  const char* label;
  std::function<void(const eng::NodePtr&)> call;
  const char* message;
};

TEST_F(EffectsTest, FailedChecksLeaveTheObjectExactlyAsItWasAndPrintWithDebugOn) {
  const eng::NodePtr none;
  const Failure failures[] = {
      {"no object", [&](const eng::NodePtr&) { ui_effects::bounce(none, BounceParams{.times = {1}, .scales = {1}}); },
       "No object!"},
      {"no object, alpha", [&](const eng::NodePtr&) { ui_effects::bounce_alpha(none, std::nullopt); }, "No object!"},
      {"no parameters", [](const eng::NodePtr& o) { ui_effects::bounce(o, std::nullopt); }, "No parameters provided!"},
      {"no parameters, alpha", [](const eng::NodePtr& o) { ui_effects::bounce_alpha(o, std::nullopt); },
       "No parameters provided!"},
      {"no times", [](const eng::NodePtr& o) { ui_effects::bounce(o, {.scales = {1}}); }, "Times table not provided!"},
      {"no x targets", [](const eng::NodePtr& o) { ui_effects::bounce(o, {.times = {100}, .scales_y = {{1}}}); },
       "Scales table (x) not provided!"},
      {"empty scales_x beats scales",
       [](const eng::NodePtr& o) { ui_effects::bounce(o, {.times = {100}, .scales = {1}, .scales_x = {{}}}); },
       "Scales table (x) not provided!"},
      {"no y targets", [](const eng::NodePtr& o) { ui_effects::bounce(o, {.times = {100}, .scales_x = {{1}}}); },
       "Scales table (y) not provided!"},
      {"x longer",
       [](const eng::NodePtr& o) {
         // One time and one y target agree, so the two x targets alone cause the failure.
         ui_effects::bounce(o, {.times = {100}, .scales_x = {{1, 2}}, .scales_y = {{1}}});
       },
       "Lenghts of times and scales tables must match!"},
      {"y shorter",
       [](const eng::NodePtr& o) {
         // Here x matches the two times and y does not, which shows that y's length is checked
         // separately from x's.
         ui_effects::bounce(o, {.times = {100, 100}, .scales_x = {{1, 2}}, .scales_y = {{1}}});
       },
       "Lenghts of times and scales tables must match!"},
      {"alpha no times", [](const eng::NodePtr& o) { ui_effects::bounce_alpha(o, {.values = {1}}); },
       "Times table not provided!"},
      {"alpha no values", [](const eng::NodePtr& o) { ui_effects::bounce_alpha(o, {.times = {100}}); },
       "Scales table not provided!"},
      {"alpha lengths",
       [](const eng::NodePtr& o) {
         // Two opacities for one time give the same wording as the scale effect, "scales"
         // included.
         ui_effects::bounce_alpha(o, {.times = {100}, .values = {1, 0}});
       },
       "Lenghts of times and scales tables must match!"},
      {"bad action",
       [](const eng::NodePtr& o) { ui_effects::bounce(o, {.action = "jump", .times = {1}, .scales = {2}}); },
       "Undefined action specified"},
      {"bad action, alpha", [](const eng::NodePtr& o) { ui_effects::bounce_alpha(o, {.action = "pause"}); },
       "Undefined action specified"},
  };
  // The object is shared by all the rows in both passes, so a change let through by one row also
  // fails the rows after it.
  for (bool debug : {true, false}) {
    for (const auto& f : failures) {
      // Lines pile up across calls, so they are cleared to leave only what this row prints.
      printed.clear();
      set_debug(debug);
      f.call(obj);
      frame(10);  // nothing was started or deferred either
      EXPECT_FLOAT_EQ(obj->x_scale, 0.5f) << f.label;
      EXPECT_FLOAT_EQ(obj->y_scale, 0.7f) << f.label;
      EXPECT_FLOAT_EQ(obj->alpha, 0.4f) << f.label;
      EXPECT_FALSE(obj->visible) << f.label;
      EXPECT_EQ(e->tweens.count(), 0u) << f.label;
      if (debug) {
        // Comparing the whole list demands exactly one line: a call that went on to a second check
        // after the first failed would print two.
        EXPECT_EQ(printed, std::vector<std::string>{std::string("UI EFFECTS: ") + f.message}) << f.label;
      } else {
        EXPECT_TRUE(printed.empty()) << f.label;
      }
    }
  }
}

TEST_F(EffectsTest, StartRunsTheStepsInOrderWithStepCallbacksAndADeferredFinalCallback) {
  std::vector<std::string> calls;
  int64_t last_step_frame = -1, callback_frame = -1;
  ui_effects::bounce(obj, {.times = {100, 200, 100},
                           .scales_x = {{2, 3, 1}},
                           .scales_y = {{4, 5, 1.5f}},
                           .start_scale_x = 1,
                           .start_scale_y = 1,
                           .callback =
                               [&] {
                                 calls.push_back("done");
                                 callback_frame = e->clock.frame();
                               },
                           .step_callbacks = {[&] { calls.push_back("step 1 x=" + std::to_string(int(obj->x_scale))); },
                                              [&] { calls.push_back("step 2 x=" + std::to_string(int(obj->x_scale))); },
                                              [&] { calls.push_back("step 3"); }}});
  // Read before any frame has run: starting shows the object and applies the start scales at once,
  // not on the first tween update.
  EXPECT_TRUE(obj->visible);
  EXPECT_FLOAT_EQ(obj->x_scale, 1);
  EXPECT_FLOAT_EQ(obj->y_scale, 1);
  while (calls.empty() || calls.back() != "done") {
    frame();
    if (std::fabs(obj->y_scale - 1.5f) < 1e-6f && last_step_frame < 0) last_step_frame = e->clock.frame();
    // Ends the loop if the final callback never comes; without it the test would hang.
    ASSERT_LT(e->now_ms(), 1000);
  }
  // The x values in the text show that a step's target is already reached when its callback runs.
  // The third entry is given but stays silent, because the last step reports through the final
  // callback.
  EXPECT_EQ(calls, (std::vector<std::string>{"step 1 x=2", "step 2 x=3", "done"}));
  EXPECT_FLOAT_EQ(obj->x_scale, 1);
  EXPECT_FLOAT_EQ(obj->y_scale, 1.5f);
  EXPECT_GT(callback_frame, last_step_frame);  // never inside the last tween's completion
  // The steps follow one another, 100 + 200 + 100 = 400 ms, so an earlier finish would mean that
  // some overlapped or were cut short.
  EXPECT_GE(e->now_ms(), 400);
  // The effect was started without a name, so this looks it up under the default one; a finished
  // sequence must no longer be found there.
  EXPECT_FALSE(ui_effects::running(*obj, "bounce").valid());
  frame(30);
  EXPECT_EQ(calls.size(), 3u);  // once
}

// The only step is also the last one, and the last step has no step callback.
TEST_F(EffectsTest, SingleStepNeverCallsStepCallbacks) {
  int steps = 0, done = 0;
  ui_effects::bounce(obj,
                     {.times = {50}, .scales = {2}, .callback = [&] { ++done; }, .step_callbacks = {[&] { ++steps; }}});
  EXPECT_FLOAT_EQ(obj->x_scale, 0.5f);  // absent start scale: the current one
  run_ms(200);
  EXPECT_EQ(steps, 0);
  EXPECT_EQ(done, 1);
  EXPECT_FLOAT_EQ(obj->x_scale, 2);
  EXPECT_FLOAT_EQ(obj->y_scale, 2);
}

TEST_F(EffectsTest, FlippedMirrorsEveryXTargetAndFixedAxesAreLeftAlone) {
  std::vector<std::pair<float, float>> seen;
  // Serves as both step and final callback, so it notes one pair per step: the first step through
  // the step callback, the second through the final one.
  auto record = [&] { seen.emplace_back(obj->x_scale, obj->y_scale); };
  ui_effects::bounce(obj, {.times = {50, 50},
                           .scales = {2, 3},
                           .flipped = -1,
                           .y_fixed = true,
                           .callback = record,
                           .step_callbacks = {record}});
  run_ms(300);
  // Targets 2 and 3 times -1 give -2 and -3, while the fixed y axis stays at its starting 0.7.
  EXPECT_EQ(seen, (std::vector<std::pair<float, float>>{{-2, 0.7f}, {-3, 0.7f}}));
}

TEST_F(EffectsTest, EffectsUnderDifferentNamesRunSideBySide) {
  // Each scale effect fixes the axis the other one drives; otherwise both would write the same
  // field on each frame.
  ui_effects::bounce(obj, {.name = "wide", .times = {100}, .scales = {2}, .y_fixed = true});
  ui_effects::bounce(obj, {.name = "tall", .times = {100}, .scales = {3}, .x_fixed = true});
  ui_effects::bounce_alpha(obj, {.name = "fade", .times = {100}, .values = {0}});
  // Three effects of 100 ms would need 300 ms one after another, so being done after 150 ms proves
  // they overlap.
  run_ms(150);
  EXPECT_FLOAT_EQ(obj->x_scale, 2);
  EXPECT_FLOAT_EQ(obj->y_scale, 3);
  EXPECT_FLOAT_EQ(obj->alpha, 0);
}

TEST_F(EffectsTest, SecondStartUnderTheSameNameReplacesTheFirstAndItsCallbacksNeverRun) {
  int first = 0, second = 0;
  ui_effects::bounce(
      obj, {.times = {100, 100}, .scales = {2, 4}, .callback = [&] { ++first; }, .step_callbacks = {[&] { ++first; }}});
  // About half of the first step from 0.5 to 2, so the scale should be near 1.25; the checks only
  // ask that it lies strictly between the ends.
  run_ms(50);
  const float where = obj->x_scale;
  EXPECT_GT(where, 0.5f);
  EXPECT_LT(where, 2);
  // The alpha sequence shares the default name, so it replaces the scale one too.
  ui_effects::bounce_alpha(obj, {.times = {100}, .values = {0.9f}, .callback = [&] { ++second; }});
  // Longer than the 200 ms the replaced sequence would have taken, so its callbacks would have
  // shown up had it survived.
  run_ms(400);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_FLOAT_EQ(obj->x_scale, where);  // stopped where it was
  EXPECT_FLOAT_EQ(obj->alpha, 0.9f);
}

TEST_F(EffectsTest, LoopRepeatsWithoutFinalCallbackUntilStopped) {
  int done = 0, steps = 0, stopped = 0;
  std::vector<float> peaks;
  ui_effects::bounce(obj, {.times = {50, 50},
                           .scales = {2, 1},
                           .loop = true,
                           .callback = [&] { ++done; },
                           .step_callbacks = {[&] {
                                                ++steps;
                                                peaks.push_back(obj->x_scale);
                                              },
                                              [&] { ++steps; }}});
  run_ms(1000);
  EXPECT_EQ(done, 0);
  // A round takes 50 + 50 ms, so 1000 ms hold about ten; asking for 8 leaves room for time lost to
  // whole frames.
  EXPECT_GE(steps, 8);  // only the first entry: the last step has no step callback
  // Each round must climb to the first target again, not carry on from where an earlier round
  // ended.
  for (float p : peaks) EXPECT_FLOAT_EQ(p, 2);
  ui_effects::bounce(obj, {.action = "stop", .callback = [&] { ++stopped; }});
  EXPECT_EQ(stopped, 0);  // deferred
  EXPECT_FLOAT_EQ(obj->x_scale, 1);
  EXPECT_FLOAT_EQ(obj->y_scale, 1);
  // Taken right after the stop, so any step callback that still ran later would raise the count
  // above it.
  const int steps_at_stop = steps;
  run_ms(500);
  EXPECT_EQ(stopped, 1);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(steps, steps_at_stop);
  EXPECT_FLOAT_EQ(obj->x_scale, 1);
}

TEST_F(EffectsTest, StopSetsTheEndScaleEvenWhenNothingRuns) {
  ui_effects::bounce(obj, {.action = "stop"});
  EXPECT_FLOAT_EQ(obj->x_scale, 1);
  EXPECT_FLOAT_EQ(obj->y_scale, 1);
  // Explicit end scales replace the default of 1 on each axis, and a negative one is applied as
  // given.
  ui_effects::bounce(obj, {.action = "stop", .end_scale_x = -1, .end_scale_y = 0.5f});
  EXPECT_FLOAT_EQ(obj->x_scale, -1);
  EXPECT_FLOAT_EQ(obj->y_scale, 0.5f);
  // Unlike a start, a stop does not show a hidden object.
  EXPECT_FALSE(obj->visible);
}

TEST_F(EffectsTest, AlphaSequenceLeavesVisibilityAloneAndStopKeepsTheOpacity) {
  int stopped = 0;
  ui_effects::bounce_alpha(obj, {.times = {100, 100}, .values = {1, 0}});
  EXPECT_FALSE(obj->visible);
  EXPECT_FLOAT_EQ(obj->alpha, 0.4f);
  // Lands in the middle of the second step, from 1 down to 0, so the opacity is strictly between
  // them when the stop comes.
  run_ms(150);
  const float mid = obj->alpha;
  EXPECT_GT(mid, 0);
  EXPECT_LT(mid, 1);
  ui_effects::bounce_alpha(obj, {.action = "stop", .callback = [&] { ++stopped; }});
  run_ms(200);
  EXPECT_FLOAT_EQ(obj->alpha, mid);
  // A scale stop would have set this to 1; the opacity stop must leave the scales alone.
  EXPECT_FLOAT_EQ(obj->x_scale, 0.5f);
  EXPECT_EQ(stopped, 1);
}

TEST_F(EffectsTest, RemovingTheObjectEndsItsSequencesWithoutCallbacks) {
  int calls = 0;
  ui_effects::bounce(
      obj, {.times = {50, 50}, .scales = {2, 1}, .callback = [&] { ++calls; }, .step_callbacks = {[&] { ++calls; }}});
  run_ms(20);
  obj->remove_self();
  run_ms(300);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(e->tweens.count(), 0u);
  // A stop's deferred callback is keyed by the object too.
  auto other = eng::Rect::create(1, 1);
  e->stage->insert(other);
  ui_effects::bounce(other, {.action = "stop", .callback = [&] { ++calls; }});
  // Removed before any frame runs, while the stop's callback is still waiting; a frame in between
  // could let it run and spoil the check.
  other->remove_self();
  run_ms(100);
  EXPECT_EQ(calls, 0);
}

TEST_F(EffectsTest, StepCallbackThatStopsTheSequenceEndsIt) {
  int done = 0;
  // The stop is issued from inside the sequence's own step callback, at the moment step 2 is due.
  // It must keep that step from starting, or x would go on to 3.
  ui_effects::bounce(obj, {.times = {50, 50},
                           .scales = {2, 3},
                           .callback = [&] { ++done; },
                           .step_callbacks = {[&] { ui_effects::bounce(obj, {.action = "stop"}); }}});
  run_ms(300);
  EXPECT_FLOAT_EQ(obj->x_scale, 1);  // the stop's end scale, step 2 never ran
  EXPECT_EQ(done, 0);
}

TEST_F(EffectsTest, EasingNamesPickTheCurveAndUnknownNamesAreLinear) {
  // Returns the scale about halfway through a 600 ms step from 0 to 1, which is the curve's own
  // value there. With no start scale given, the effect begins at the 0 set here.
  auto halfway = [&](std::vector<std::string> easings) {
    obj->x_scale = 0;
    ui_effects::bounce(obj, {.times = {600}, .scales = {1}, .easings = easings});
    const double start = e->now_ms();
    while (e->now_ms() < start + 300) frame();
    const float v = obj->x_scale;
    // Brings the total to about 700 ms, past the end of the step, so the next call starts with
    // nothing left running.
    run_ms(400);
    return v;
  };
  const float linear = halfway({});
  // Frames are about 17 ms, so the reading can come up to 17 / 600, or 0.03, late; the tolerance
  // covers that.
  EXPECT_NEAR(linear, 0.5f, 0.05f);
  EXPECT_FLOAT_EQ(halfway({"noSuchCurve"}), linear);
  // outQuad is 1 - (1 - t)², which at t = 0.5 gives 0.75, well clear of the linear 0.5.
  EXPECT_NEAR(halfway({"outQuad"}), 0.75f, 0.05f);
}

}  // namespace
}  // namespace tavimo::testing
