#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/lifetime.h"
#include "engine/scene/node.h"

class b2World;

namespace eng {

// A pair collides only when each one's category bits meet the other's mask bits; a
// shared positive group always collides, a shared negative group never does.
struct CollisionFilter {
  uint16_t category = 1;
  uint16_t mask = 0xFFFF;
  int16_t group = 0;
};

// One shape of a body. Density is per square metre (mass = density x area in m^2);
// lengths are content points.
struct FixtureDef {
  float density = 1, friction = 0.3f, bounce = 0;
  CollisionFilter filter;
  bool sensor = false;
  std::optional<float> radius;  // circle centred on the body, when set
  std::vector<Point> polygon;   // else a convex polygon (3..8 points) relative to the node's position
  std::optional<Point> box;     // else a box w x h centred on the body; absent: the node's drawn rectangle
};

enum class BodyType { Static, Dynamic, Kinematic };

// 0 is none. Generational: an id outlives its body only as a stale id that every call
// detects and ignores.
using BodyId = Id<struct BodyTag>;

// Contacts are collected during the step and handed out after it, when bodies may be
// added and removed freely. Fixture numbers are positions in the add_body list.
struct Contact {
  BodyId a, b;
  int fixture_a = 0, fixture_b = 0;
  bool began = true;  // false: the pair stopped touching
};
using ContactHandler = std::function<void(const Contact&)>;

// The rigid-body world. The game speaks content points, degrees, points per second;
// Box2D gets metres through kPointsPerMeter here and nowhere else. Bodies belong to
// display nodes: a node's removal (its id released) destroys its body.
class Physics {
 public:
  static constexpr float kPointsPerMeter = 30;
  static constexpr double kStep = 1.0 / 60.0;
  static constexpr float kDefaultGravityX = 0, kDefaultGravityY = 9.8f;

  Physics();
  ~Physics();
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  void start();  // a fresh world; no-op when running
  void stop();   // destroys the world and every body; gravity returns to the default
  bool running() const;

  // m/s^2, y downward on screen. Set while stopped, it applies from the next start.
  void set_gravity(float gx, float gy);
  Point gravity() const;

  // A body at the node's x, y and rotation (the node's parent coordinates; the game keeps
  // the parents of bodies untransformed). Returns 0 when stopped or the node is removed.
  // A node carries one body: adding another replaces the first.
  BodyId add_body(const NodePtr& node, BodyType type, std::vector<FixtureDef> fixtures);
  void remove_body(BodyId id);
  bool valid(BodyId id) const;
  BodyId body_of(const Node& node) const;

  // Impulses in N*s (kg*m/s) at a point in content points; angular impulse in kg*m^2/s.
  void apply_linear_impulse(BodyId id, float ix, float iy, float px, float py);
  void apply_angular_impulse(BodyId id, float impulse);
  // Points per second.
  void set_linear_velocity(BodyId id, float vx, float vy);
  Point linear_velocity(BodyId id) const;
  void set_awake(BodyId id, bool awake);

  void set_contact_handler(ContactHandler handler);

  // Once a frame: a node the game moved or turned since the last sync teleports its body;
  // the world steps 1/60 s for each 1/60 s of accumulated time (at most a few steps, so a
  // stall does not snowball); bodies then write their place back to their nodes, and the
  // step's contacts are delivered.
  void update(double dt_seconds);

  size_t body_count() const;
  // Positions, angles and velocities of every body, for determinism checks.
  uint64_t world_hash() const;
  // The Box2D world itself, to look at only (a benchmark's bare copy); nullptr when stopped.
  const b2World* world() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
