#pragma once
// The collision shape of the step-1 bowl: one body, "bowl_f", of seven convex polygons in
// points relative to the centre of the bowl's front picture (259 x 136), x right, y down.
#include <map>
#include <string>
#include <vector>

#include "engine/physics/physics.h"

namespace tavimo::bowl_physics {

struct Fixture {
  eng::FixtureDef def;
  std::string pe_fixture_id;
};

// A set of bodies by name, each a list of fixtures handed to one body.
class ShapeSet {
 public:
  // The fixtures of body `name` (empty for an unknown name).
  std::vector<eng::FixtureDef> get(const std::string& name) const;
  // The fixture id of polygon `index` (from 1) of body `name`; "" when there is none.
  std::string getFixtureId(const std::string& name, int index) const;

  std::map<std::string, std::vector<Fixture>> bodies;
};

// A fresh set with every vertex (or radius) multiplied by scale.
ShapeSet physicsData(float scale = 1);

}  // namespace tavimo::bowl_physics
