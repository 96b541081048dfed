// The pictures the renderer holds are bounded: after a drawing, those it did not use go, least
// recently used first, until the rest fit the budget; a picture shown again is read anew. The
// software renderer keeps a CPU copy only of pictures composed into a canvas.
#include <string>
#include <vector>

#include "tests/gfx/render_support.h"

using eng::Renderer;
using render_test::Rgba8;
using render_test::solid;

namespace {

// Four bytes a pixel, 10000 in all; the budgets below are reckoned in this unit.
constexpr size_t kPictureBytes = 50 * 50 * 4;

// Writes a picture of one colour, so a single probe is enough to tell which file was drawn.
std::string picture(const char* name, Rgba8 colour) {
  const std::string path = render_test::temp_dir() + "/" + name + ".png";
  render_test::write_png(path, 50, 50, [colour](int, int) { return colour; });
  return path;
}

// Centres lie at x 40, 100, 160 and so on, all at y 100. Pictures 50 wide and 60 apart leave a gap
// of 10, so a probe at a centre sees one picture only.
eng::GroupPtr tree(const std::vector<std::string>& files) {
  auto root = eng::Group::create();
  float x = 40;
  for (const auto& f : files) {
    auto img = eng::Image::create(f, 50, 50);
    img->x = x, img->y = 100;
    root->insert(img);
    x += 60;
  }
  return root;
}

class ImageBudgetTest : public ::testing::TestWithParam<Renderer::Kind> {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(fx.open(GetParam())); }
  render_test::RenderFixture fx;
};

// The budget is 20000 bytes. Red and green fill it, and blue brings the total to 30000, so red
// goes. Drawing red again passes the budget once more, and now green is the one used longest ago,
// which keeps the count at 2.
TEST_P(ImageBudgetTest, PicturesADrawingDidNotUseGoOldestFirstOnceOverTheBudget) {
  const std::string red = picture("red", solid(255, 0, 0)), green = picture("green", solid(0, 255, 0)),
                    blue = picture("blue", solid(0, 0, 255));
  fx.r().set_image_budget(2 * kPictureBytes);
  auto first = tree({red}), second = tree({green}), third = tree({blue});
  fx.draw(*first);
  fx.draw(*second);
  EXPECT_EQ(fx.r().images_held(), 2u) << "within the budget everything stays";
  const render_test::Shot shot = fx.draw(*third);
  EXPECT_EQ(fx.r().images_held(), 2u) << "red, used longest ago, went";
  EXPECT_LE(fx.r().image_bytes_held(), 2 * kPictureBytes);
  EXPECT_TRUE(render_test::near_rgb(shot.at(40, 100), solid(0, 0, 255)));
  // Shown again, it is read from its file and looks as it did.
  EXPECT_TRUE(render_test::near_rgb(fx.draw(*first).at(40, 100), solid(255, 0, 0)));
  EXPECT_EQ(fx.r().images_held(), 2u);
}

// Even one picture is far over a budget of 1 byte, yet both stay while the drawing uses them. The
// empty tree then uses neither, so both go.
TEST_P(ImageBudgetTest, ADrawingKeepsEveryPictureItUsesWhateverTheBudget) {
  fx.r().set_image_budget(1);
  auto both = tree({picture("a", solid(255, 0, 0)), picture("b", solid(0, 255, 0))});
  const render_test::Shot shot = fx.draw(*both);
  EXPECT_EQ(fx.r().images_held(), 2u);
  EXPECT_TRUE(render_test::near_rgb(shot.at(40, 100), solid(255, 0, 0)));
  EXPECT_TRUE(render_test::near_rgb(shot.at(100, 100), solid(0, 255, 0)));
  auto none = eng::Group::create();
  fx.draw(*none);
  EXPECT_EQ(fx.r().images_held(), 0u);
}

TEST_P(ImageBudgetTest, OnlyPicturesComposedIntoACanvasKeepACpuCopy) {
  const std::string file = picture("dish", solid(255, 0, 0));
  auto root = tree({file});
  fx.draw(*root);
  EXPECT_EQ(fx.r().image_bytes_held(), kPictureBytes) << "drawn on the screen only: no copy";
  auto canvas = eng::Canvas::create(100, 100);
  canvas->x = 200, canvas->y = 300;
  canvas->inner().insert(eng::Image::create(file, 50, 50));
  root->insert(canvas);
  const render_test::Shot shot = fx.draw(*root);
  EXPECT_TRUE(render_test::near_rgb(shot.at(200, 300), solid(255, 0, 0)));
  // A renderer without the custom blend composes canvases in memory and needs the pixels there as
  // well. The same picture then counts twice, 20000 bytes, against 10000 where the texture is
  // enough.
  const bool composes_on_cpu = !fx.r().supports_custom_blend();
  EXPECT_EQ(fx.r().image_bytes_held(), composes_on_cpu ? 2 * kPictureBytes : kPictureBytes);
}

// No budget is set here, so the renderer's default applies. A backdrop takes 1068 * 712 * 4 =
// 3041664 bytes, and two of them must not fit together. The button belongs to the first tree only,
// so it is unused in the second drawing and goes as well.
TEST_P(ImageBudgetTest, ByDefaultTheBackdropOfASceneGoneDoesNotStayBesideTheNextOnes) {
  const auto backdrop = [](const char* name) {
    const std::string path = render_test::temp_dir() + "/" + name + ".png";
    render_test::write_png(path, 1068, 712, [](int, int) { return solid(200, 150, 100); });
    return path;
  };
  const std::string small = picture("button", solid(0, 255, 0));
  auto first = tree({small}), second = eng::Group::create();
  first->insert(eng::Image::create(backdrop("kitchen"), 1068, 712));
  second->insert(eng::Image::create(backdrop("stove"), 1068, 712));
  fx.draw(*first);
  fx.draw(*second);
  EXPECT_EQ(fx.r().images_held(), 1u) << "the kitchen's pictures went, oldest first";
  EXPECT_EQ(fx.r().image_bytes_held(), 1068u * 712u * 4u);
}

INSTANTIATE_TEST_SUITE_P(Renderers, ImageBudgetTest,
                         ::testing::Values(Renderer::Kind::Accelerated, Renderer::Kind::Software),
                         render_test::kind_param_name);

}  // namespace
