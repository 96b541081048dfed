#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/core/clock.h"
#include "engine/scene/timers.h"
#include "engine/scene/tweens.h"

namespace eng {
namespace {

struct Frames {
  Clock clock;
  Timers timers{clock};
  Tweens tweens{clock};
  // One frame in the engine's order: timers, then transitions.
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      clock.advance_frame();
      timers.update();
      tweens.update();
    }
  }
};

TEST(Clock, FramesStartOnExactMicroseconds) {
  EXPECT_EQ(Clock::frame_start_us(1), 16666);
  EXPECT_EQ(Clock::frame_start_us(3), 50000);
  EXPECT_EQ(Clock::frame_start_us(60), 1000000);
  EXPECT_EQ(Clock::frame_start_us(6000), 100000000);  // no drift after 100 s
}

TEST(Timers, RepeatingTimersFallOnExactFrames) {
  struct Case {
    double period_ms;
    std::vector<int64_t> frames;
  };
  // 1 ms ticks once a frame; 50 ms falls on every third frame; 20 ms catches up without doubling.
  for (const Case& c : {Case{1, {1, 2, 3, 4, 5, 6}}, Case{50, {3, 6, 9, 12}}, Case{20, {2, 3, 4, 5, 6, 8, 9}}}) {
    Frames f;
    std::vector<int64_t> fired;
    f.timers.start(
        c.period_ms, [&](const TimerEvent&) { fired.push_back(f.clock.frame()); }, 0);
    f.step(static_cast<int>(c.frames.back()));
    EXPECT_EQ(fired, c.frames) << "period " << c.period_ms;
  }
}

TEST(Timers, CountedRepeatAndZeroDelayRunOnLaterFrames) {
  Frames f;
  std::vector<int> counts;
  f.timers.start(
      10, [&](const TimerEvent& e) { counts.push_back(e.count); }, 3);
  bool zero_fired = false;
  f.timers.after(0, [&] { zero_fired = true; });
  EXPECT_FALSE(zero_fired);  // never inside the call that started it
  f.step(10);
  EXPECT_TRUE(zero_fired);
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(f.timers.count(), 0u);
}

TEST(Timers, CancelInsideCallbackStopsLaterTimersOfTheSameFrame) {
  Frames f;
  TimerId second;
  int second_runs = 0, first_runs = 0;
  f.timers.after(16, [&] {
    ++first_runs;
    f.timers.cancel(second);
  });
  second = f.timers.after(16, [&] { ++second_runs; });
  f.step(5);
  EXPECT_EQ(first_runs, 1);
  EXPECT_EQ(second_runs, 0);
}

TEST(Timers, TimerStartedInsideCallbackWaitsForTheNextFrame) {
  Frames f;
  std::vector<int64_t> frames;
  f.timers.after(16, [&] {
    frames.push_back(f.clock.frame());
    f.timers.after(0, [&] { frames.push_back(f.clock.frame()); });
  });
  f.step(4);
  EXPECT_EQ(frames, (std::vector<int64_t>{1, 2}));
}

TEST(Timers, PauseKeepsTheRemainingTime) {
  Frames f;
  int64_t fired_at = -1;
  TimerId id = f.timers.after(100, [&] { fired_at = f.clock.frame(); });
  f.step(3);  // 50 ms in: 50 ms remain
  f.timers.pause(id);
  f.step(30);
  EXPECT_EQ(fired_at, -1);
  f.timers.resume(id);
  f.step(3);
  EXPECT_EQ(fired_at, 36);
}

TEST(Timers, ReleasingTheOwnerCancels) {
  Frames f;
  bool fired = false;
  {
    Owner owner;
    f.timers.after(
        10, [&] { fired = true; }, owner.id());
  }
  f.step(5);
  EXPECT_FALSE(fired);
}

TEST(Timers, NothingStartsForAnOwnerThatIsGone) {
  Frames f;
  bool fired = false;
  auto node = Rect::create(1, 1);
  node->remove_self();
  EXPECT_FALSE(f.timers
                   .after(
                       10, [&] { fired = true; }, node->id())
                   .valid());
  Owner owner;
  owner.cancel_all();  // cancelling keeps the owner usable
  EXPECT_TRUE(f.timers
                  .after(
                      10, [] {}, owner.id())
                  .valid());
  f.step(5);
  EXPECT_FALSE(fired);
}

