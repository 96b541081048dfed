/*
 * Draws small node trees and checks chosen pixels of the result, with the DrawTest cases run once
 * for each renderer kind. A typical case writes its own PNG files, builds a group, draws it
 * through the fixture and compares probes placed clear of the edges. Cases about scale open the
 * fixture again with another window size, then set the resource folder and letterbox before
 * drawing. The rules for choosing a file and cutting a sheet are static functions of the renderer,
 * so their tests need no window.
 */
#include <cmath>
#include <vector>

#include "tests/gfx/render_support.h"

using eng::Renderer;
using render_test::Rgba8;
using render_test::solid;

namespace {

constexpr Rgba8 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kBlack{0, 0, 0, 255},
    kWhite{255, 255, 255, 255};

// 20 x 10: left half red, right half green.
std::string halves_png() {
  const std::string path = render_test::temp_dir() + "/halves.png";
  // The two halves differ so that a mirrored or turned picture can be told from a plain one.
  render_test::write_png(path, 20, 10, [](int x, int) { return x < 10 ? solid(255, 0, 0) : solid(0, 255, 0); });
  return path;
}

class DrawTest : public ::testing::TestWithParam<Renderer::Kind> {
 protected:
  // Each case gets a renderer of its own, so no picture cached by one test can help or spoil
  // another.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(fx.open(GetParam())); }
  render_test::RenderFixture fx;
};

// A pixel of the shot, counted from its top left, and the colour expected there.
struct Probe {
  int x, y;
  Rgba8 want;
};
struct TransformCase {
  const char* name;
  float rotation, x_scale, y_scale;
  std::vector<Probe> probes;
};

// Scaling comes before rotation. Turned 90 clockwise, the red left end at offset (-15, 0) moves to
// (0, -15), so red is on top near y 85; mirrored first, the green end is there instead. At 45
// degrees the offset (8, -8) lies about 11.3 from the centre, straight across the picture's long
// axis, and half its height is only 10, so (108, 92) stays black.
TEST_P(DrawTest, ImageAtPositionAndSizeWithRotationAndMirror) {
  // Drawn 40 x 20 around (100, 100): x 80..120, y 90..110 before rotation.
  const std::vector<TransformCase> cases = {
      {"plain", 0, 1, 1, {{85, 100, kRed}, {115, 100, kGreen}, {100, 115, kBlack}, {125, 100, kBlack}}},
      {"mirrored", 0, -1, 1, {{85, 100, kGreen}, {115, 100, kRed}}},
      {"upside down", 0, 1, -1, {{85, 100, kRed}, {115, 100, kGreen}}},
      {"rotated 90 clockwise", 90, 1, 1, {{95, 85, kRed}, {105, 85, kRed}, {95, 115, kGreen}, {85, 100, kBlack}}},
      {"rotated 90 and mirrored", 90, -1, 1, {{95, 85, kGreen}, {105, 85, kGreen}, {95, 115, kRed}}},
      {"rotated 180", 180, 1, 1, {{85, 95, kGreen}, {115, 105, kRed}}},
      {"rotated 45", 45, 1, 1, {{92, 92, kRed}, {108, 108, kGreen}, {108, 92, kBlack}}},
      {"scaled twice", 0, 2, 2, {{65, 100, kRed}, {135, 100, kGreen}, {95, 117, kRed}}},
  };
  const std::string file = halves_png();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = eng::Group::create();
    auto img = eng::Image::create(file, 40, 20);
    img->x = 100, img->y = 100;
    img->rotation = c.rotation, img->x_scale = c.x_scale, img->y_scale = c.y_scale;
    root->insert(img);
    const auto shot = fx.draw(*root);
    for (const auto& p : c.probes) EXPECT_RGB(shot, p.x, p.y, p.want);
  }
}

