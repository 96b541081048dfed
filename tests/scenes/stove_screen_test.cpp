// The stove step as the player sees it: pictures drawn by the renderer.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "engine/gfx/renderer.h"
#include "tests/scenes/game_run.h"

namespace tavimo::testing {
namespace {

// The stage drawn by the accelerated renderer on a hidden 320 x 480 window. (Here rather than
// with the other stove tests: a window's driver keeps allocations the leak check would count.)
class Screen {
 public:
  Screen() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    window_ = SDL_CreateWindow("stove", 0, 0, 320, 480, SDL_WINDOW_HIDDEN);
    if (!window_) return;
    renderer_ = eng::Renderer::create(window_, eng::Renderer::Kind::Accelerated);
    if (!renderer_) return;
    renderer_->set_resource_dir(TAVIMO_RESOURCE_DIR);
    renderer_->set_letterbox(eng::Letterbox{});
  }
  ~Screen() {
    renderer_.reset();
    if (window_) SDL_DestroyWindow(window_);
  }
  bool ok() const { return renderer_ != nullptr; }
  std::array<int, 3> pixel(eng::Node& root, eng::Point at) {
    renderer_->draw(root);
    const eng::SurfacePtr s = renderer_->read_pixels();
    const eng::SurfacePtr c(SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_RGBA32, 0));
    const auto* p =
        static_cast<const uint8_t*>(c->pixels) + static_cast<int>(at.y) * c->pitch + static_cast<int>(at.x) * 4;
    return {p[0], p[1], p[2]};
  }

 private:
  SDL_Window* window_ = nullptr;
  std::unique_ptr<eng::Renderer> renderer_;
};

int difference(const std::array<int, 3>& a, const std::array<int, 3>& b) {
  int m = 0;
  for (int k = 0; k < 3; ++k) m = std::max(m, std::abs(a[k] - b[k]));
  return m;
}

TEST(StoveOnScreen, TheOilShowsInItsBowlAtRestAndTheBowlLooksEmptyOncePoured) {
  GameRun run;
  run.to_stove();
  Screen screen;
  if (!screen.ok()) GTEST_SKIP() << "no accelerated offscreen renderer";
  run.wait(1500);  // the opening hints have faded
  eng::Node& stage = *run.e().stage;
  // A little off the centre, clear of the bowl's shine.
  const eng::Point at{run.at("oil_bowl").x + 6, run.at("oil_bowl").y + 8};
  const auto full = screen.pixel(stage, at);
  run.obj("cook_oil")->visible = false;
  const auto without = screen.pixel(stage, at);
  run.obj("cook_oil")->visible = true;
  EXPECT_GT(difference(full, without), 60) << "the oil lies under the bowl and must show through it";
  run.pour_oil();
  run.wait(600);
  EXPECT_GT(difference(full, screen.pixel(stage, at)), 60) << "the poured bowl looks as full as before";
}

}  // namespace
}  // namespace tavimo::testing
