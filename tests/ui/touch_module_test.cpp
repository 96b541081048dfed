/*
 * Follows a touch hint from the call that starts it until its layer disappears. pieces() reads the
 * circles straight from the hint layer in child order, so for a single hint the disc comes first
 * and the rings follow as they appear. Rings arrive after delays and the pieces remove themselves,
 * so the tests step frames between readings. Overlapping hints share the layer, which goes when
 * its last piece does.
 */
#include <gtest/gtest.h>

#include "tests/support/backdrop.h"
#include "tests/ui/ui_test_support.h"
#include "ui/touch_module.h"

namespace tavimo::testing {
namespace {

class TouchHintTest : public UiTest {
 protected:
  // Gives an empty list when there is no layer. The unchecked cast relies on the layer holding
  // nothing but circles.
  std::vector<eng::CirclePtr> pieces() {
    std::vector<eng::CirclePtr> out;
    if (auto layer = touch_module::hint_layer())
      for (const auto& c : layer->children()) out.push_back(std::static_pointer_cast<eng::Circle>(c));
    return out;
  }
};

TEST_F(TouchHintTest, DefaultsGiveALightMagentaHintOfRadius30AtTheCentre) {
  touch_module::start();
  auto p = pieces();
  ASSERT_EQ(p.size(), 1u);
  const auto& disc = *p[0];
  // The disc has half the hint's radius, 30 / 2, while the rings below use all of it.
  EXPECT_FLOAT_EQ(disc.radius(), 15);
  EXPECT_FLOAT_EQ(disc.x, 160);
  EXPECT_FLOAT_EQ(disc.y, 240);
  EXPECT_FLOAT_EQ(disc.fill.r, 1);
  EXPECT_FLOAT_EQ(disc.fill.g, 130.0f / 255.0f);
  EXPECT_FLOAT_EQ(disc.fill.b, 1);
  EXPECT_FLOAT_EQ(disc.fill.a, 1);
  EXPECT_FLOAT_EQ(disc.x_scale, 0.3f);
  EXPECT_FLOAT_EQ(disc.alpha, 1);

  frame();  // the first ring after a zero-length delay
  p = pieces();
  ASSERT_EQ(p.size(), 2u);
  const auto& ring = *p[1];
  EXPECT_FLOAT_EQ(ring.radius(), 30);
  EXPECT_FLOAT_EQ(ring.fill.a, 0);
  EXPECT_FLOAT_EQ(ring.stroke_width, 5);
  EXPECT_FLOAT_EQ(ring.stroke.g, 130.0f / 255.0f);
  // The second ring comes about 50 ms after the first, which makes three pieces with the disc.
  run_ms(50);
  ASSERT_EQ(pieces().size(), 3u);
}

TEST_F(TouchHintTest, PiecesGrowFadeAndRemoveThemselves) {
  touch_module::start(50, 60, 20, eng::Color{0, 0, 1, 1});
  frame();
  run_ms(60);
  auto p = pieces();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_FLOAT_EQ(p[0]->radius(), 10);
  EXPECT_FLOAT_EQ(p[0]->fill.b, 1);
  EXPECT_FLOAT_EQ(p[0]->fill.r, 0);
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_FLOAT_EQ(p[i]->radius(), 20);
    EXPECT_FLOAT_EQ(p[i]->stroke.b, 1);
    EXPECT_FLOAT_EQ(p[i]->stroke.r, 0);
  }
  std::vector<float> final_scale(3, 0);
  // Watch the pieces until each goes, keeping the last scale seen.
  std::vector<std::weak_ptr<eng::Circle>> weak(p.begin(), p.end());
  // Drops the strong references, so the weak ones can expire once the layer lets go of a piece.
  p.clear();
  std::vector<double> gone_at(3, -1);
  // 700 ms lies beyond the last expected removal at 550 ms.
  while (e->now_ms() < 700) {
    for (size_t i = 0; i < 3; ++i) {
      auto c = weak[i].lock();
      if (c && !c->removed()) {
        final_scale[i] = c->x_scale;
        EXPECT_FLOAT_EQ(c->x, 50);
        EXPECT_FLOAT_EQ(c->y, 60);
      } else if (gone_at[i] < 0) {
        gone_at[i] = e->now_ms();
      }
    }
    frame();
  }
  EXPECT_NEAR(final_scale[0], 1, 0.05);
  EXPECT_NEAR(final_scale[1], 1, 0.07);
  // The second ring stops growing at 0.65, short of the full size the other two pieces reach.
  EXPECT_NEAR(final_scale[2], 0.65, 0.05);
  EXPECT_NEAR(gone_at[0], 550, 20);
  // Both rings live for about 300 ms. The second starts 50 ms later and so goes at about 350 ms.
  EXPECT_NEAR(gone_at[1], 300, 40);
  EXPECT_NEAR(gone_at[2], 350, 40);
  EXPECT_EQ(touch_module::hint_layer(), nullptr);  // the empty layer goes too
  EXPECT_EQ(e->stage->size(), 0u);
  EXPECT_EQ(e->tweens.count(), 0u);
}

TEST_F(TouchHintTest, ThreeHintsOverlapAndEachEnds550msAfterItsCall) {
  std::vector<double> started;
  // The calls come at 0, 200 and 400 ms. The first hint lasts until 550 ms, so all three overlap
  // just after the last call.
  for (int i = 0; i < 3; ++i) {
    if (i > 0) run_ms(200);
    started.push_back(e->now_ms());
    touch_module::start(100.0f * static_cast<float>(i + 1), 100);
  }
  // All three discs show together just after the last call.
  frame();
  int discs = 0;
  // An opaque fill tells discs from rings, whose fill alpha is 0.
  for (const auto& c : pieces()) discs += c->fill.a == 1 ? 1 : 0;
  EXPECT_EQ(discs, 3);
  // run_ms takes a duration, so the current time is subtracted to stop 560 ms after the first
  // call, 10 ms past that hint's end.
  run_ms(started[0] + 560 - e->now_ms());
  for (const auto& c : pieces()) EXPECT_NE(c->x, 100);  // the first hint is gone
  run_ms(started[2] + 560 - e->now_ms());
  EXPECT_TRUE(pieces().empty());
}

struct PlainScene : eng::Scene {};

TEST_F(TouchHintTest, HintStaysAboveASceneShownAfterIt) {
  e->scenes.register_scene("a", [] { return std::make_unique<PlainScene>(); });
  e->scenes.register_scene("b", [] { return std::make_unique<PlainScene>(); });
  e->scenes.go_to("a");
  touch_module::start();
  e->scenes.go_to("b");
  frame();
  auto layer = touch_module::hint_layer();
  ASSERT_TRUE(layer);
  // The last child is drawn on top, so the layer must end up behind nothing even though scene "b"
  // was shown later.
  EXPECT_EQ(e->stage->children().back(), layer);
  run_ms(600);
  EXPECT_EQ(touch_module::hint_layer(), nullptr);
}

TEST_F(TouchHintTest, AHintDoesNotCatchTouches) {
  testing::Backdrop beneath;
  e->stage->insert(beneath.rect);
  touch_module::start();
  frame();
  // Touches the hint's own centre, where a piece that listened would keep the backdrop's count at
  // 0.
  touch(1, eng::TouchPhase::Began, 160, 240);
  EXPECT_EQ(beneath.touches, 1);
}

}  // namespace
}  // namespace tavimo::testing
