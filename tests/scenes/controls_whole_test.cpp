// Every control whole on every screen shape: the tour of the game played at 320 x 480, 2:3, 3:4,
// 9:16, 9:20 and 16:9, where at each screen the knob's and the buttons' rectangles lie inside
// the visible screen and do not overlap one another.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/scenes/game_run.h"
#include "tests/support/param_name.h"

namespace tavimo::testing {
namespace {

struct Shape {
  int width, height;
};

const std::set<std::string> kControls = {"cook_button",   "button_back",       "button_next",  "button_home",
                                         "button_puzzle", "button_screenshot", "start_button", "music_toggle",
                                         "privacy_link",  "menu_close",        "menu_back",    "menu_next",
                                         "menu_button",   "selector_button"};

struct Control {
  std::string name;
  eng::Bounds box;
};

void collect(const eng::Node& node, std::vector<Control>& out) {
  if (!node.visible_on_screen()) return;
  if (kControls.contains(node.name)) {
    eng::Bounds box = node.content_bounds();
    // The knob turns: its round face, not the corners of its turned square, is what shows.
    if (node.rotation != 0) {
      const float cx = (box.x_min + box.x_max) / 2, cy = (box.y_min + box.y_max) / 2;
      const float hw = node.width * node.x_scale / 2, hh = node.height * node.y_scale / 2;
      box = {cx - hw, cy - hh, cx + hw, cy + hh};
    }
    out.push_back({node.name, box});
    return;
  }
  if (const auto* group = dynamic_cast<const eng::Group*>(&node))
    for (const auto& c : group->children()) collect(*c, out);
}

std::string box_text(const eng::Bounds& b) {
  return "(" + std::to_string(b.x_min) + ", " + std::to_string(b.y_min) + ")-(" + std::to_string(b.x_max) + ", " +
         std::to_string(b.y_max) + ")";
}

class ControlsWhole : public ::testing::TestWithParam<Shape> {
 protected:
  ControlsWhole()
      : run(GameRunOptions{.settings = {{"parental_gate", "false"}},
                           .seed = 3,
                           .enter = false,
                           .window_width = GetParam().width,
                           .window_height = GetParam().height}) {}

  // The controls of this screen, each whole on the screen and clear of every other.
  void expect_whole_and_apart(const std::string& screen, size_t at_least) {
    SCOPED_TRACE(screen);
    run.wait(600);  // presses, pulses and glides at rest
    std::vector<Control> found;
    collect(*run.e().stage, found);
    EXPECT_GE(found.size(), at_least);
    const eng::Bounds v = run.e().visible();
    constexpr float kSlack = 0.01f;
    for (const Control& c : found) {
      EXPECT_GE(c.box.x_min, v.x_min - kSlack) << c.name << " " << box_text(c.box);
      EXPECT_LE(c.box.x_max, v.x_max + kSlack) << c.name << " " << box_text(c.box);
      EXPECT_GE(c.box.y_min, v.y_min - kSlack) << c.name << " " << box_text(c.box);
      EXPECT_LE(c.box.y_max, v.y_max + kSlack) << c.name << " " << box_text(c.box);
    }
    for (size_t i = 0; i < found.size(); ++i)
      for (size_t j = i + 1; j < found.size(); ++j) {
        // The item window's close button rides on its frame's corner, by the item window's
        // own design; it is checked against the frame's controls only.
        if (found[i].name.starts_with("menu_") && found[j].name.starts_with("menu_")) continue;
        const eng::Bounds &a = found[i].box, &b = found[j].box;
        const float w = std::min(a.x_max, b.x_max) - std::max(a.x_min, b.x_min);
        const float h = std::min(a.y_max, b.y_max) - std::max(a.y_min, b.y_min);
        EXPECT_FALSE(w > kSlack && h > kSlack)
            << found[i].name << " " << box_text(a) << " overlaps " << found[j].name << " " << box_text(b);
      }
  }

  GameRun run;
};

TEST_P(ControlsWhole, OnEveryScreenOfTheTour) {
  run.wait(2400);
  if (run.e().alerts.is_open()) run.e().alerts.answer(1);  // the privacy notice
  expect_whole_and_apart("menu", 3);
  run.e().scenes.go_to("game");
  run.frame();
  expect_whole_and_apart("step1_cob", 1);
  run.knock_all_kernels();
  expect_whole_and_apart("step1_done", 2);
  run.press("button_next");
  expect_whole_and_apart("step2_stove", 2);
  run.pour_oil();
  run.pour_corn();
  run.put_cover();
  expect_whole_and_apart("step2_covered", 2);
  run.heater();
  while (run.g().cook_progress < 100) run.tap(GameRun::kPot.x, GameRun::kPot.y);
  expect_whole_and_apart("step2_done", 3);
  run.press("button_next");
  expect_whole_and_apart("step3_plate", 3);
  run.press("button_next");
  expect_whole_and_apart("step4_bar", 3);
  // The first control of that name on the screen.
  const auto tap_on = [this](const std::string& name) {
    std::vector<Control> found;
    collect(*run.e().stage, found);
    const auto c = std::find_if(found.begin(), found.end(), [&](const Control& f) { return f.name == name; });
    ASSERT_NE(c, found.end()) << name;
    run.tap((c->box.x_min + c->box.x_max) / 2, (c->box.y_min + c->box.y_max) / 2);
  };
  tap_on("selector_button");
  expect_whole_and_apart("step4_menu", 2);
  tap_on("menu_close");
  run.press("button_next");
  expect_whole_and_apart("step5", 2);
}

INSTANTIATE_TEST_SUITE_P(EveryShape, ControlsWhole,
                         ::testing::Values(Shape{320, 480}, Shape{640, 960}, Shape{768, 1024}, Shape{1080, 1920},
                                           Shape{1080, 2400}, Shape{1920, 1080}),
                         [](const ::testing::TestParamInfo<Shape>& c) {
                           return param_name(std::to_string(c.param.width) + "x" + std::to_string(c.param.height));
                         });

}  // namespace
}  // namespace tavimo::testing
