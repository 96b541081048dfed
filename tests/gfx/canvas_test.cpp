#include <cstdlib>

#include "tests/gfx/render_support.h"

using eng::Renderer;
using render_test::Rgba8;
using render_test::solid;

namespace {

constexpr Rgba8 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

// An opaque 20 x 20 mark and one of half opacity.
std::string mark_png(int alpha) {
  const std::string path = render_test::temp_dir() + "/mark" + std::to_string(alpha) + ".png";
  render_test::write_png(path, 20, 20, [alpha](int, int) { return solid(255, 255, 255, alpha); });
  return path;
}

eng::ImagePtr bite(const std::string& file, float x, float y) {
  auto b = eng::Image::create(file, 20, 20);
  b->x = x, b->y = y;
  b->blend = eng::Blend::Erase;
  b->tag = "bite";
  return b;
}

// Blue table; a 100 x 100 canvas at (160, 240) holding a red dish.
struct Scene {
  eng::GroupPtr root = eng::Group::create();
  eng::CanvasPtr canvas = eng::Canvas::create(100, 100);
  eng::RectPtr dish = eng::Rect::create(100, 100, {1, 0, 0, 1});
  Scene() {
    root->insert(eng::Rect::create(1000, 1000, {0, 0, 1, 1}));
    canvas->x = 160, canvas->y = 240;
    canvas->inner().insert(dish);
    root->insert(canvas);
  }
};

class CanvasTest : public ::testing::TestWithParam<Renderer::Kind> {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(fx.open(GetParam())); }
  render_test::RenderFixture fx;
};

TEST_P(CanvasTest, EraseMarkMakesTheCanvasTransparent) {
  EXPECT_EQ(fx.r().supports_custom_blend(), GetParam() == Renderer::Kind::Accelerated);
  Scene s;
  s.canvas->inner().insert(bite(mark_png(255), -20, -20));  // content (140, 220) +- 10
  s.canvas->inner().insert(bite(mark_png(128), 20, 20));
  s.canvas->redraw();
  const auto shot = fx.draw(*s.root);
  EXPECT_RGB(shot, 140, 220, kBlue);               // the table shows through the hole
  EXPECT_RGB(shot, 180, 260, {127, 0, 128, 255});  // half the dish's alpha is gone
  EXPECT_RGB(shot, 160, 240, kRed);
  EXPECT_RGB(shot, 120, 260, kRed);
  EXPECT_RGB(shot, 100, 240, kBlue);  // outside the canvas
  EXPECT_FALSE(s.canvas->wants_full());
  EXPECT_EQ(s.canvas->drawn_children, 3u);
}

TEST_P(CanvasTest, RedrawAddedDrawsOnlyTheNewChildren) {
  Scene s;
  fx.draw(*s.root);
  s.dish->fill = {0, 1, 0, 1};  // not drawn until a full redraw
  s.canvas->inner().insert(bite(mark_png(255), 0, 0));
  s.canvas->redraw_added();
  auto shot = fx.draw(*s.root);
  EXPECT_RGB(shot, 160, 240, kBlue);
  EXPECT_RGB(shot, 130, 270, kRed);
  EXPECT_FALSE(s.canvas->wants_added());

  // Without a request the canvas keeps what it drew.
  s.canvas->inner().insert(bite(mark_png(255), -30, 30));
  shot = fx.draw(*s.root);
  EXPECT_RGB(shot, 130, 270, kRed);

  s.canvas->redraw();
  shot = fx.draw(*s.root);
  EXPECT_RGB(shot, 130, 270, kBlue);
  EXPECT_RGB(shot, 160, 240, kBlue);
  EXPECT_RGB(shot, 190, 210, kGreen);
}

TEST_P(CanvasTest, CanvasAlphaAndMovingTheCanvasNeedNoRedraw) {
  Scene s;
  s.canvas->inner().insert(bite(mark_png(255), 0, 0));
  fx.draw(*s.root);
  s.canvas->x = 100, s.canvas->alpha = 0.5f;
  const auto shot = fx.draw(*s.root);
  EXPECT_RGB(shot, 100, 240, kBlue);
  EXPECT_RGB(shot, 70, 240, {128, 0, 127, 255});
  EXPECT_RGB(shot, 160, 240, kBlue);
}

TEST_P(CanvasTest, RemovedCanvasFreesItsTexture) {
  Scene s;
  fx.draw(*s.root);
  s.canvas->remove_self();
  const auto shot = fx.draw(*s.root);
  EXPECT_RGB(shot, 160, 240, kBlue);
  // A canvas made again draws afresh.
  Scene t;
  t.canvas->inner().insert(bite(mark_png(255), 0, 0));
  const auto again = fx.draw(*t.root);
  EXPECT_RGB(again, 160, 240, kBlue);
  EXPECT_RGB(again, 130, 240, kRed);
}

