#pragma once
// A PNG read back for pixel checks: shots, photos and captured windows.
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "engine/gfx/sdl_handles.h"

namespace tavimo::testing {

using Rgb = std::array<int, 3>;

struct Picture {
  explicit Picture(const std::filesystem::path& p) : s(IMG_Load(p.c_str())) {
    if (s) s.reset(SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_RGBA32, 0));
  }
  bool loaded() const { return s != nullptr; }
  int width() const { return s ? s->w : 0; }
  int height() const { return s ? s->h : 0; }
  Rgb at(int x, int y) const {
    const auto* px = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
    return {px[0], px[1], px[2]};
  }
  eng::SurfacePtr s;
};

// The largest difference of one colour channel.
inline int difference(const Rgb& a, const Rgb& b) {
  int m = 0;
  for (int k = 0; k < 3; ++k) m = std::max(m, std::abs(a[k] - b[k]));
  return m;
}

// The share of pixels (0..1) whose colour differs by more than `tolerance`; nothing when either
// picture did not load or their sizes differ.
inline std::optional<double> share_differing(const Picture& a, const Picture& b, int tolerance) {
  if (!a.loaded() || !b.loaded() || a.width() != b.width() || a.height() != b.height()) return std::nullopt;
  long differing = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) differing += difference(a.at(x, y), b.at(x, y)) > tolerance;
  return static_cast<double>(differing) / (static_cast<double>(a.width()) * a.height());
}

}  // namespace tavimo::testing