TEST(Timers, ATimerStartedInsideACallbackCountsFromThatTimersDueTime) {
  // Re-armed from its own callback, a 1010 ms timer lands within a frame of k x 1010 ms for
  // good: the lateness of one firing is not added to the next.
  Frames f;
  std::vector<int64_t> fired_us;
  std::function<void()> arm = [&] {
    f.timers.after(1010, [&] {
      fired_us.push_back(f.clock.now_us());
      arm();
    });
  };
  arm();
  while (fired_us.size() < 100) f.step();
  for (size_t k = 0; k < fired_us.size(); ++k) {
    const int64_t due = static_cast<int64_t>(k + 1) * 1010000;
    EXPECT_GE(fired_us[k], due) << k;
    EXPECT_LT(fired_us[k] - due, Clock::frame_start_us(1)) << "firing " << k + 1;
  }
}

TEST(Timers, ATimerStartedByOneThatFellBehindCountsFromNow) {
  // A 1 ms repeat fires once a frame, so its due time lags far behind the clock.
  Frames f;
  int64_t started_at = -1, fired_at = -1;
  f.timers.start(
      1,
      [&](const TimerEvent& e) {
        if (e.count != 100) return;
        started_at = f.clock.frame();
        f.timers.after(50, [&] { fired_at = f.clock.frame(); });
      },
      0);
  f.step(120);
  EXPECT_EQ(started_at, 100);
  EXPECT_EQ(fired_at, 103);
}

TEST(Clock, WallClockMovesWhileTheGameTimeStandsStill) {
  Clock clock;
  clock.set_wall_seconds(1000);
  clock.advance_frame();
  const int64_t now = clock.now_us();
  clock.pass_wall_time(601500000);
  EXPECT_EQ(clock.now_us(), now);
  EXPECT_EQ(clock.frame(), 1);
  EXPECT_EQ(clock.wall_seconds(), 1601);
  for (int i = 0; i < 30; ++i) clock.advance_frame();  // 0.5 s more of game time
  EXPECT_EQ(clock.wall_seconds(), 1602);
  clock.set_wall_seconds(50);
  EXPECT_EQ(clock.wall_seconds(), 50);
}

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOne) {
  for (int i = 0; i <= static_cast<int>(Easing::InOutBounce); ++i) {
    const auto e = static_cast<Easing>(i);
    EXPECT_NEAR(ease(e, 0), 0, 1e-9) << i;
    EXPECT_NEAR(ease(e, 1), 1, 1e-9) << i;
  }
  EXPECT_EQ(easing_from_name("outQuad"), Easing::OutQuad);
  EXPECT_EQ(easing_from_name("no such curve"), Easing::Linear);
  EXPECT_NEAR(ease(Easing::OutQuad, 0.5), 0.75, 1e-9);
}

TEST(Tweens, EndsExactlyOnTheFirstFrameAtOrAfterItsTime) {
  Frames f;
  auto node = Group::create();
  int64_t completed = -1;
  f.tweens.to(node, {.x = 100, .alpha = 0.25f}, {.time_ms = 40, .on_complete = [&] { completed = f.clock.frame(); }});
  f.step(2);  // 33 ms
  EXPECT_GT(node->x, 0);
  EXPECT_LT(node->x, 100);
  f.step(1);  // 50 ms >= 40 ms
  EXPECT_EQ(completed, 3);
  EXPECT_EQ(node->x, 100.0f);
  EXPECT_EQ(node->alpha, 0.25f);
}

TEST(Tweens, DeltaMovesAddToTheStartValuesAfterTheDelay) {
  Frames f;
  auto node = Group::create();
  node->x = 10;
  node->rotation = 30;
  f.tweens.to(node, {.x = 5, .rotation = -30}, {.time_ms = 0, .delay_ms = 50, .delta = true});
  f.step(1);
  node->x = 20;  // moved before the delay ends: the delta applies to this
  f.step(3);
  EXPECT_EQ(node->x, 25.0f);
  EXPECT_EQ(node->rotation, 0.0f);
}

TEST(Tweens, ZeroTimeRunsOnTheNextFrameNeverInsideTheCall) {
  Frames f;
  auto node = Group::create();
  bool done = false;
  f.tweens.to(node, {.y = 7}, {.time_ms = 0, .on_complete = [&] { done = true; }});
  EXPECT_FALSE(done);
  EXPECT_EQ(node->y, 0.0f);
  f.step();
  EXPECT_TRUE(done);
  EXPECT_EQ(node->y, 7.0f);
}

