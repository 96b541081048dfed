// Step 1: the cob, the loose kernels and the bowl they fall into.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "cooking/bowl_physics.h"
#include "tests/scenes/game_run.h"
#include "ui/touch_module.h"

namespace tavimo::testing {
namespace {

TEST(BowlPhysics, SevenPolygonsScaledWithTheirMaterial) {
  const auto one = bowl_physics::physicsData().get("bowl_f");
  const auto two = bowl_physics::physicsData(2).get("bowl_f");
  ASSERT_EQ(one.size(), 7u);
  ASSERT_EQ(two.size(), 7u);
  for (size_t i = 0; i < one.size(); ++i) {
    EXPECT_EQ(one[i].polygon.size(), i == 6 ? 4u : 3u);
    ASSERT_EQ(one[i].polygon.size(), two[i].polygon.size());
    for (size_t k = 0; k < one[i].polygon.size(); ++k) {
      EXPECT_FLOAT_EQ(two[i].polygon[k].x, 2 * one[i].polygon[k].x);
      EXPECT_FLOAT_EQ(two[i].polygon[k].y, 2 * one[i].polygon[k].y);
    }
    EXPECT_FLOAT_EQ(one[i].density, 2);
    EXPECT_FLOAT_EQ(one[i].friction, 0.5f);
    EXPECT_FLOAT_EQ(one[i].bounce, 0);
    EXPECT_EQ(one[i].filter.category, 1);
    EXPECT_EQ(one[i].filter.mask, 65535);
    EXPECT_EQ(one[i].filter.group, 0);
  }
  // The floor spans the bowl's bottom edge, the walls reach up to 55 above the centre.
  EXPECT_FLOAT_EQ(one[6].polygon[0].y, 68);
  EXPECT_FLOAT_EQ(one[0].polygon[2].y, -55);
  const auto set = bowl_physics::physicsData();
  EXPECT_EQ(set.getFixtureId("bowl_f", 1), "");
  EXPECT_EQ(set.getFixtureId("bowl_f", 8), "");
  EXPECT_TRUE(set.get("spoon").empty());
}

TEST(CornStep, SlidingOverTheCobKnocksOffOnlyTheFirstKernel) {
  GameRun run;
  auto kernels = run.cob_kernels();
  auto first = kernels.back();
  run.down(first->x, first->y);
  for (size_t i = kernels.size() - 2; i > kernels.size() - 8; --i) run.move(kernels[i]->x, kernels[i]->y);
  run.up(kernels[kernels.size() - 8]->x, kernels[kernels.size() - 8]->y);
  EXPECT_EQ(run.state()["kernels_left"], 32);
  EXPECT_TRUE(first->removed());
  EXPECT_EQ(run.cob_kernels().size(), 32u);
  EXPECT_EQ(run.g().corn_pieces.size(), 4u);
  EXPECT_EQ(run.plays("corn_1") + run.plays("corn_2") + run.plays("corn_3"), 1u);
}

TEST(CornStep, EachLooseKernelLiesBetweenTheBowlsBackAndFrontUnderTheEarlierOnes) {
  GameRun run;
  run.tap(run.cob_kernels().back()->x, run.cob_kernels().back()->y);
  std::vector<eng::ImagePtr> first(run.g().corn_pieces.begin(), run.g().corn_pieces.end());
  run.tap(run.cob_kernels().back()->x, run.cob_kernels().back()->y);
  auto& bowl = *run.g().layers.bowl_group;
  ASSERT_EQ(bowl.size(), 11u);
  EXPECT_EQ(bowl.at(0)->name, "bowl_shadow");
  EXPECT_EQ(bowl.at(1)->name, "bowl_back");
  EXPECT_EQ(bowl.at(10)->name, "bowl_front");
  // The second tap's kernels went in at the bottom of the pile.
  for (const auto& k : first) EXPECT_GE(*bowl.index_of(*k), 6u);
  for (size_t i = 4; i < 8; ++i) EXPECT_LT(*bowl.index_of(*run.g().corn_pieces[i]), 6u);
}

TEST(CornStep, KnockedKernelsComeToRestInsideTheBowl) {
  GameRun run;
  run.knock_all_kernels();
  run.wait(5000);
  auto front = run.obj("bowl_front");
  // Between the tops of the two walls, from the floor up to the heap's top.
  const float left = front->x - 131.5f, right = front->x + 129.5f, heap_top = front->y - 200, floor = front->y;
  std::vector<eng::Point> before;
  int inside = 0;
  for (const auto& k : run.g().corn_pieces) {
    before.push_back({k->x, k->y});
    if (k->x > left && k->x < right && k->y > heap_top && k->y < floor) ++inside;
  }
  // Most land in the bowl; the heap overflows and some roll off it, out of view.
  EXPECT_GT(inside, 132 / 2) << inside;
  // Nothing sinks through the floor.
  for (const auto& k : run.g().corn_pieces)
    if (k->x > left + 30 && k->x < right - 30) {
      EXPECT_LT(k->y, floor);
    }
  run.wait(1000);
  int still = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    const auto& k = run.g().corn_pieces[i];
    if (std::hypot(k->x - before[i].x, k->y - before[i].y) < 1) ++still;
  }
  EXPECT_GE(still, inside) << "the pile is still moving";
}

TEST(CornStep, LeavingBeforeTheLaterTapHintsAreDueCancelsThem) {
  GameRun run;
  run.wait(100);
  run.press("button_back");
  ASSERT_EQ(run.e().scenes.current_name(), "menu");
  // The first hint ends 550 ms after it began; the later two would have lasted to 750 and 950.
  run.wait(600);
  auto hints = touch_module::hint_layer();
  EXPECT_TRUE(!hints || hints->children().empty());
}

// The three hints at the start sit on the cob's kernels on every screen, a tall phone's too.
class CornHints : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(CornHints, TheOpeningHintsSitOnTheCob) {
  GameRun run(GameRunOptions{.window_width = GetParam().first, .window_height = GetParam().second});
  auto cob = run.obj("corn");
  ASSERT_TRUE(cob);
  const eng::Bounds box = cob->content_bounds();
  std::set<eng::OwnerId> discs;
  for (int i = 0; i < 40; ++i) {
    run.frame();
    if (auto layer = touch_module::hint_layer())
      for (const auto& c : layer->children()) {
        if (std::static_pointer_cast<eng::Circle>(c)->fill.a == 0) continue;
        discs.insert(c->id());
        EXPECT_TRUE(box.contains(c->x, c->y)) << c->x << ", " << c->y;
      }
  }
  EXPECT_EQ(discs.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, CornHints,
                         ::testing::Values(std::pair{320, 480}, std::pair{1080, 2400}, std::pair{768, 1024},
                                           std::pair{1920, 1080}),
                         [](const auto& c) {
                           return std::to_string(c.param.first) + "x" + std::to_string(c.param.second);
                         });

}  // namespace
}  // namespace tavimo::testing
