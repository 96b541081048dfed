/*
 * Checks how text is measured and what reaches the pixels when a tree is drawn or saved as a
 * picture. The measuring test needs only the font measurer, installed before a text is created.
 * The other tests run once per renderer kind, on a window that the fixture opens in SetUp. They
 * build a small node tree, draw it, then compare colours read from the window or from the saved
 * file loaded again.
 */
#include <filesystem>

#include "engine/gfx/fonts.h"
#include "tests/gfx/render_support.h"

using eng::Renderer;
using render_test::Rgba8;

namespace {

constexpr Rgba8 kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kBlack{0, 0, 0, 255};

TEST(TextMeasure, GrowsWithTextAndWrapsAtTheWrapWidth) {
  eng::install_text_measurer(TAVIMO_FONT_DIR);
  auto short_text = eng::Text::create("Pop", 20);
  auto long_text = eng::Text::create("Pop pop pop pop", 20);
  EXPECT_GT(short_text->width, 20);
  EXPECT_GT(short_text->height, 15);
  EXPECT_LT(short_text->height, 40);
  EXPECT_GT(long_text->width, short_text->width * 3);
  EXPECT_FLOAT_EQ(long_text->height, short_text->height);
  auto bold = eng::Text::create("Pop pop pop pop", 20, {}, 0, true);
  EXPECT_GT(bold->width, long_text->width);

  // The fourth argument limits the line width; the 0 given for the bold text sets no limit.
  // Doubled height shows that the words went onto a second line instead of being cut off.
  auto wrapped = eng::Text::create("Pop pop pop pop", 20, {}, 100);
  EXPECT_LE(wrapped->width, 100);
  EXPECT_GT(wrapped->width, 30);
  EXPECT_GE(wrapped->height, short_text->height * 2);
  auto lines = eng::Text::create("Pop\npop", 20);
  EXPECT_GE(lines->height, short_text->height * 2);

  // Copied first because set_text measures the same node again, at once and without a draw.
  const float before = short_text->width;
  short_text->set_text("Popcorn");
  EXPECT_GT(short_text->width, before);
}

class TextCaptureTest : public ::testing::TestWithParam<Renderer::Kind> {
 protected:
  void SetUp() override {
    eng::install_text_measurer(TAVIMO_FONT_DIR);
    // A fatal failure inside open only leaves open itself; the wrapper makes it end SetUp too, so
    // no test body runs without a renderer.
    ASSERT_NO_FATAL_FAILURE(fx.open(GetParam()));
  }
  render_test::RenderFixture fx;
};

// Counts pixels of a colour (within 60 per channel) in a content rectangle at scale k.
int count(const render_test::Shot& shot, int x0, int y0, int x1, int y1, Rgba8 want) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const Rgba8 p = shot.at(x, y);
      // The limit is strict: for red, (196, 0, 0) counts and (195, 0, 0) does not, which drops the
      // faint edges of glyphs. Alpha is ignored.
      if (std::abs(p[0] - want[0]) < 60 && std::abs(p[1] - want[1]) < 60 && std::abs(p[2] - want[2]) < 60) ++n;
    }
  return n;
}

TEST_P(TextCaptureTest, TextDrawsInItsColourInsideItsBox) {
  auto root = eng::Group::create();
  auto t = eng::Text::create("HHHH", 30, {1, 0, 0, 1});
  t->x = 160, t->y = 100;
  root->insert(t);
  const auto shot = fx.draw(*root);
  const auto b = t->content_bounds();
  const int inside = count(shot, static_cast<int>(b.x_min), static_cast<int>(b.y_min), static_cast<int>(b.x_max),
                           static_cast<int>(b.y_max), kRed);
  EXPECT_GT(inside, 100);
  EXPECT_EQ(count(shot, 0, 0, 320, 480, kRed), inside);  // nothing outside the box
}

TEST_P(TextCaptureTest, ScreenshotDrawsTheTreeAsItIsNow) {
  auto root = eng::Group::create();
  auto a = eng::Rect::create(40, 40, {1, 0, 0, 1});
  a->x = 50, a->y = 50;
  root->insert(a);
  auto button = eng::Rect::create(40, 40, {0, 0, 1, 1});
  button->x = 150, button->y = 50;
  root->insert(button);
  fx.r().draw(*root);
  button->visible = false;  // hidden just for the capture, without a frame in between
  const std::string path = render_test::temp_dir() + "/shot.png";
  // No draw comes after the button is hidden, so a copy of the last frame would still show blue at
  // (150, 50).
  ASSERT_TRUE(fx.r().save_screenshot_png(path));
  render_test::Shot shot(eng::SurfacePtr(IMG_Load(path.c_str())));
  ASSERT_TRUE(shot.ok());
  EXPECT_EQ(shot.w(), 320);
  EXPECT_EQ(shot.h(), 480);
  EXPECT_RGB(shot, 50, 50, kRed);
  EXPECT_RGB(shot, 150, 50, kBlack);
  EXPECT_EQ(shot.at(10, 10)[3], 255);
}

TEST_P(TextCaptureTest, GroupJpegHoldsOnlyTheGroupAtScreenDensity) {
  ASSERT_NO_FATAL_FAILURE(fx.open(GetParam(), 640, 960));
  eng::Letterbox lb;
  lb.window_width = 640, lb.window_height = 960;
  fx.r().set_letterbox(lb);
  auto root = eng::Group::create();
  auto main_group = eng::Group::create();
  main_group->x = 20;
  root->insert(main_group);
  auto dish = eng::Rect::create(40, 40, {1, 0, 0, 1});
  dish->x = 100, dish->y = 100;  // at content x 120
  main_group->insert(dish);
  auto other = eng::Rect::create(40, 40, {0, 0, 1, 1});
  other->x = 200, other->y = 100;
  root->insert(other);
  fx.r().draw(*root);
  const std::string path = render_test::temp_dir() + "/group.jpg";
  ASSERT_TRUE(fx.r().save_group_jpeg(*main_group, path));
  render_test::Shot shot(eng::SurfacePtr(IMG_Load(path.c_str())));
  ASSERT_TRUE(shot.ok());
  EXPECT_EQ(shot.w(), 640);
  EXPECT_EQ(shot.h(), 960);
  // The group's offset counts and the scale is 2: the centre is (20 + 100) x 2 = 240. Without the
  // offset the dish would span 160..240 and x = 180 would be red. The wide tolerance allows for
  // JPEG loss.
  EXPECT_TRUE(render_test::near_rgb(shot.at(240, 200), kRed, 12));
  EXPECT_TRUE(render_test::near_rgb(shot.at(400, 200), kBlack, 12));
  EXPECT_TRUE(render_test::near_rgb(shot.at(180, 200), kBlack, 12));  // the dish spans 200..280
  EXPECT_EQ(Renderer::image_size(path), (std::pair<int, int>{640, 960}));
  // The screen itself is untouched by the capture.
  const render_test::Shot screen(fx.r().read_pixels());
  EXPECT_RGB(screen, 400, 200, kBlue);
}

INSTANTIATE_TEST_SUITE_P(Renderers, TextCaptureTest,
                         ::testing::Values(Renderer::Kind::Accelerated, Renderer::Kind::Software),
                         render_test::kind_param_name);

}  // namespace