TEST(Tweens, CancelledOrRemovedTargetsNeverComplete) {
  Frames f;
  auto parent = Group::create();
  auto child = Rect::create(10, 10);
  parent->insert(child);
  auto other = Rect::create(10, 10);
  int completions = 0;
  f.tweens.to(child, {.x = 1}, {.time_ms = 30, .on_complete = [&] { ++completions; }});
  TweenId cancelled = f.tweens.to(other, {.x = 1}, {.time_ms = 30, .on_complete = [&] { ++completions; }});
  f.tweens.cancel(cancelled);
  f.step();
  parent->remove_self();  // removing an ancestor cancels what targets its children
  f.step(5);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(f.tweens.count(), 0u);
}

// Steps run one after another from each completion, over and over, as a looping sequence does.
struct Loop {
  Frames& f;
  NodePtr node;
  std::vector<double> steps;
  std::vector<int64_t> cycle_starts_us;  // when each cycle's first step began
  void run(size_t i) {
    TweenOptions o;
    o.time_ms = steps[i];
    if (i == 0) o.on_start = [this] { cycle_starts_us.push_back(f.clock.now_us()); };
    o.on_complete = [this, i] { run((i + 1) % steps.size()); };
    f.tweens.to(node, {.x = static_cast<float>(i)}, std::move(o));
  }
};

TEST(Tweens, ALoopStartsEachCycleOnTheFrameThePreviousIsDue) {
  const std::vector<std::vector<double>> sequences = {
      {2000, 150, 150, 125, 125, 100},  // 2650 ms with steps that end between frames
      {0, 500, 500},                    // a jump, then two halves: 1000 ms
      {7, 3, 5},                        // steps shorter than a frame
  };
  for (const auto& steps : sequences) {
    Frames f;
    f.step(3);
    const int64_t begun_us = f.clock.now_us();
    Loop loop{f, Group::create(), steps, {}};
    loop.run(0);
    double period_ms = 0;
    for (double s : steps) period_ms += s;
    while (loop.cycle_starts_us.size() < 60) f.step();
    for (size_t k = 1; k < loop.cycle_starts_us.size(); ++k) {
      const auto due = begun_us + static_cast<int64_t>(std::llround(static_cast<double>(k) * period_ms * 1000));
      EXPECT_GE(loop.cycle_starts_us[k], due) << steps.size() << " steps, cycle " << k;
      EXPECT_LT(loop.cycle_starts_us[k] - due, Clock::frame_start_us(1)) << steps.size() << " steps, cycle " << k;
    }
  }
}

TEST(Tweens, AChainedJumpShowsOnTheFrameTheLastStepEndedAndTheNextStepCountsFromItsDueTime) {
  Frames f;
  auto node = Group::create();
  std::vector<float> seen;
  f.tweens.to(node, {.alpha = 0.5f},
              {.time_ms = 50, .on_complete = [&] {
                 f.tweens.to(node, {.alpha = 1},
                             {.time_ms = 0, .on_complete = [&] { f.tweens.to(node, {.alpha = 0}, {.time_ms = 500}); }});
               }});
  for (int i = 0; i < 4; ++i) {
    f.step();
    seen.push_back(node->alpha);
  }
  EXPECT_GT(seen[1], 0.5f);     // 33 ms: on its way down
  EXPECT_FLOAT_EQ(seen[2], 1);  // 50 ms: the first step is over and the jump shows at once
  // The fade follows a frame later, counted from the jump's due time (50 ms).
  EXPECT_NEAR(seen[3], 1 - (Clock::frame_start_us(4) - 50000) / 500000.0, 1e-5);
}

TEST(Tweens, ALoopOfZeroLengthStepsDoesNotHoldTheFrame) {
  Frames f;
  auto node = Group::create();
  int completions = 0;
  std::function<void()> again = [&] {
    ++completions;
    f.tweens.to(node, {.x = 1}, {.time_ms = 0, .on_complete = again});
  };
  f.tweens.to(node, {.x = 1}, {.time_ms = 0, .on_complete = again});
  f.step(10);
  EXPECT_EQ(completions, 10);
}

}  // namespace
}  // namespace eng
