/*
 * Plays touches on a button from ui::newButton and checks which face shows, who holds the finger,
 * what the callbacks report and when the button stops listening. The fixture puts each button at
 * one known place, so a touch's coordinates alone tell whether it is inside. A press gives the
 * button the finger's focus, moves switch the face, and the lift decides whether onRelease fires.
 * Without multiClick, a fired release switches the button off, while a lift outside or a cancel
 * leaves it usable.
 */
#include <gtest/gtest.h>

#include "tests/support/backdrop.h"
#include "tests/ui/ui_test_support.h"
#include "ui/ui.h"

namespace tavimo::testing {
namespace {

using eng::TouchPhase;
using ui::ButtonOptions;
using ui::ButtonPtr;

class ButtonTest : public UiTest {
 protected:
  // A 40 x 20 button centred at (100, 100): x 80..120, y 90..110.
  ButtonPtr make(ButtonOptions o) {
    // Place, size and the normal picture are set here over whatever the case passed; the cases
    // choose only the pressed picture, the callbacks and multiClick.
    o.defaultSrc = "button_back_11.png";
    o.defaultX = o.overX = 40;
    o.defaultY = o.overY = 20;
    o.x = 100;
    o.y = 100;
    auto b = ui::newButton(o);
    e->stage->insert(b);
    return b;
  }
  // Reads over_face, so it suits only buttons made with overSrc; without one that pointer is null.
  static bool pressed_face(const ButtonPtr& b) { return !b->default_face->visible && b->over_face->visible; }
  static bool normal_face(const ButtonPtr& b) { return b->default_face->visible && !b->over_face->visible; }

