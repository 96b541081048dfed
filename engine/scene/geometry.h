#pragma once
#include <vector>

#include "engine/scene/node.h"

namespace eng {

// Angle of the vector from a to b in degrees, clockwise on screen from the x axis, in [0, 360).
float angle_between(Point a, Point b);
float distance_between(Point a, Point b);
Point midpoint(Point a, Point b);
// A point of the Bezier curve of any number of control points, t in [0, 1].
Point bezier_point(const std::vector<Point>& controls, float t);

}  // namespace eng
