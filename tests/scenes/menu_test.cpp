// The menu inside a test run: timings that the scenario dumps only sample.
#include <gtest/gtest.h>

#include <vector>

#include "scenes/menu.h"
#include "tests/shell/shell_fixture.h"

namespace tavimo {
namespace {

using testing::AppRun;

// Runs the menu in-process on a stepped clock to check timings and touch handling. The fixture
// first answers the privacy notice, so taps reach the menu; tests then move time with wait or
// frame and read scales, alerts and touch focus straight from the engine. Nodes are found by name
// in the live stage, the first match winning, and an unknown name throws so that a test does not
// go on with nothing.
eng::Node& named(eng::Group& root, const std::string& name) {
  eng::Node* found = nullptr;
  eng::visit(root, [&](eng::Node& n) {
    if (!found && n.name == name) found = &n;
  });
  if (!found) throw std::runtime_error("no " + name);
  return *found;
}

class Menu : public ::testing::Test {
 protected:
  // The privacy link's first question is "Confirm" when the adult gate is off.
  Menu() : run_(testing::RunOptions{.settings = {{"parental_gate", "false"}}}) {
    run_.wait(100);
    run_.e().alerts.answer(1);  // the privacy notice
  }
  eng::Node& start_button() { return named(*run_.e().stage, "start_button"); }
  AppRun run_;
};

// A round is 2000 ms of rest and 650 ms of movement. With the fixture's 100 ms the checks fall at
// about 1900 (rest), 2200 (moving), 3200 (rest of the second round, which began at 2650) and 4800
// (moving again from 4650).
TEST_F(Menu, TheStartButtonRestsTwoSecondsThenSquashesAndStretchesAgainAndAgain) {
  eng::Node& button = start_button();
  run_.wait(1800);
  EXPECT_FLOAT_EQ(button.x_scale, 1);
  EXPECT_FLOAT_EQ(button.y_scale, 1);
  run_.wait(300);  // inside the stretch after the pause
  EXPECT_NE(button.x_scale, 1);
  EXPECT_NE(button.x_scale, button.y_scale) << "x and y move apart";
  run_.wait(1000);  // a round is 2650 ms: the next one begins with its pause
  EXPECT_FLOAT_EQ(button.x_scale, 1);
  run_.wait(1600);
  EXPECT_NE(button.x_scale, 1) << "the bounce repeats";
}

TEST_F(Menu, APressReplacesTheIdleBounceAndIgnoresThePrivacyLinkUntilReady) {
  run_.wait(2100);  // mid squash
  run_.tap(247, 314);
  EXPECT_FALSE(menu_state()->menu_ready);
  run_.wait(100);
  EXPECT_NEAR(start_button().x_scale, 1.2, 0.02) << "the press bounce, the same on both axes";
  EXPECT_NEAR(start_button().y_scale, 1.2, 0.02);
  run_.tap(160, 358);  // the privacy link while not ready
  run_.wait(100);
  EXPECT_FALSE(run_.e().alerts.is_open());
  run_.wait(300);
  EXPECT_EQ(run_.e().scenes.current_name(), "game");
}

TEST_F(Menu, ThePrivacyLinkConsumesEveryPhaseOfItsTouch) {
  auto& link = named(*run_.e().stage, "privacy_link");
  for (auto phase : {eng::TouchPhase::Began, eng::TouchPhase::Moved, eng::TouchPhase::Ended}) {
    eng::TouchEvent ev;
    ev.phase = phase;
    ev.x = 160;
    ev.y = 358;
    EXPECT_TRUE(link.on_touch(ev)) << eng::to_string(phase);
  }
  ASSERT_TRUE(run_.e().alerts.is_open());
  EXPECT_EQ(run_.e().alerts.history().size(), 2u) << "only the start of the touch acts";
}

TEST_F(Menu, TheStartButtonsRoundsKeepTheirPeriodOfTwoThousandSixHundredFiftyMilliseconds) {
  eng::Node& button = start_button();
  std::vector<double> squashes;  // when each round's squash begins
  bool resting = true;
  while (squashes.size() < 10) {
    run_.frame();
    // Rest is tested as exactly 1. A pause that left the scale slightly off would keep the loop
    // from ending.
    const bool rest = button.x_scale == 1 && button.y_scale == 1;
    if (resting && !rest) squashes.push_back(run_.e().now_ms());
    resting = rest;
  }
  const double frame_ms = 1000.0 / 60;
  // Each start is measured from the first round, so small delays add up: 2 ms a round makes 18 ms
  // by the tenth, more than the 16.7 ms frame allowed.
  for (size_t k = 1; k < squashes.size(); ++k)
    EXPECT_NEAR(squashes[k] - squashes[0], 2650.0 * static_cast<double>(k), frame_ms) << "round " << k + 1;
}

TEST_F(Menu, AnAlertThatOpensOnItsOwnLetsGoOfAHeldStartButton) {
  run_.wait(2500);
  auto& e = run_.e();
  // Only Began is queued, so the finger stays down until the alert takes it away.
  e.touch.queue({0, eng::TouchPhase::Began, 247, 314});
  run_.frame();
  ASSERT_EQ(e.touch.focus(0), &start_button()) << "the press holds the finger";
  e.timers.after(50, [&e] { e.show_alert("More games", "An offer", {"OK"}, nullptr); });
  run_.wait(100);
  EXPECT_EQ(e.touch.focus(0), nullptr);
  EXPECT_EQ(e.touch.active(), 0u);
  ASSERT_TRUE(e.alerts.answer(1));
  run_.tap(160, 358);  // the privacy link
  ASSERT_NE(e.alerts.top(), nullptr) << "the first tap after the alert reached the link";
  EXPECT_EQ(e.alerts.top()->title, "Confirm");
  EXPECT_EQ(e.scenes.current_name(), "menu");
}

}  // namespace
}  // namespace tavimo