// The group's offset adds to the image's own: 50 + 10 = 60 and 60 + 10 = 70 give the top left
// corner. Were the image still placed by its centre, it would cover x 40..80 and y 60..80, and the
// probe at (98, 88) would be black.
TEST_P(DrawTest, ReferencePointAndGroupTransformPlaceTheImage) {
  auto root = eng::Group::create();
  auto group = eng::Group::create();
  group->x = 50, group->y = 60;
  root->insert(group);
  auto img = eng::Image::create(halves_png(), 40, 20);
  img->set_reference_point(eng::RefPoint::TopLeft);
  img->x = 10, img->y = 10;  // content x 60..100, y 70..90
  group->insert(img);
  const auto shot = fx.draw(*root);
  EXPECT_RGB(shot, 62, 72, kRed);
  EXPECT_RGB(shot, 98, 88, kGreen);
  EXPECT_RGB(shot, 58, 80, kBlack);
  EXPECT_RGB(shot, 80, 92, kBlack);
}

TEST_P(DrawTest, AlphaMultipliesDownTheTreeAndHiddenDrawsNothing) {
  auto root = eng::Group::create();
  root->insert(eng::Rect::create(1000, 1000, {1, 1, 1, 1}));  // white everywhere
  auto half = eng::Group::create();
  half->alpha = 0.5f;
  root->insert(half);
  auto a = eng::Rect::create(20, 20, {1, 0, 0, 1});
  a->x = 50, a->y = 50;
  half->insert(a);
  auto b = eng::Rect::create(20, 20, {1, 0, 0, 1});
  b->x = 100, b->y = 50, b->alpha = 0.5f;
  half->insert(b);
  auto hidden = eng::Rect::create(20, 20, {0, 0, 1, 1});
  hidden->x = 150, hidden->y = 50, hidden->visible = false;
  root->insert(hidden);
  const auto shot = fx.draw(*root);
  EXPECT_RGB(shot, 50, 50, {255, 128, 128, 255});
  EXPECT_RGB(shot, 100, 50, {255, 191, 191, 255});
  EXPECT_RGB(shot, 150, 50, kWhite);
}

// A stroke of 4 centred on the edge at 80 covers 78 to 82, so 78 is blue and 76 is still black.
// The rounded corner's arc has its centre at (192, 92): the probe at (181, 81) is more than 14
// away, beyond the radius of 12. The circle's probe at (116, 216) is about 22 from its centre,
// beyond the radius of 20.
TEST_P(DrawTest, RectStrokeCornersAndCircle) {
  auto root = eng::Group::create();
  auto r = eng::Rect::create(40, 40, {1, 0, 0, 1});
  r->x = 100, r->y = 100;  // 80..120
  r->stroke_width = 4;
  r->stroke = {0, 0, 1, 1};
  root->insert(r);
  auto rounded = eng::Rect::create(40, 40, {0, 1, 0, 1});
  rounded->x = 200, rounded->y = 100;
  rounded->corner_radius = 12;
  root->insert(rounded);
  auto c = eng::Circle::create(20, {1, 1, 1, 1});
  c->x = 100, c->y = 200;
  root->insert(c);
  const auto shot = fx.draw(*root);
  EXPECT_RGB(shot, 100, 100, kRed);
  EXPECT_RGB(shot, 100, 80, kBlue);  // the stroke is centred on the edge
  EXPECT_RGB(shot, 78, 100, kBlue);
  EXPECT_RGB(shot, 76, 100, kBlack);
  EXPECT_RGB(shot, 200, 100, kGreen);
  EXPECT_RGB(shot, 181, 81, kBlack);  // cut off by the corner radius
  EXPECT_RGB(shot, 200, 81, kGreen);
  EXPECT_RGB(shot, 100, 200, kWhite);
  EXPECT_RGB(shot, 100, 218, kWhite);
  EXPECT_RGB(shot, 116, 216, kBlack);  // inside the box, outside the circle
}

TEST_P(DrawTest, LetterboxMarginShowsWhatLiesBeyondTheArea) {
  // SetUp has already opened a window of the default size; opening again replaces it and its
  // renderer.
  ASSERT_NO_FATAL_FAILURE(fx.open(GetParam(), 640, 1136));
  eng::Letterbox lb;
  lb.window_width = 640, lb.window_height = 1136;
  fx.r().set_letterbox(lb);
  // The smaller of 640 / 320 and 1136 / 480 is 2, so the whole area fits. The window is then 568
  // units high, 88 more than the area's 480, and half of that, 44, lies above content y 0.
  ASSERT_FLOAT_EQ(lb.scale(), 2);
  ASSERT_FLOAT_EQ(lb.screen_origin_y(), -44);
  auto root = eng::Group::create();
  auto above = eng::Rect::create(20, 20, {1, 0, 0, 1});
  above->x = 160, above->y = -30;  // in the top margin
  root->insert(above);
  auto mid = eng::Rect::create(20, 20, {0, 1, 0, 1});
  mid->x = 160, mid->y = 240;
  root->insert(mid);
  const auto shot = fx.draw(*root);
  ASSERT_EQ(shot.w(), 640);
  ASSERT_EQ(shot.h(), 1136);
  EXPECT_RGB(shot, 320, 28, kRed);     // ((-30) + 44) * 2
  EXPECT_RGB(shot, 295, 28, kBlack);   // half the size is 20 px
  EXPECT_RGB(shot, 335, 568, kGreen);  // (240 + 44) * 2
  EXPECT_RGB(shot, 345, 568, kBlack);
}

