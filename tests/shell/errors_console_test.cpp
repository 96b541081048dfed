/*
 * Checks what becomes of an exception thrown in a touch handler, and how the on-screen console
 * stacks and drops its lines. The error tests tap a throwing target laid over the stage, then read
 * the outcome from the error singleton, the console's lines and the engine's recorder. The console
 * tests print to a Console of their own, on an app told not to start.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "shell/console.h"
#include "shell/utils.h"
#include "tests/shell/shell_fixture.h"

namespace tavimo {
namespace {

using testing::AppRun;
using testing::RunOptions;

// A touch handler on top of everything that throws on every touch.
eng::RectPtr throwing_target(eng::Engine& e) {
  auto r = eng::Rect::create(320, 480);
  r->x = 160;
  r->y = 240;
  r->on_touch = [](const eng::TouchEvent& ev) -> bool {
    // Only the Began phase throws, so one tap makes one error and the loops below can count errors
    // by taps.
    if (ev.phase == eng::TouchPhase::Began) throw std::runtime_error("kernel out of the bowl");
    return true;
  };
  e.stage->insert(r);
  return r;
}

std::vector<std::string> line_texts(const Console& c) {
  std::vector<std::string> out;
  for (const auto& l : c.lines) out.push_back(l->text());
  return out;
}

TEST(RuntimeErrors, WithDebugOffTheyAreSwallowedWithoutAMessage) {
  AppRun run;
  throwing_target(run.e());
  // Twelve is more than the ten errors handled with debug on, so no such limit may apply here.
  for (int i = 0; i < 12; ++i) run.tap(100, 100);
  EXPECT_FALSE(eng::Errors::instance().failed());
  ASSERT_NE(console(), nullptr);
  EXPECT_TRUE(console()->lines.empty());
  EXPECT_TRUE(run.e().recorder.console.empty());
}

TEST(RuntimeErrors, WithDebugOnTenAreShownInRedAndSwallowedTheEleventhGoesToThePlatform) {
  AppRun run({.settings = {{"debug", "true"}}});
  throwing_target(run.e());
  run.tap(100, 100);
  ASSERT_NE(console(), nullptr);
  EXPECT_EQ(line_texts(*console()),
            (std::vector<std::string>{"> -- RUNTIME ERROR ( 9 ) " + std::string(43, '-'), "> kernel out of the bowl",
                                      "> touch", "> " + std::string(63, '-')}));
  for (const auto& line : console()->lines) {
    EXPECT_EQ(line->color.r, 1);
    EXPECT_EQ(line->color.g, 0);
    EXPECT_EQ(line->color.b, 0);
  }
  // Drawn in front of every scene, ending at the visible bottom edge.
  EXPECT_EQ(run.e().stage->children().back(), console()->group);
  EXPECT_NEAR(console()->lines.back()->content_bounds().y_max, run.e().visible().y_max, 0.01);
  // One error gives four entries. The recorder holds the bare text and colours from 0 to 255,
  // while the drawn lines begin with "> " and use 0 to 1.
  EXPECT_EQ(run.e().recorder.console.size(), 4u);
  EXPECT_EQ(run.e().recorder.console[1]["text"], "kernel out of the bowl");
  EXPECT_EQ(run.e().recorder.console[1]["color"], (nlohmann::json{255, 0, 0}));

  for (int i = 2; i <= 10; ++i) run.tap(100, 100);
  EXPECT_FALSE(eng::Errors::instance().failed()) << "the first ten are handled";
  EXPECT_EQ(run.app->utils.error_budget, -1);
  // With four entries an error, the tenth header is at 9 * 4 = 36 and the eleventh at 40. The
  // number shown is the budget before it is lowered: 9 for the first error, 0 for the tenth, which
  // leaves -1.
  EXPECT_EQ(run.e().recorder.console[36]["text"], "-- RUNTIME ERROR ( 0 ) " + std::string(43, '-'));

  run.tap(100, 100);
  EXPECT_TRUE(eng::Errors::instance().failed()) << "the eleventh is handed on";
  EXPECT_EQ(run.e().recorder.console[40]["text"], "-- RUNTIME ERROR ( -1 ) " + std::string(43, '-'));
}

TEST(RuntimeErrors, RemovingTheHandlerHandsErrorsToThePlatform) {
  AppRun run;
  handleErrors(true);
  throwing_target(run.e());
  run.tap(100, 100);
  EXPECT_TRUE(eng::Errors::instance().failed());
}

class ConsoleLog : public ::testing::Test {
 protected:
  ConsoleLog() : run_(RunOptions{.start = false}) {}
  AppRun run_;
};

TEST_F(ConsoleLog, LinesStackUpFromTheBottomAndTheOldestLeaveTheArea) {
  Console c;
  c.start({.height = 40, .font_size = 6});
  // More lines than a height of 40 can hold at this font size, so the early ones must have been
  // removed by the end.
  for (int i = 1; i <= 20; ++i) c.print("line " + std::to_string(i));
  ASSERT_FALSE(c.lines.empty());
  EXPECT_LT(c.lines.size(), 20u);
  EXPECT_EQ(c.lines.back()->text(), "> line 20");
  const float bottom = run_.e().visible().y_max;
  EXPECT_NEAR(c.lines.back()->content_bounds().y_max, bottom, 0.01);
  for (const auto& line : c.lines) EXPECT_GE(line->content_bounds().y_min, bottom - 40 - 0.01);
  // Every line that stayed is in printing order, directly above the next.
  for (size_t i = 1; i < c.lines.size(); ++i)
    EXPECT_NEAR(c.lines[i]->content_bounds().y_min, c.lines[i - 1]->content_bounds().y_max, 0.01);
  EXPECT_EQ(c.lines.front()->color.g, 1) << "green without a colour of its own";
}

TEST_F(ConsoleLog, PrintDoesNothingWhileStopped) {
  Console c;
  c.print("before start");
  c.start();
  c.print("one");
  c.stop();
  c.print("after stop");
  EXPECT_FALSE(c.enabled);
  EXPECT_TRUE(c.lines.empty());
  EXPECT_EQ(c.group, nullptr);
  // stop() empties the drawn lines, but the recorder keeps what was printed while the console ran.
  ASSERT_EQ(run_.e().recorder.console.size(), 1u);
  EXPECT_EQ(run_.e().recorder.console[0]["text"], "one");
}

TEST_F(ConsoleLog, StartingAgainClearsEarlierLines) {
  Console c;
  c.start();
  c.print("old");
  // There is no stop() in between: start() itself has to drop the old lines.
  c.start();
  EXPECT_TRUE(c.lines.empty());
  EXPECT_TRUE(c.enabled);
}

}  // namespace
}  // namespace tavimo