// Eating again and again: each canvas takes the surface the last one left, and nothing piles up.
TEST_P(CanvasTest, AGoneCanvasLeavesOneSpareSurfaceThatTheNextTakesCleared) {
  for (int visit = 0; visit < 50; ++visit) {
    SCOPED_TRACE(visit);
    Scene s;
    if (visit % 2 == 1) s.dish->fill = {0, 1, 0, 1};
    if (visit % 2 == 1) s.dish->width = s.dish->height = 40;  // the last dish must not show round it
    const auto shot = fx.draw(*s.root);
    EXPECT_EQ(fx.r().canvas_surfaces_in_use(), 1u);
    EXPECT_FALSE(fx.r().has_spare_canvas_surface());
    EXPECT_RGB(shot, 160, 240, visit % 2 == 1 ? kGreen : kRed);
    EXPECT_RGB(shot, 125, 240, visit % 2 == 1 ? kBlue : kRed);
    s.canvas->remove_self();
    EXPECT_EQ(fx.r().canvas_surfaces_in_use(), 0u);
    EXPECT_TRUE(fx.r().has_spare_canvas_surface());
  }
  // A canvas of another size makes its own; the spare is still the one.
  auto root = eng::Group::create();
  auto big = eng::Canvas::create(200, 100);
  root->insert(big);
  fx.draw(*root);
  EXPECT_EQ(fx.r().canvas_surfaces_in_use(), 1u);
  EXPECT_TRUE(fx.r().has_spare_canvas_surface());
  fx.r().forget_images();
  EXPECT_FALSE(fx.r().has_spare_canvas_surface()) << "a new run starts with none";
}

// A removed subtree that someone still holds can be drawn; its canvas and text are released
// when that drawing ends, as their removal has already been told and nothing else would.
TEST_P(CanvasTest, SurfacesMadeForAGoneNodeLastOnlyForThatDrawing) {
  Scene s;
  auto label = eng::Text::create("Pop", 20);
  label->x = 160, label->y = 100;
  s.root->insert(label);
  s.root->remove_self();  // s.root has no parent: this marks the whole tree removed
  ASSERT_TRUE(s.canvas->removed());
  for (int frame = 0; frame < 3; ++frame) {
    const auto shot = fx.draw(*s.root);
    EXPECT_RGB(shot, 160, 240, kRed) << "still drawn as it is";
    EXPECT_EQ(fx.r().canvas_surfaces_in_use(), 0u);
    EXPECT_EQ(fx.r().text_textures(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Renderers, CanvasTest,
                         ::testing::Values(Renderer::Kind::Accelerated, Renderer::Kind::Software),
                         render_test::kind_param_name);

// Both paths give the same picture: every pixel of a busy canvas within rounding.
TEST(CanvasPaths, GpuAndCpuCompositionAgree) {
  const std::string sheet = render_test::temp_dir() + "/gradient.png";
  render_test::write_png(sheet, 32, 32, [](int x, int y) { return solid(x * 8, y * 8, 128, 255 - x * 4); });
  auto build = [&] {
    Scene s;
    auto img = eng::Image::create(sheet, 64, 64);
    img->x = -10, img->y = 5, img->alpha = 0.8f;
    s.canvas->inner().insert(img);
    auto c = eng::Circle::create(15, {0, 1, 0, 0.6f});
    c->x = 20, c->y = -25;
    s.canvas->inner().insert(c);
    for (int i = 0; i < 4; ++i) s.canvas->inner().insert(bite(mark_png(i % 2 ? 128 : 255), -30.0f + 20 * i, 10.0f * i));
    return s;
  };
  std::vector<render_test::Shot> shots;
  for (auto kind : {Renderer::Kind::Accelerated, Renderer::Kind::Software}) {
    render_test::RenderFixture fx;
    ASSERT_NO_FATAL_FAILURE(fx.open(kind));
    Scene s = build();
    shots.push_back(fx.draw(*s.root));
  }
  int worst = 0, off = 0;
  for (int y = 192; y < 288; ++y)
    for (int x = 112; x < 208; ++x) {
      const Rgba8 a = shots[0].at(x, y), b = shots[1].at(x, y);
      int d = 0;
      for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(a[k] - b[k]));
      worst = std::max(worst, d);
      off += d > 3;
    }
  // Shape edges may fall on either side of a pixel centre; the inside must match.
  EXPECT_LE(off, 48) << "worst difference " << worst;
}

}  // namespace