// The "-hd" file is taken from a scale of 1.75 on, with the bound itself included. With only one
// of the two files on disk, that one serves whatever the scale. With neither, the plain path comes
// back, so the caller still has a name to report.
TEST(ImageRule, HdFileChosenFromScaleFactor) {
  const std::string dir = render_test::temp_dir() + "/hdrule";
  render_test::write_png(dir + "/images/plate.png", 4, 4, [](int, int) { return solid(255, 0, 0); });
  render_test::write_png(dir + "/images/plate-hd.png", 8, 8, [](int, int) { return solid(0, 0, 255); });
  render_test::write_png(dir + "/images/only.png", 4, 4, [](int, int) { return solid(255, 0, 0); });
  render_test::write_png(dir + "/images/hd_only-hd.png", 8, 8, [](int, int) { return solid(0, 0, 255); });
  struct Case {
    std::string file;
    double scale;
    // Empty means the path is refused, which differs from a file that is merely missing.
    std::string want;
  };
  const std::vector<Case> cases = {
      {"images/plate.png", 1.75, dir + "/images/plate-hd.png"},
      {"images/plate.png", 1.7499, dir + "/images/plate.png"},
      {"images/plate.png", 1.0, dir + "/images/plate.png"},
      {"images/plate.png", 2.0, dir + "/images/plate-hd.png"},
      {"images/only.png", 2.0, dir + "/images/only.png"},
      // A page that fetched the "-hd" set alone: that file serves every scale.
      {"images/hd_only.png", 1.0, dir + "/images/hd_only-hd.png"},
      {"images/hd_only.png", 2.0, dir + "/images/hd_only-hd.png"},
      {"images/missing.png", 1.0, dir + "/images/missing.png"},
      {dir + "/images/plate.png", 2.0, dir + "/images/plate-hd.png"},  // absolute: still the rule
      {dir + "/images/plate.png", 1.0, dir + "/images/plate.png"},
      {"../hdrule/images/plate.png", 1.0, ""},  // never leaves the resource folder
  };
  for (const auto& c : cases)
    EXPECT_EQ(Renderer::resolve_image(dir, c.file, c.scale), c.want) << c.file << " at " << c.scale;
}

TEST_P(DrawTest, HdPictureDrawnAtScaleFactor175AndPlainBelow) {
  const std::string dir = render_test::temp_dir() + "/hddraw";
  render_test::write_png(dir + "/p.png", 4, 4, [](int, int) { return solid(255, 0, 0); });
  render_test::write_png(dir + "/p-hd.png", 8, 8, [](int, int) { return solid(0, 0, 255); });
  struct Case {
    int w, h;
    Rgba8 want;
  };
  // The sizes sit on both sides of the bound: 560 / 320 is exactly 1.75, while 558 / 320 is
  // 1.74375. Both keep the area's 2 to 3 shape, so width and height give the same scale.
  for (const Case& c : {Case{560, 840, kBlue}, Case{558, 837, kRed}, Case{320, 480, kRed}}) {
    ASSERT_NO_FATAL_FAILURE(fx.open(GetParam(), c.w, c.h));
    // Opening points the new renderer at the common temporary folder, so the test's own folder has
    // to be set after each opening.
    fx.r().set_resource_dir(dir);
    eng::Letterbox lb;
    lb.window_width = c.w, lb.window_height = c.h;
    fx.r().set_letterbox(lb);
    auto root = eng::Group::create();
    auto img = eng::Image::create("p.png", 40, 40);
    img->x = 160, img->y = 240;
    root->insert(img);
    const auto shot = fx.draw(*root);
    EXPECT_RGB(shot, c.w / 2, c.h / 2, c.want) << c.w << "x" << c.h;
  }
}

