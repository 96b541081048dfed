/*
 * Tests the teardown of layered objects and the timing of the loading dots built on them. A test
 * puts an object on the stage, moves time on with frame or run_ms, and reads node state, callback
 * counts and the engine's timer and tween counts. Cancelled work shows only by its absence, so the
 * teardown tests run on past the moment it was due.
 */
#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"
#include "ui/lib_loading.h"
#include "ui/lib_object.h"
#include "ui/ui_effects.h"

namespace tavimo::testing {
namespace {

using lib_object::LayeredObjectPtr;

class LayeredTest : public UiTest {};

// Fills the slots of an object with running work that shares one callback, so a single counter
// shows whatever survives destroy. The second destroy call must add nothing to the recorded order.
TEST_F(LayeredTest, DestroyCancelsStopsAndRemovesEverythingOnce) {
  LayeredObjectPtr obj = lib_object::new_object();
  e->stage->insert(obj);
  std::vector<std::string> order;
  int fired = 0;
  auto count = [&] { ++fired; };

  const auto sound = e->audio->load("loop", "no_such_file.wav");
  auto plain = eng::Rect::create(5, 5);
  auto& plain_entry = obj->add_item("plain", plain);
  plain_entry.timer = e->timers.after(100, count);
  plain_entry.transition = e->tweens.to(plain, {.x = 50.0f}, {.time_ms = 100, .on_complete = count});
  plain_entry.sound_channel = e->audio->play(sound, -1, 5);
  // Neither 1 nor the bounce's 2, so the final scale of 1 shows that stopping resets the scale and
  // does not restore what was there before.
  plain->x_scale = 3;
  ui_effects::bounce(plain, {.times = {100}, .scales = {2}, .callback = count});

  auto custom = eng::Rect::create(5, 5);
  auto& custom_entry = obj->add_item("custom", custom);
  custom->x_scale = 2;
  // Its own destroy replaces the removal; it runs after the scale sequence was stopped.
  custom_entry.destroy = [&] {
    // The cast to int makes to_string give "1" and not "1.000000".
    order.push_back(std::string("custom destroy, ") + (custom->removed() ? "removed" : "attached") + ", scale " +
                    std::to_string(int(custom->x_scale)));
  };

  auto group = eng::Group::create();
  obj->insert(group);
  obj->groups["g"] = {.node = group, .timer = e->timers.after(100, count)};
  auto layer = eng::Group::create();
  obj->insert(layer);
  obj->layers["l"] = {.node = layer, .sound_channel = e->audio->play(sound, -1, 6)};
  obj->timers["t"] = e->timers.after(100, count);
  obj->transitions["tr"] = e->tweens.to(obj, {.y = 9.0f}, {.time_ms = 100, .on_complete = count});
  obj->timer = e->timers.after(100, count);
  obj->sound_channel = e->audio->play(sound, -1, 7);
  obj->data["answer"] = 42;
  obj->on_destroy = [&] {
    order.push_back(std::string("on_destroy, plain ") + (plain->parent() ? "attached" : "gone"));
  };

  obj->destroy();
  obj->destroy();
  // on_destroy comes first, while the items are still attached. The custom item reads scale 1
  // although it was set to 2 and never bounced, so the stop applies to it too.
  EXPECT_EQ(order, (std::vector<std::string>{"on_destroy, plain attached", "custom destroy, attached, scale 1"}));
  EXPECT_TRUE(obj->removed());
  EXPECT_EQ(obj->parent(), nullptr);
  EXPECT_TRUE(plain->removed());
  EXPECT_FLOAT_EQ(plain->x_scale, 1);  // bounce "stop"
  EXPECT_TRUE(group->removed());
  EXPECT_TRUE(layer->removed());
  for (int ch : {5, 6, 7}) EXPECT_FALSE(e->audio->is_playing(ch)) << ch;
  EXPECT_TRUE(obj->items.empty() && obj->groups.empty() && obj->layers.empty() && obj->timers.empty() &&
              obj->transitions.empty() && obj->data.empty());
  // The callbacks were due at 100 ms, so 300 ms gives a survivor time to fire.
  run_ms(300);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(e->tweens.count(), 0u);
}

TEST_F(LayeredTest, DestroyOnAnEmptyObjectRemovesIt) {
  auto obj = lib_object::new_object();
  e->stage->insert(obj);
  EXPECT_NO_THROW(obj->destroy());
  EXPECT_TRUE(obj->removed());
  EXPECT_EQ(e->stage->size(), 0u);
  auto loose = lib_object::new_object();  // never shown
  EXPECT_NO_THROW(loose->destroy());
}

// Cancelling ends the work without running its callback and leaves the object itself on the stage.
TEST_F(LayeredTest, CancelTransitionAndTimerClearTheirFields) {
  auto obj = lib_object::new_object();
  e->stage->insert(obj);
  int fired = 0;
  obj->transition = e->tweens.to(obj, {.x = 10.0f}, {.time_ms = 50, .on_complete = [&] { ++fired; }});
  obj->timer = e->timers.after(50, [&] { ++fired; });
  obj->cancel_transition();
  obj->cancel_timer();
  EXPECT_FALSE(obj->transition.valid());
  EXPECT_FALSE(obj->timer.valid());
  run_ms(100);
  EXPECT_EQ(fired, 0);
  EXPECT_FALSE(obj->removed());
}

class LoadingDotsTest : public UiTest {
 protected:
  // Dots are numbered from 1. The cast is unchecked and relies on each item's node being an Image.
  static eng::Image& dot(const LayeredObjectPtr& dots, int i) {
    return static_cast<eng::Image&>(*dots->items.at("dot_" + std::to_string(i)).node);
  }
};

TEST_F(LoadingDotsTest, DefaultsAreThreeDotsCentredAndStartingAThirdOfAPeriodApart) {
  set_debug(true);
  // Moves the clock off zero, so the 1.500 in the printed line is the engine's time in seconds.
  run_ms(1500);
  auto dots = lib_loading::new_loading_dots();
  EXPECT_EQ(printed, std::vector<std::string>{"LIB_LOADING (1.500): new_loading_dots"});
  e->stage->insert(dots);
  ASSERT_EQ(dots->items.size(), 3u);
  const float xs[] = {-30, 0, 30};
  for (int i = 1; i <= 3; ++i) {
    auto& d = dot(dots, i);
    EXPECT_EQ(d.name, "dot_" + std::to_string(i));
    EXPECT_EQ(d.file, "menu/crosspromotion_dot.png");
    EXPECT_FLOAT_EQ(d.width, 16);
    EXPECT_FLOAT_EQ(d.height, 16);
    EXPECT_FLOAT_EQ(d.x, xs[i - 1]);
    EXPECT_FLOAT_EQ(d.y, 0);
    EXPECT_FLOAT_EQ(d.alpha, 0.25f);
    EXPECT_EQ(d.parent(), dots.get());
  }
  // When each dot first reaches full opacity.
  const double t0 = e->now_ms();
  // -1 means not lit yet, so only the first time at full opacity is kept.
  double lit[3] = {-1, -1, -1};
  while (e->now_ms() < t0 + 900) {
    frame();
    for (int i = 0; i < 3; ++i)
      if (lit[i] < 0 && dot(dots, i + 1).alpha == 1) lit[i] = e->now_ms() - t0;
  }
  // Three dots share a period of 1000 ms, so they start 1000 / 3 = 333 ms apart. The tolerance of
  // 40 ms is a little over two frames.
  EXPECT_NEAR(lit[0], 0, 40);
  EXPECT_NEAR(lit[1], 333, 40);
  EXPECT_NEAR(lit[2], 667, 40);
}

TEST_F(LoadingDotsTest, EachDotJumpsFadesRestsAndRepeats) {
  auto dots = lib_loading::new_loading_dots({.cnt = 1, .time = 1000, .min_alpha = 0.2f});
  e->stage->insert(dots);
  auto& d = dot(dots, 1);
  EXPECT_FLOAT_EQ(d.x, 0);
  frame(2);
  EXPECT_FLOAT_EQ(d.alpha, 1);
  run_ms(250);
  EXPECT_GT(d.alpha, 0.2f);
  EXPECT_LT(d.alpha, 1);
  run_ms(350);  // ~600 ms: resting
  EXPECT_FLOAT_EQ(d.alpha, 0.2f);
  // Over three periods it comes back to full opacity three more times.
  int peaks = 0;
  bool was_lit = false;
  // 180 frames at 60 a second are 3000 ms, three periods. Only a change from unlit to lit counts,
  // so a dot lit for several frames is one peak.
  for (int i = 0; i < 180; ++i) {
    frame();
    const bool lit = d.alpha == 1;
    if (lit && !was_lit) ++peaks;
    was_lit = lit;
  }
  EXPECT_EQ(peaks, 3);
}

TEST_F(LoadingDotsTest, PulsesKeepTheirPeriodOverManyCycles) {
  // 1000 ms is exactly 60 frames, while 1010 is 60.6 and shows up drift. Were each pulse timed
  // from the frame that showed the last, it would take 61 frames, 6.7 ms too long, and the third
  // would be 20 ms late, beyond the one frame allowed.
  for (const double period : {1000.0, 1010.0, 733.0}) {
    const double made = e->now_ms();
    auto dots = lib_loading::new_loading_dots({.cnt = 1, .time = period});
    e->stage->insert(dots);
    auto& d = dot(dots, 1);
    std::vector<double> lit;  // when the dot jumps to full opacity
    bool was_lit = false;
    while (lit.size() < 40) {
      frame();
      const bool on = d.alpha == 1;
      if (on && !was_lit) lit.push_back(e->now_ms());
      was_lit = on;
    }
    for (size_t k = 1; k < lit.size(); ++k) {
      // Due times count from creation, not from the previous pulse, so lateness cannot build up
      // unseen. With a period of 733, pulse 2 is due 1466 ms after made.
      const double due = made + period * static_cast<double>(k);
      EXPECT_GE(lit[k], due - 1e-3) << "period " << period << ", pulse " << k;
      EXPECT_LT(lit[k] - due, 1000.0 / 60) << "period " << period << ", pulse " << k;
    }
    dots->destroy();
  }
}

TEST_F(LoadingDotsTest, DestroyBeforeTheDelaysRunCancelsThem) {
  auto dots = lib_loading::new_loading_dots({.cnt = 5, .spacing = 30, .time = 1000});
  e->stage->insert(dots);
  std::vector<eng::NodePtr> nodes;
  // Keeps the nodes alive for the checks below, since destroy empties the object's items.
  for (int i = 1; i <= 5; ++i) nodes.push_back(dots->items.at("dot_" + std::to_string(i)).node);
  EXPECT_FLOAT_EQ(nodes[0]->x, -60);
  EXPECT_FLOAT_EQ(nodes[4]->x, 60);
  // Five dots over 1000 ms start 200 ms apart, at 0, 200, 400, 600 and 800.
  run_ms(450);  // dots 1 to 3 have started, 4 and 5 have not
  dots->destroy();
  // Taken after destroy, since a started dot may be stopped in mid-fade at a value not known
  // beforehand. The later comparison needs only that it stays there.
  std::vector<float> alpha;
  for (auto& n : nodes) alpha.push_back(n->alpha);
  EXPECT_FLOAT_EQ(alpha[3], 0.25f);
  EXPECT_FLOAT_EQ(alpha[4], 0.25f);
  run_ms(2000);
  for (size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_TRUE(nodes[i]->removed()) << i;
    EXPECT_FLOAT_EQ(nodes[i]->alpha, alpha[i]) << i;  // nothing pulses any more
  }
  EXPECT_EQ(e->timers.count(), 0u);
  EXPECT_EQ(e->tweens.count(), 0u);
}

}  // namespace
}  // namespace tavimo::testing
