// The plate, decorating and eating steps as the frame drives them, over the real modules.
#include <gtest/gtest.h>

#include "tests/decorating/dish_fixture.h"

namespace tavimo::dish_test {
namespace {

struct Window {
  int width, height;
};

class Backdrop : public ::testing::TestWithParam<Window> {};

// Phones up to 20:9 and 4:3 tablets, either way round: the tablecloth reaches every edge.
TEST_P(Backdrop, ThePlateScenesBackgroundCoversTheWholeScreen) {
  Dish d({.window_width = GetParam().width, .window_height = GetParam().height});
  d.serve();
  const auto bg = std::static_pointer_cast<eng::Image>(d.g().backdrop);
  const eng::Bounds vis = d.engine->visible();
  EXPECT_LE(bg->x - bg->width / 2, vis.x_min);
  EXPECT_GE(bg->x + bg->width / 2, vis.x_max);
  EXPECT_LE(bg->y - bg->height / 2, vis.y_min);
  EXPECT_GE(bg->y + bg->height / 2, vis.y_max);
  EXPECT_FLOAT_EQ(bg->x, 160);
  EXPECT_FLOAT_EQ(bg->y, 240);
}

INSTANTIATE_TEST_SUITE_P(Screens, Backdrop,
                         ::testing::Values(Window{1080, 2400}, Window{2400, 1080}, Window{1080, 2340},
                                           Window{1536, 2048}, Window{2048, 1536}, Window{320, 480}),
                         [](const auto& p) {
                           return std::to_string(p.param.width) + "x" + std::to_string(p.param.height);
                         });

TEST(LaterSteps, EachStepDrivesItsModulesInTheFramesOrder) {
  Dish d;
  GameState& g = d.g();
  const auto plate = make_plate_step(g);
  const auto decorate = make_decorate_step(g);
  const auto eat = make_eat_step(g);
  const auto bar = [&] { return d.named("selector_group", "selector_button").size(); };

  g.current_step = 3;
  plate->set_up();
  plate->begin();
  EXPECT_TRUE((g.plate_scene.plate != nullptr));
  EXPECT_TRUE((g.plate_scene.popcorn != nullptr));
  EXPECT_EQ(bar(), bar_rows(3).size());

  g.current_step = 4;
  plate->next();
  decorate->set_up();
  EXPECT_TRUE((g.plate_scene.plate != nullptr)) << "the plate scene stays under the decorating";
  EXPECT_EQ(bar(), bar_rows(4).size());
  ASSERT_TRUE(d.place("candy-7", 100, 200));
  ASSERT_TRUE(d.place("candy-7", 220, 330));
  for (size_t left = 1; left <= 2; ++left) {
    EXPECT_TRUE(decorate->back());
    EXPECT_EQ(g.placed_items.size(), 2 - left);
  }
  EXPECT_FALSE(decorate->back()) << "with no copy left back leaves the step";
  ASSERT_TRUE(d.place("candy-7", 100, 200));

  g.current_step = GameState::step_count;
  decorate->next();
  eat->set_up();
  eat->begin();
  EXPECT_EQ(d.sounds_played("success"), 1u);
  EXPECT_TRUE((mmm_banner(g) != nullptr));
  EXPECT_TRUE(g.snapshot);
  EXPECT_EQ(g.current_scene, "eating");
  EXPECT_EQ(bar(), 0u);

  // Back: the banner and the canvas go, the decorating bar comes back.
  eat->tear_down();
  EXPECT_EQ(g.current_step, 4);
  EXPECT_EQ(g.current_scene, "lobby");
  EXPECT_FALSE((mmm_banner(g) != nullptr));
  EXPECT_FALSE(g.snapshot);
  EXPECT_EQ(bar(), bar_rows(4).size());
  decorate->resume();
  EXPECT_EQ(g.placed_items.size(), 1u);

  // Home from eating: the last step first, then the dish, then the bar.
  g.current_step = GameState::step_count;
  eat->begin();
  ASSERT_TRUE(g.snapshot);
  eat->reset();
  EXPECT_FALSE(g.snapshot);
  decorate->reset();
  EXPECT_TRUE(g.placed_items.empty());
  plate->reset();
  EXPECT_EQ(bar(), 0u);

  // Back from the plate takes the plate scene down.
  g.current_step = 3;
  plate->resume();
  EXPECT_EQ(bar(), bar_rows(3).size());
  plate->tear_down();
  EXPECT_EQ(bar(), 0u);
  for (const auto& n : {g.backdrop, g.plate_scene.shadow, g.plate_scene.plate, g.plate_scene.popcorn})
    EXPECT_FALSE(n) << n->name;
}

}  // namespace
}  // namespace tavimo::dish_test