// Frames are given in the plain sheet's units whichever file is loaded. The second frame is x
// 10..20 there and must become 20..40 in the sheet of twice the size; used unchanged, it would cut
// out red instead of green.
TEST_P(DrawTest, SourceRectangleCutsAFrameAlsoFromAnHdSheet) {
  // Sheet of two 10 x 10 frames: red then green; the -hd sheet is the same at twice the size.
  const std::string dir = render_test::temp_dir() + "/sheet";
  render_test::write_png(dir + "/s.png", 20, 10,
                         [](int x, int) { return x < 10 ? solid(255, 0, 0) : solid(0, 255, 0); });
  render_test::write_png(dir + "/s-hd.png", 40, 20,
                         [](int x, int) { return x < 20 ? solid(255, 0, 0) : solid(0, 255, 0); });
  const auto frames = Renderer::grid_frames(20, 10, 2, 1);
  ASSERT_EQ(frames.size(), 2u);
  for (int w : {320, 640}) {
    ASSERT_NO_FATAL_FAILURE(fx.open(GetParam(), w, w * 3 / 2));
    fx.r().set_resource_dir(dir);
    eng::Letterbox lb;
    lb.window_width = w, lb.window_height = w * 3 / 2;
    fx.r().set_letterbox(lb);
    auto root = eng::Group::create();
    auto second = eng::Image::create("s.png", 30, 30);
    second->source = frames[1];
    second->x = 100, second->y = 100;
    root->insert(second);
    auto first = eng::Image::create("s.png", 30, 30);
    first->source = frames[0];
    first->x = 200, first->y = 100;
    root->insert(first);
    const auto shot = fx.draw(*root);
    // Pixels for one content unit: 1 in the window 320 wide, 2 in the one 640 wide.
    const int k = w / 320;
    // The pictures reach 15 units either side of their centres, so 12 checks close to the edges,
    // where a wrongly cut frame would let its neighbour in.
    for (int d : {-12, 0, 12}) {
      EXPECT_RGB(shot, (100 + d) * k, 100 * k, kGreen) << w;
      EXPECT_RGB(shot, (200 + d) * k, 100 * k, kRed) << w;
    }
  }
}

// At scale 1 the plain file would be chosen, but only the larger one exists. The source rectangle
// still counts in plain units, so the file's own width of 40 must not be taken for the sheet's 20.
TEST_P(DrawTest, AnHdSheetWithoutItsPlainFileServesThePlainScaleWithTheSameFrames) {
  const std::string dir = render_test::temp_dir() + "/sheet_hd_only";
  render_test::write_png(dir + "/s-hd.png", 40, 20,
                         [](int x, int) { return x < 20 ? solid(255, 0, 0) : solid(0, 255, 0); });
  ASSERT_NO_FATAL_FAILURE(fx.open(GetParam(), 320, 480));
  fx.r().set_resource_dir(dir);
  auto root = eng::Group::create();
  auto second = eng::Image::create("s.png", 30, 30);
  second->source = Renderer::grid_frames(20, 10, 2, 1)[1];
  second->x = 100, second->y = 100;
  root->insert(second);
  const auto shot = fx.draw(*root);
  for (int d : {-12, 0, 12}) EXPECT_RGB(shot, 100 + d, 100, kGreen);
}

// The placeholder is a chequerboard: cells (0, 0) and (1, 1) are magenta and cell (1, 0) is white.
// The tree is drawn twice while the log is captured, so a renderer that forgot the failed load
// would report it a second time.
TEST_P(DrawTest, MissingImageDrawsPlaceholderAndLogsOnce) {
  auto root = eng::Group::create();
  auto img = eng::Image::create("no/such/picture.png", 40, 40);
  img->x = 100, img->y = 100;  // 80..120: 4 x 4 cells of 10
  root->insert(img);
  testing::internal::CaptureStderr();
  fx.draw(*root);
  const auto shot = fx.draw(*root);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_RGB(shot, 85, 85, {255, 0, 255, 255});
  EXPECT_RGB(shot, 95, 85, kWhite);
  EXPECT_RGB(shot, 95, 95, {255, 0, 255, 255});
  EXPECT_RGB(shot, 125, 85, kBlack);
  // Counts mentions of the path, not line ends, so other messages on stderr do not matter.
  size_t lines = 0;
  for (size_t at = log.find("no/such/picture.png"); at != std::string::npos;
       at = log.find("no/such/picture.png", at + 1))
    ++lines;
  EXPECT_EQ(lines, 1u) << log;
}

