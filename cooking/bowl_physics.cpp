/*
 * Turns a constant polygon table into physics fixtures for the bowl and looks them up by body
 * name. Each call of physicsData builds a new set, so a caller can alter what it got without
 * touching the table.
 */
#include "cooking/bowl_physics.h"

namespace tavimo::bowl_physics {

namespace {

// Right wall (1-3), left wall (4-6), floor (7); vertices clockwise on screen.
const std::vector<std::vector<eng::Point>>& bowl_polygons() {
  static const std::vector<std::vector<eng::Point>> polygons = {
      {{109.5f, 68}, {102.5f, 6}, {129.5f, -55}},
      {{109.5f, 68}, {66.5f, 42}, {102.5f, 6}},
      {{109.5f, 68}, {23.5f, 60}, {66.5f, 42}},
      {{-101.5f, 6}, {-98.5f, 68}, {-131.5f, -55}},
      {{-65.5f, 42}, {-98.5f, 68}, {-101.5f, 6}},
      {{-23.5f, 63}, {-98.5f, 68}, {-65.5f, 42}},
      {{-98.5f, 68}, {-23.5f, 61}, {23.5f, 63}, {109.5f, 68}},
  };
  return polygons;
}

}  // namespace

std::vector<eng::FixtureDef> ShapeSet::get(const std::string& name) const {
  std::vector<eng::FixtureDef> out;
  if (auto it = bodies.find(name); it != bodies.end())
    for (const Fixture& f : it->second) out.push_back(f.def);
  return out;
}

std::string ShapeSet::getFixtureId(const std::string& name, int index) const {
  auto it = bodies.find(name);
  // The index is compared with 1 before the cast, since a negative int would turn into a huge
  // size_t. For bowl_f, 7 is the last index that reaches a fixture.
  if (it == bodies.end() || index < 1 || static_cast<size_t>(index) > it->second.size()) return "";
  return it->second[static_cast<size_t>(index) - 1].pe_fixture_id;
}

ShapeSet physicsData(float scale) {
  ShapeSet set;
  auto& bowl = set.bodies["bowl_f"];
  for (const auto& polygon : bowl_polygons()) {
    Fixture f;
    f.def.density = 2;
    f.def.friction = 0.5f;
    f.def.bounce = 0;
    f.def.filter = {1, 65535, 0};
    // Both coordinates grow about the origin: at scale 2 the rim corner (129.5, -55) becomes (259,
    // -110).
    for (const eng::Point& p : polygon) f.def.polygon.push_back({p.x * scale, p.y * scale});
    if (f.def.radius) *f.def.radius *= scale;
    bowl.push_back(std::move(f));
  }
  return set;
}

}  // namespace tavimo::bowl_physics
