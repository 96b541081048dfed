#pragma once
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/gfx/renderer.h"

namespace render_test {

using Rgba8 = std::array<int, 4>;

// A folder of its own for the pictures a test writes.
std::string temp_dir();
// Writes a w x h PNG whose pixel (x, y) is f(x, y).
void write_png(const std::string& path, int w, int h, const std::function<Rgba8(int, int)>& f);
inline Rgba8 solid(int r, int g, int b, int a = 255) { return {r, g, b, a}; }

// The window's pixels at one moment.
class Shot {
 public:
  // Takes the surface, in any format.
  explicit Shot(eng::SurfacePtr s) : s_(rgba(std::move(s))) {}
  bool ok() const { return s_ != nullptr; }
  int w() const { return s_->w; }
  int h() const { return s_->h; }
  Rgba8 at(int x, int y) const {
    const auto* p = static_cast<const uint8_t*>(s_->pixels) + y * s_->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
  }

 private:
  static eng::SurfacePtr rgba(eng::SurfacePtr s) {
    if (!s || s->format->format == SDL_PIXELFORMAT_RGBA32) return s;
    return eng::SurfacePtr(SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_RGBA32, 0));
  }
  eng::SurfacePtr s_;
};

::testing::AssertionResult near_rgb(const Rgba8& got, const Rgba8& want, int tolerance = 3);

// One hidden window and renderer per test.
class RenderFixture {
 public:
  ~RenderFixture();
  // Fails the test when the renderer cannot be made.
  void open(eng::Renderer::Kind kind, int w = 320, int h = 480);
  void close();
  eng::Renderer& r() { return *renderer_; }
  Shot draw(eng::Node& root);

 private:
  eng::WindowPtr window_;
  std::unique_ptr<eng::Renderer> renderer_;
};

inline const char* kind_name(eng::Renderer::Kind k) {
  return k == eng::Renderer::Kind::Accelerated ? "Accelerated" : "Software";
}

inline std::string kind_param_name(const ::testing::TestParamInfo<eng::Renderer::Kind>& p) {
  return kind_name(p.param);
}

}  // namespace render_test

#define EXPECT_RGB(shot, x, y, ...) \
  EXPECT_TRUE(render_test::near_rgb((shot).at(x, y), __VA_ARGS__)) << "at " << (x) << "," << (y)