// Turned, half clear pictures at fractional places make rounding matter, and the comparison allows
// no tolerance. The last picture lies near (305, 463) with alpha 0.985, so the whole row stays in
// the area and below full opacity.
TEST_P(DrawTest, SameTreeGivesTheSamePixels) {
  auto root = eng::Group::create();
  const std::string file = halves_png();
  for (int i = 0; i < 40; ++i) {
    auto img = eng::Image::create(file, 30, 16);
    img->x = 20.0f + 7.3f * static_cast<float>(i), img->y = 30.0f + 11.1f * static_cast<float>(i);
    img->rotation = 17.0f * static_cast<float>(i), img->alpha = 0.4f + 0.015f * static_cast<float>(i);
    root->insert(img);
    auto c = eng::Circle::create(6, {0.2f, 0.5f, 0.9f, 0.7f});
    c->x = img->y * 0.6f, c->y = img->x * 1.4f, c->stroke_width = 1.5f;
    root->insert(c);
  }
  const auto a = fx.draw(*root);
  const auto b = fx.draw(*root);
  int differing = 0, lit = 0;
  for (int y = 0; y < a.h(); ++y)
    for (int x = 0; x < a.w(); ++x) {
      differing += a.at(x, y) != b.at(x, y);
      // Two black shots would also be equal; counting lit pixels shows that something was drawn.
      lit += a.at(x, y)[0] + a.at(x, y)[1] + a.at(x, y)[2] > 0;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(lit, 5000);
}

// The index runs along a row first, so with three columns frame 3 starts the second row. A grid
// without columns gives no frames instead of a division by zero.
TEST(GridFrames, EqualFramesRowByRowFromTopLeft) {
  const auto f = Renderer::grid_frames(300, 200, 3, 2);
  ASSERT_EQ(f.size(), 6u);
  const float want[6][4] = {{0, 0, 100, 100},   {100, 0, 200, 100},   {200, 0, 300, 100},
                            {0, 100, 100, 200}, {100, 100, 200, 200}, {200, 100, 300, 200}};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_FLOAT_EQ(f[i].x_min, want[i][0]);
    EXPECT_FLOAT_EQ(f[i].y_min, want[i][1]);
    EXPECT_FLOAT_EQ(f[i].x_max, want[i][2]);
    EXPECT_FLOAT_EQ(f[i].y_max, want[i][3]);
  }
  EXPECT_TRUE(Renderer::grid_frames(10, 10, 0, 2).empty());
}

// Pictures are kept by file, and a change on disk is not noticed by itself. Code that rewrites a
// picture has to call forget_image with its path before the next drawing shows the new one.
TEST_P(DrawTest, AForgottenPictureIsReadAgainFromItsFile) {
  const std::string file = render_test::temp_dir() + "/rewritten.png";
  render_test::write_png(file, 8, 8, [](int, int) { return render_test::solid(255, 0, 0); });
  auto root = eng::Group::create();
  auto img = eng::Image::create(file, 40, 40);
  img->x = 100, img->y = 100;
  root->insert(img);
  EXPECT_RGB(fx.draw(*root), 100, 100, (Rgba8{255, 0, 0, 255}));
  render_test::write_png(file, 8, 8, [](int, int) { return render_test::solid(0, 0, 255); });
  EXPECT_RGB(fx.draw(*root), 100, 100, (Rgba8{255, 0, 0, 255})) << "cached until forgotten";
  fx.r().forget_image(file);
  EXPECT_RGB(fx.draw(*root), 100, 100, (Rgba8{0, 0, 255, 255}));
}

INSTANTIATE_TEST_SUITE_P(Renderers, DrawTest, ::testing::Values(Renderer::Kind::Accelerated, Renderer::Kind::Software),
                         render_test::kind_param_name);

}  // namespace
