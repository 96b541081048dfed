// What the player sees of a bite, drawn by the accelerated renderer. (Apart from the eating
// step's own tests: the GL driver keeps allocations the leak checker cannot place.)
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "engine/gfx/renderer.h"
#include "tests/decorating/dish_fixture.h"

namespace tavimo::dish_test {
namespace {

using Rgba = std::array<int, 4>;

class Screen {
 public:
  Screen() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    IMG_Init(IMG_INIT_PNG);
    window_ = SDL_CreateWindow("eating", 0, 0, 320, 480, SDL_WINDOW_HIDDEN);
    if (!window_) return;
    renderer_ = eng::Renderer::create(window_, eng::Renderer::Kind::Accelerated);
    if (!renderer_) return;
    renderer_->set_resource_dir(TAVIMO_RESOURCE_DIR);
    eng::Letterbox lb;
    renderer_->set_letterbox(lb);
  }
  ~Screen() {
    renderer_.reset();
    if (window_) SDL_DestroyWindow(window_);
  }
  bool ok() const { return renderer_ != nullptr; }
  Rgba pixel(eng::Node& root, int x, int y) {
    renderer_->draw(root);
    const eng::SurfacePtr s = renderer_->read_pixels();
    const eng::SurfacePtr c(SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_RGBA32, 0));
    const auto* p = static_cast<const uint8_t*>(c->pixels) + y * c->pitch + x * 4;
    return Rgba{p[0], p[1], p[2], p[3]};
  }

 private:
  SDL_Window* window_ = nullptr;
  std::unique_ptr<eng::Renderer> renderer_;
};

int difference(const Rgba& a, const Rgba& b) {
  int m = 0;
  for (int k = 0; k < 3; ++k) m = std::max(m, std::abs(a[k] - b[k]));
  return m;
}

TEST(EatingOnScreen, ABiteCutsAHoleThroughWhichThePlateShows) {
  Screen screen;
  if (!screen.ok()) GTEST_SKIP() << "no accelerated offscreen renderer";
  CatalogueOverride catalogue(catalogue_with_fixed_rows());
  Dish d;
  d.decorate();
  select_item(d.g(), row_named("fixed-1"));
  d.begin_eating();
  d.wait(1800);
  GameState& g = d.g();
  const int bx = 160, by = 300;
  const Rgba food = screen.pixel(*d.engine->stage, bx, by);
  g.snapshot->visible = false;
  const Rgba plate = screen.pixel(*d.engine->stage, bx, by);
  g.snapshot->visible = true;
  ASSERT_GT(difference(food, plate), 12) << "the food must look unlike the plate here";
  const Rgba beside = screen.pixel(*d.engine->stage, bx + 40, by);
  d.tap(static_cast<float>(bx), static_cast<float>(by));
  const Rgba bitten = screen.pixel(*d.engine->stage, bx, by);
  EXPECT_LE(difference(bitten, plate), 3);
  EXPECT_LE(difference(screen.pixel(*d.engine->stage, bx + 40, by), beside), 1) << "beside the bite the food stays";
  // A redraw of the whole canvas (the app back from the background) keeps the hole.
  g.snapshot->redraw();
  EXPECT_LE(difference(screen.pixel(*d.engine->stage, bx, by), plate), 3);
}

// A bite shows the plate's well, which is coloured: a white well under white popcorn made a
// bite look like one more cloud of popcorn.
TEST(EatingOnScreen, ABiteShowsTheColouredWellOfEveryPlate) {
  Screen screen;
  if (!screen.ok()) GTEST_SKIP() << "no accelerated offscreen renderer";
  Dish d;
  d.decorate();
  d.begin_eating();
  d.wait(1800);
  GameState& g = d.g();
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    std::static_pointer_cast<eng::Image>(g.plate_scene.plate)->file = "images/plate_" + std::to_string(k) + ".png";
    for (const auto& [x, y] : {std::pair{185, 305}, std::pair{130, 270}, std::pair{165, 330}}) {
      g.snapshot->visible = false;
      const Rgba well = screen.pixel(*d.engine->stage, x, y);
      g.snapshot->visible = true;
      const int spread = std::max({well[0], well[1], well[2]}) - std::min({well[0], well[1], well[2]});
      EXPECT_GT(spread, 40) << "at " << x << "," << y << ": the well reads as white";
    }
  }
}

}  // namespace
}  // namespace tavimo::dish_test
