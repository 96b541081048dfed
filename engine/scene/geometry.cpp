/*
 * Angle, distance and curve helpers on points, each computed from its arguments alone.
 */
#include "engine/scene/geometry.h"

#include <cmath>
#include <numbers>

namespace eng {

float angle_between(Point a, Point b) {
  float deg = std::atan2(b.y - a.y, b.x - a.x) * 180.0f / std::numbers::pi_v<float>;
  if (deg < 0) deg += 360.0f;
  // Adding 360 to a tiny negative angle such as -0.000001 rounds to exactly 360 in a float, which
  // must become 0 to stay below 360.
  if (deg >= 360.0f) deg -= 360.0f;
  return deg;
}

float distance_between(Point a, Point b) { return std::hypot(b.x - a.x, b.y - a.y); }

Point midpoint(Point a, Point b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

Point bezier_point(const std::vector<Point>& controls, float t) {
  if (controls.empty()) return {};
  // De Casteljau: stable for any number of points.
  std::vector<Point> p = controls;
  // Each pass blends neighbours and leaves one point fewer, until p[0] is the result.
  for (size_t n = p.size(); n > 1; --n)
    for (size_t i = 0; i + 1 < n; ++i) p[i] = {p[i].x + (p[i + 1].x - p[i].x) * t, p[i].y + (p[i + 1].y - p[i].y) * t};
  return p[0];
}

}  // namespace eng
