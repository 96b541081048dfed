// The colour byte of CPU composition is round-half-away-from-zero of clamp(v) x 255, as
// std::lround gives it, for every float near a rounding edge and across the range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/gfx/paint.h"

namespace {

Uint8 reference(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

TEST(ToByte, MatchesLroundAtEveryHalfStepAndAround) {
  int checked = 0;
  for (int k = 0; k <= 255; ++k) {
    // The float nearest to the value whose x 255 is k + 0.5, and 200 floats either side.
    float v = (static_cast<float>(k) + 0.5f) / 255.0f;
    for (int i = 0; i < 200; ++i) v = std::nextafter(v, -1.0f);
    for (int i = 0; i < 401; ++i, v = std::nextafter(v, 2.0f)) {
      ASSERT_EQ(eng::to_byte(v), reference(v)) << "v = " << v;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 256 * 401);
}

TEST(ToByte, MatchesLroundAcrossTheRangeAndOutsideIt) {
  const float cases[] = {-1.0f, -0.0f, 0.0f, 1e-9f, 0.5f, 1.0f, 1.0000001f, 2.0f,
                         std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
  for (float v : cases) EXPECT_EQ(eng::to_byte(v), reference(v)) << "v = " << v;
  for (int i = 0; i <= 1000000; ++i) {
    const float v = static_cast<float>(i) / 1000000.0f;
    ASSERT_EQ(eng::to_byte(v), reference(v)) << "v = " << v;
  }
  EXPECT_EQ(eng::to_byte(std::numeric_limits<float>::quiet_NaN()), 0);
}

}  // namespace