  // gtest builds a new fixture for each test, so the count starts at 0 every time.
  int releases = 0;
  ui::ButtonCallback count_release = [this](const eng::TouchEvent&) { ++releases; };
};

TEST_F(ButtonTest, BuildsFacesCentredOnItsOrigin) {
  auto b = make({.overSrc = "button_back_12.png"});
  ASSERT_EQ(b->size(), 2u);
  EXPECT_EQ(b->at(0), b->default_face);
  EXPECT_EQ(b->at(1), b->over_face);
  EXPECT_EQ(b->over_face->file, "button_back_12.png");
  EXPECT_TRUE(normal_face(b));
  const auto bounds = b->content_bounds();
  EXPECT_FLOAT_EQ(bounds.x_min, 80);
  EXPECT_FLOAT_EQ(bounds.x_max, 120);
  EXPECT_FLOAT_EQ(bounds.y_min, 90);
  EXPECT_FLOAT_EQ(bounds.y_max, 110);
}

TEST_F(ButtonTest, PressShowsPressedFaceCapturesAndReleaseInsideFires) {
  std::vector<std::string> calls;
  auto b =
      make({.overSrc = "button_back_12.png",
            .onPress = [&](const eng::TouchEvent& ev) { calls.push_back("press " + std::to_string(ev.finger)); },
            .onRelease = [&](const eng::TouchEvent& ev) { calls.push_back("release " + std::to_string(ev.finger)); },
            .multiClick = true});
  // Finger 3 shows that the id given to the callbacks and to the focus lookup comes from the touch
  // itself.
  touch(3, TouchPhase::Began, 100, 100);
  EXPECT_TRUE(pressed_face(b));
  EXPECT_TRUE(b->isFocus);
  // The capture is seen in two places, the button's isFocus and the engine's focus for the finger,
  // and the lift must clear both.
  EXPECT_EQ(e->touch.focus(3), b.get());
  touch(3, TouchPhase::Ended, 120, 110);  // on the edge counts as inside
  EXPECT_TRUE(normal_face(b));
  EXPECT_FALSE(b->isFocus);
  EXPECT_EQ(e->touch.focus(3), nullptr);
  // multiClick: works again.
  touch(3, TouchPhase::Began, 100, 100);
  touch(3, TouchPhase::Ended, 100, 100);
  EXPECT_EQ(calls, (std::vector<std::string>{"press 3", "release 3", "press 3", "release 3"}));
}

TEST_F(ButtonTest, SlidingOffAndLiftingOutsideFiresNothingAndOneShotStaysUsable) {
  auto b = make({.overSrc = "button_back_12.png", .onRelease = count_release});
  touch(1, TouchPhase::Began, 100, 100);
  touch(1, TouchPhase::Moved, 200, 300);  // captured: still delivered far away
  EXPECT_TRUE(normal_face(b));
  touch(1, TouchPhase::Ended, 200, 300);
  EXPECT_EQ(releases, 0);
  EXPECT_TRUE(normal_face(b));
  EXPECT_FALSE(b->isFocus);
  // The button is one-shot, yet only a release that fires uses it up, so the second tap below
  // still counts.
  EXPECT_TRUE(b->listening());
  touch(1, TouchPhase::Began, 100, 100);
  touch(1, TouchPhase::Ended, 100, 100);
  EXPECT_EQ(releases, 1);
}

TEST_F(ButtonTest, SlidingBackOnShowsPressedFaceAndLiftingInsideFires) {
  auto b = make({.overSrc = "button_back_12.png", .onRelease = count_release, .multiClick = true});
  touch(1, TouchPhase::Began, 100, 100);
  // x = 150 is past the right edge at 120; the next move to (110, 105) is inside again.
  touch(1, TouchPhase::Moved, 150, 100);
  EXPECT_TRUE(normal_face(b));
  touch(1, TouchPhase::Moved, 110, 105);
  EXPECT_TRUE(pressed_face(b));
  touch(1, TouchPhase::Ended, 110, 105);
  EXPECT_EQ(releases, 1);
}

TEST_F(ButtonTest, CancelledTouchNeverFires) {
  auto b = make({.overSrc = "button_back_12.png", .onRelease = count_release});
  touch(1, TouchPhase::Began, 100, 100);
  // The cancel comes at a point inside the button, so the phase alone keeps onRelease from firing.
  touch(1, TouchPhase::Cancelled, 100, 100);
  EXPECT_EQ(releases, 0);
  EXPECT_TRUE(normal_face(b));
  EXPECT_FALSE(b->isFocus);
  EXPECT_TRUE(b->listening());
}

TEST_F(ButtonTest, OneShotFiresOnceThenIgnoresEveryTouch) {
  int presses = 0;
  auto b = make({.overSrc = "button_back_12.png",
                 .onPress = [&](const eng::TouchEvent&) { ++presses; },
                 .onRelease = count_release});
  touch(1, TouchPhase::Began, 100, 100);
  touch(1, TouchPhase::Ended, 100, 100);
  ASSERT_EQ(releases, 1);
  EXPECT_FALSE(b->listening());
  touch(1, TouchPhase::Began, 100, 100);
  EXPECT_TRUE(normal_face(b));  // not even the face changes
  touch(1, TouchPhase::Ended, 100, 100);
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(releases, 1);
}

TEST_F(ButtonTest, ButtonWithOnlyOnPressNeverSwitchesOff) {
  int presses = 0;
  auto b = make({.onPress = [&](const eng::TouchEvent&) { ++presses; }});
  // multiClick is not set, but with no onRelease there is no release to use the button up, so all
  // three presses arrive.
  for (int i = 0; i < 3; ++i) {
    touch(1, TouchPhase::Began, 100, 100);
    EXPECT_TRUE(b->default_face->visible);  // no pressed image: same look while held
    touch(1, TouchPhase::Ended, 100, 100);
  }
  EXPECT_EQ(presses, 3);
  EXPECT_EQ(b->over_face, nullptr);
  EXPECT_EQ(b->size(), 1u);
}

// The callback's result is what the button reports; without a callback the touch is consumed.
TEST_F(ButtonTest, CallbackResultDecidesWhetherTheTouchGoesBeneath) {
  struct Case {
    const char* label;
    // Holds callables that return nothing as well as ones that return bool. One that returns
    // nothing counts as false, unlike a null callback, which consumes the touch.
    ui::ButtonCallback on_press;
    bool consumed;
  };
  const Case cases[] = {
      {"no callback", nullptr, true},
      {"returns nothing", [](const eng::TouchEvent&) {}, false},
      {"returns false", [](const eng::TouchEvent&) { return false; }, false},
      {"returns true", [](const eng::TouchEvent&) { return true; }, true},
  };
  for (const auto& c : cases) {
    // No case lifts its finger, so each starts with a new engine.
    start_engine();
    testing::Backdrop beneath;
    // Goes in before the button so that it lies beneath it and sees only the touches the button
    // lets through.
    e->stage->insert(beneath.rect);
    auto b = make({.overSrc = "button_back_12.png", .onPress = c.on_press, .multiClick = true});
    touch(1, TouchPhase::Began, 100, 100);
    EXPECT_EQ(beneath.touches, c.consumed ? 0 : 1) << c.label;
    EXPECT_TRUE(pressed_face(b)) << c.label;  // pressed and captured either way
    EXPECT_EQ(e->touch.focus(1), b.get()) << c.label;
  }
}

TEST_F(ButtonTest, ReleaseReportsTheCallbacksResult) {
  for (bool result : {false, true}) {
    start_engine();
    make({.onRelease = [result](const eng::TouchEvent&) { return result; }, .multiClick = true});
    EXPECT_TRUE(deliver(TouchPhase::Began, 100, 100));  // no onPress: consumed
    // The move is reported as consumed whatever onRelease would return; only the lift carries the
    // callback's result.
    EXPECT_TRUE(deliver(TouchPhase::Moved, 101, 100));
    EXPECT_EQ(deliver(TouchPhase::Ended, 100, 100), result);
  }
}

TEST_F(ButtonTest, ReleaseThatRemovesTheButtonIsSafe) {
  // Declared before it is assigned because the callback captures it by reference. The callback
  // takes the button off the stage and drops the test's own pointer while the button is still
  // handling the touch.
  ButtonPtr b;
  b = make({.onRelease =
                [&](const eng::TouchEvent&) {
                  b->remove_self();
                  b.reset();
                },
            .multiClick = true});
  touch(1, TouchPhase::Began, 100, 100);
  touch(1, TouchPhase::Ended, 100, 100);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(e->stage->size(), 0u);
  // The finger's focus must be cleared even though its button left the stage in the middle of the
  // release.
  EXPECT_EQ(e->touch.focus(1), nullptr);
}

}  // namespace
}  // namespace tavimo::testing
