/*
 * Drives toggles by touch and by setState, and checks which face shows, what the callback sees and
 * how faces are chosen from the options. make() builds a toggle with two image faces and puts it
 * on the stage, while the face tests call toggle::new_ directly. A flip changes the state and both
 * faces before the callback runs, so callbacks can read the new state. Tests with text faces
 * install the text measurer before building, since the touch area is derived from the text's size.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/gfx/fonts.h"
#include "engine/gfx/image_cache.h"
#include "engine/gfx/renderer.h"
#include "tests/support/backdrop.h"
#include "tests/ui/ui_test_support.h"
#include "ui/toggle.h"
#include "ui/ui_effects.h"

namespace tavimo::testing {
namespace {

using eng::TouchPhase;
using toggle::ToggleOptions;
using toggle::TogglePtr;

class ToggleTest : public UiTest {
 protected:
  // Two 40 x 40 image faces at (100, 100).
  TogglePtr make(ToggleOptions o) {
    // Overwrites the face images and sizes in the caller's options; state and callback pass
    // through unchanged.
    o.on = "menu/button_sound_11.png";
    o.off = "menu/button_sound_12.png";
    o.onWidth = o.onHeight = o.offWidth = o.offHeight = 40;
    auto t = toggle::new_(o);
    t->x = t->y = 100;
    e->stage->insert(t);
    return t;
  }
  // Compares the flag with both faces, so a switch that updates only one of the three fails.
  static bool shows_on(const TogglePtr& t) { return t->state && t->on_face->visible && !t->off_face->visible; }
  static bool shows_off(const TogglePtr& t) { return !t->state && !t->on_face->visible && t->off_face->visible; }
};

TEST_F(ToggleTest, InitialStateIsOffOnlyForFalseAndTheTextFalse) {
  struct Case {
    const char* label;
    toggle::StateValue state;
    bool on;
  };
  // A number 0 and the text "0" both count as on, unlike ordinary C++ truth for 0. The literal
  // "false" must be kept as text: converted to bool, a string literal would be true.
  const Case cases[] = {{"absent", {}, true},
                        {"true", true, true},
                        {"0", 0, true},
                        {"\"0\"", "0", true},
                        {"false", false, false},
                        {"\"false\"", "false", false},
                        {"\"true\"", std::string("true"), true}};
  for (const auto& c : cases) {
    auto t = make({.state = c.state});
    EXPECT_EQ(c.on ? shows_on(t) : shows_off(t), true) << c.label;
  }
}

TEST_F(ToggleTest, FingerDownFlipsOnceCallsBackAndPassesTheTouchOn) {
  testing::Backdrop beneath(320, 480, true);
  // Inserted before the toggle and therefore beneath it, so it counts touches the toggle lets
  // through.
  e->stage->insert(beneath.rect);
  std::vector<bool> seen;
  TogglePtr t = make({.callback = [&](toggle::Toggle& self) {
    EXPECT_EQ(&self, t.get());
    seen.push_back(self.state);
  }});
  // The toggle starts on, so one flip gives false. The moves and the release must not flip it
  // again.
  touch(1, TouchPhase::Began, 100, 100);
  touch(1, TouchPhase::Moved, 105, 100);
  touch(1, TouchPhase::Moved, 95, 100);
  touch(1, TouchPhase::Ended, 100, 100);
  EXPECT_TRUE(shows_off(t));
  EXPECT_EQ(seen, std::vector<bool>{false});
  EXPECT_EQ(beneath.touches, 1);
  touch(1, TouchPhase::Began, 100, 100);
  EXPECT_TRUE(shows_on(t));
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  EXPECT_EQ(beneath.touches, 2);
}

TEST_F(ToggleTest, SetStateFiresOnlyWhenAskedAlsoForTheSameState) {
  int calls = 0;
  auto t = make({.callback = [&](toggle::Toggle&) { ++calls; }});
  t->setState(false, false);
  EXPECT_TRUE(shows_off(t));
  t->setState("true", false);
  EXPECT_TRUE(shows_on(t));
  EXPECT_EQ(calls, 0);
  t->setState(true, true);
  EXPECT_TRUE(shows_on(t));
  EXPECT_EQ(calls, 1);
  t->setState("false", true);
  EXPECT_TRUE(shows_off(t));
  EXPECT_EQ(calls, 2);
}

// The menu's pattern: the change is applied when the toggle's bounce ends. A second touch
// during the bounce restarts it, so only the final state is applied.
TEST_F(ToggleTest, SecondTouchDuringTheBounceAppliesOnlyTheFinalState) {
  std::vector<bool> applied;
  // The inner callback reads self.state when the bounce ends, not when the touch happens. It holds
  // a reference, so the toggle has to outlive the bounce; t keeps it alive here.
  TogglePtr t = make({.callback = [&](toggle::Toggle& self) {
    ui_effects::bounce(t,
                       {.times = {100, 100}, .scales = {1.2f, 1}, .callback = [&] { applied.push_back(self.state); }});
  }});
  touch(1, TouchPhase::Began, 100, 100);
  touch(1, TouchPhase::Ended, 100, 100);
  // 80 ms is well inside the 200 ms bounce. The state has gone from on to off, and the next touch
  // turns it on again and replaces the running bounce, so one true is recorded.
  run_ms(80);
  touch(1, TouchPhase::Began, 100, 100);
  touch(1, TouchPhase::Ended, 100, 100);
  run_ms(500);
  EXPECT_EQ(applied, std::vector<bool>{true});
  touch(1, TouchPhase::Began, 100, 100);
  run_ms(500);
  EXPECT_EQ(applied, (std::vector<bool>{true, false}));
}

TEST_F(ToggleTest, NewWithoutOptionsRaisesAndMakesNothing) {
  try {
    toggle::new_(std::nullopt);
    FAIL() << "no error";
  } catch (const std::invalid_argument& err) {
    EXPECT_STREQ(err.what(), "You must supply parameters to make a new Toggle");
  }
}

TEST_F(ToggleTest, FacesAreSizedImagesThenTextsThenNaturalSizeImages) {
  eng::install_text_measurer();
  // The "on" face lacks a height, so its sized image is passed over and the text is used. The
  // "off" face has neither sizes nor text, so it falls through to the image at its natural size.
  auto t = toggle::new_({.on = "menu/button_sound_11.png",
                         .onWidth = 30,  // only one dimension: not a sized face
                         .onText = "ON",
                         .off = "menu/button_sound_12.png",
                         .textSize = 20,
                         .textColorOn = {255, 0, 0},
                         .referencePoint = eng::RefPoint::TopLeft});
  ASSERT_EQ(t->on_face->type(), eng::NodeType::Text);
  auto& text = static_cast<eng::Text&>(*t->on_face);
  EXPECT_EQ(text.text(), "ON");
  EXPECT_FLOAT_EQ(text.font_size(), 20);
  EXPECT_FLOAT_EQ(text.color.r, 1);
  EXPECT_FLOAT_EQ(text.color.g, 0);
  EXPECT_FLOAT_EQ(t->on_face->anchor_x, 0);
  ASSERT_EQ(t->off_face->type(), eng::NodeType::Image);
  // Reads the expected size from the same image, so the test doesn't depend on its actual
  // dimensions.
  const auto size =
      eng::Renderer::image_size(eng::ImageCache::resolve(e->system.resource_dir, "menu/button_sound_12.png", false));
  ASSERT_TRUE(size);
  EXPECT_FLOAT_EQ(t->off_face->width, static_cast<float>(size->first));
  EXPECT_FLOAT_EQ(t->off_face->height, static_cast<float>(size->second));
}

TEST_F(ToggleTest, TextFacesGetAWiderLowerTouchAreaThatAloneListens) {
  eng::install_text_measurer();
  std::vector<bool> seen;
  auto t = toggle::new_(
      {.onText = "Sound on", .offText = "Sound off", .textColorOn = {0, 255, 0}, .callback = [&](toggle::Toggle& self) {
         seen.push_back(self.state);
       }});
  t->x = 160;
  t->y = 240;
  e->stage->insert(t);
  // Two faces plus the touch area, which comes last and so lies on top of them.
  ASSERT_EQ(t->size(), 3u);
  ASSERT_EQ(t->at(2), t->touch_area);
  EXPECT_FALSE(t->on_touch);
  ASSERT_EQ(t->touch_area->size(), 2u);
  const auto& off_text = static_cast<eng::Text&>(*t->off_face);
  EXPECT_FLOAT_EQ(off_text.color.g, 1);  // the off colour defaults to the on colour
  // The area is shifted down by a fifth of the taller face's reduced height: a 20 high face gives
  // h = 12 and a shift of 2.4.
  const float h = std::max(t->on_face->height, t->off_face->height) * 0.6f;
  for (size_t i = 0; i < 2; ++i) {
    const auto& face = i == 0 ? t->on_face : t->off_face;
    const auto& rect = t->touch_area->at(i);
    EXPECT_FLOAT_EQ(rect->width, 1.25f * face->width);
    EXPECT_FLOAT_EQ(rect->height, 0.6f * face->height);
  }
  EXPECT_FLOAT_EQ(t->touch_area->y, 0.2f * h);
  ASSERT_GT(t->off_face->width, 0);
  // Inside the area, beyond the text's own right edge.
  const float x = 160 + 0.6f * t->off_face->width;
  touch(1, TouchPhase::Began, x, 240 + 0.2f * h);
  EXPECT_EQ(seen, std::vector<bool>{false});
}

}  // namespace
}  // namespace tavimo::testing
