#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/core/clock.h"
#include "engine/scene/node.h"

namespace eng {
namespace {

constexpr float kPpm = Physics::kPointsPerMeter;

FixtureDef circle(float radius, float density = 0.1f, CollisionFilter filter = {}) {
  FixtureDef f;
  f.radius = radius;
  f.density = density;
  f.friction = 0.7f;
  f.bounce = 0.1f;
  f.filter = filter;
  return f;
}

// A 300-point-wide floor whose top edge lies at y = top.
struct Floor {
  RectPtr node = Rect::create(300, 20);
  BodyId id;
  Floor(Physics& p, GroupPtr& layer, float top) {
    node->x = 160;
    node->y = top + 10;
    layer->insert(node);
    FixtureDef f;
    f.polygon = {{-150, -10}, {150, -10}, {150, 10}, {-150, 10}};
    f.friction = 0.5f;
    id = p.add_body(node, BodyType::Static, {f});
  }
};

CirclePtr ball_at(GroupPtr& layer, float x, float y, float r = 8) {
  auto c = Circle::create(r);
  c->x = x;
  c->y = y;
  layer->insert(c);
  return c;
}

// Frame times exactly as the simulated clock gives them.
void run_frames(Physics& p, Clock& clock, int frames) {
  for (int i = 0; i < frames; ++i) {
    const int64_t before = clock.now_us();
    clock.advance_frame();
    p.update(static_cast<double>(clock.now_us() - before) / 1e6);
  }
}

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override { physics.start(); }
  Physics physics;
  GroupPtr layer = Group::create();
  Clock clock;
};

TEST_F(PhysicsTest, CircleFallsUnderGravityAndRestsOnFloor) {
  Floor floor(physics, layer, 400);
  auto ball = ball_at(layer, 160, 100);
  const BodyId id = physics.add_body(ball, BodyType::Dynamic, {circle(8)});
  ASSERT_TRUE(physics.valid(id));
  EXPECT_EQ(physics.body_count(), 2u);

  // One step per 60 Hz frame: after n steps of semi-implicit Euler, v = n g / 60 and
  // the fall is g h^2 n (n + 1) / 2.
  run_frames(physics, clock, 30);
  const double h = 1.0 / 60, g = 9.8;
  EXPECT_NEAR(physics.linear_velocity(id).y, 30 * g * h * kPpm, 0.05);
  EXPECT_NEAR(ball->y - 100, g * h * h * 30 * 31 / 2 * kPpm, 0.05);
  EXPECT_FLOAT_EQ(ball->x, 160);

  run_frames(physics, clock, 240);
  EXPECT_NEAR(ball->y, 400 - 8, 0.5);  // on the top edge, within Box2D's skin
  EXPECT_NEAR(physics.linear_velocity(id).y, 0, 1);
  EXPECT_FLOAT_EQ(floor.node->y, 410);  // static bodies never move their nodes
}

TEST_F(PhysicsTest, DensityAndImpulseGiveKernelSizedHops) {
  Floor floor(physics, layer, 400);
  auto kernel = ball_at(layer, 160, 300);
  const BodyId id = physics.add_body(kernel, BodyType::Dynamic, {circle(8)});

  // mass = density x area in square metres; an impulse in N*s changes v by J / m.
  const double mass = 0.1 * std::numbers::pi * (8 / 30.0) * (8 / 30.0);
  physics.apply_linear_impulse(id, 0.03f, -0.15f, kernel->x, kernel->y);
  EXPECT_NEAR(physics.linear_velocity(id).x, 0.03 / mass * kPpm, 0.05);
  EXPECT_NEAR(physics.linear_velocity(id).y, -0.15 / mass * kPpm, 0.2);

  float highest = kernel->y;
  int landed_frame = -1;
  for (int f = 0; f < 180 && landed_frame < 0; ++f) {
    run_frames(physics, clock, 1);
    highest = std::min(highest, kernel->y);
    if (f > 10 && kernel->y > 391) landed_frame = f;
  }
  EXPECT_GT(300 - highest, 40);   // a visible hop ...
  EXPECT_LT(300 - highest, 100);  // ... not a launch
  ASSERT_GE(landed_frame, 0);
  EXPECT_LT(landed_frame, 120);  // back down within two seconds
}

TEST_F(PhysicsTest, MaskWithoutTheFloorsCategoryPassesThrough) {
  Floor floor(physics, layer, 200);
  auto solid = ball_at(layer, 100, 150);
  auto ghost = ball_at(layer, 200, 150);
  auto stays = ball_at(layer, 140, 150);
  physics.add_body(solid, BodyType::Dynamic, {circle(8)});
  physics.add_body(ghost, BodyType::Dynamic, {circle(8, 0.1f, {1, 4, 0})});
  physics.add_body(stays, BodyType::Dynamic, {circle(8, 0.1f, {2, 3, 0})});

  run_frames(physics, clock, 120);
  EXPECT_NEAR(solid->y, 200 - 8, 0.5);
  EXPECT_NEAR(stays->y, 200 - 8, 0.5);  // category 2 meets the floor's full mask
  EXPECT_GT(ghost->y, 400);             // fell straight through
}

TEST_F(PhysicsTest, NodeFollowsBodyAndAMovedNodeTeleportsIt) {
  auto ball = ball_at(layer, 100, 100);
  const BodyId id = physics.add_body(ball, BodyType::Dynamic, {circle(8)});
  physics.apply_angular_impulse(id, 0.0005f);
  run_frames(physics, clock, 10);
  EXPECT_GT(ball->y, 100);
  EXPECT_GT(ball->rotation, 0);  // positive spin turns clockwise on screen
  const float vy = physics.linear_velocity(id).y;

  ball->x = 250;
  ball->y = 50;
  ball->rotation = 90;
  run_frames(physics, clock, 1);
  EXPECT_FLOAT_EQ(ball->x, 250);
  EXPECT_NEAR(ball->y, 50 + (vy + 9.8f / 60 * kPpm) / 60, 0.01);  // keeps falling from there
  EXPECT_GT(ball->rotation, 90);
  EXPECT_LT(ball->rotation, 100);

  // An impulse right after a move acts where the node now is: through the centre, no spin.
  auto moved = ball_at(layer, 10, 10);
  auto still = ball_at(layer, 300, 300);
  const BodyId moved_id = physics.add_body(moved, BodyType::Dynamic, {circle(8)});
  const BodyId still_id = physics.add_body(still, BodyType::Dynamic, {circle(8)});
  moved->x = 40;
  physics.apply_linear_impulse(moved_id, 0.01f, -0.01f, 40, 10);
  physics.apply_linear_impulse(still_id, 0.01f, -0.01f, 300, 300);
  run_frames(physics, clock, 1);
  EXPECT_FLOAT_EQ(moved->rotation, 0);
  EXPECT_NEAR(moved->x - 40, still->x - 300, 1e-3);
}

TEST_F(PhysicsTest, TurningAStaticNodeTiltsItsBody) {
  auto plank = Rect::create(200, 10);
  plank->x = 160;
  plank->y = 300;
  layer->insert(plank);
  physics.add_body(plank, BodyType::Static, {FixtureDef{}});
  plank->rotation = 30;  // turned after the body was made
  auto ball = ball_at(layer, 160, 260);
  physics.add_body(ball, BodyType::Dynamic, {circle(8)});
  run_frames(physics, clock, 90);
  EXPECT_GT(ball->x, 190);  // rolled down the slope to the right
  EXPECT_FLOAT_EQ(plank->rotation, 30);
}

TEST_F(PhysicsTest, DefaultBoxIsTheNodesDrawnRectangle) {
  auto shelf = Rect::create(200, 20);
  shelf->set_reference_point(RefPoint::TopLeft);
  shelf->x = 60;
  shelf->y = 300;
  layer->insert(shelf);
  physics.add_body(shelf, BodyType::Static, {FixtureDef{}});
  auto ball = ball_at(layer, 80, 250);
  physics.add_body(ball, BodyType::Dynamic, {circle(8)});
  run_frames(physics, clock, 120);
  EXPECT_NEAR(ball->y, 300 - 8, 0.5);  // the shelf's top edge is the node's y
}

TEST_F(PhysicsTest, DegeneratePolygonMakesNoFixture) {
  auto line = Rect::create(10, 10);
  line->x = 160;
  line->y = 300;
  FixtureDef flat;
  flat.polygon = {{-100, 0}, {0, 0}, {100, 0}};
  physics.add_body(line, BodyType::Static, {flat});
  auto ball = ball_at(layer, 160, 250);
  physics.add_body(ball, BodyType::Dynamic, {circle(8)});
  run_frames(physics, clock, 60);
  EXPECT_GT(ball->y, 320);
}

TEST_F(PhysicsTest, RemovingTheNodeDestroysItsBodyAndStaleIdsStayInvalid) {
  auto ball = ball_at(layer, 100, 100);
  const BodyId id = physics.add_body(ball, BodyType::Dynamic, {circle(8)});
  ASSERT_TRUE(physics.valid(id));
  EXPECT_EQ(physics.body_of(*ball), id);

  ball->remove_self();
  EXPECT_FALSE(physics.valid(id));
  EXPECT_EQ(physics.body_count(), 0u);
  EXPECT_FALSE(physics.body_of(*ball).valid());
  // Every call on a stale id is ignored.
  physics.apply_linear_impulse(id, 1, 1, 0, 0);
  physics.remove_body(id);
  EXPECT_EQ(physics.linear_velocity(id).y, 0);
  EXPECT_FALSE(physics.add_body(ball, BodyType::Dynamic, {circle(8)}).valid());  // removed node

  // The slot is reused under a new generation.
  auto other = ball_at(layer, 50, 50);
  const BodyId reused = physics.add_body(other, BodyType::Dynamic, {circle(8)});
  EXPECT_NE(reused, id);
  EXPECT_TRUE(physics.valid(reused));
  EXPECT_FALSE(physics.valid(id));
  run_frames(physics, clock, 5);
  EXPECT_FLOAT_EQ(ball->y, 100);  // the removed node is left alone

  // A node that dies without removal (never parented) releases its body too.
  {
    auto loose = Circle::create(8);
    const BodyId loose_id = physics.add_body(loose, BodyType::Dynamic, {circle(8)});
    EXPECT_TRUE(physics.valid(loose_id));
    loose.reset();
    EXPECT_FALSE(physics.valid(loose_id));
  }
  run_frames(physics, clock, 1);

  // Stopping destroys every body; ids stay dead across a new start.
  physics.stop();
  EXPECT_FALSE(physics.running());
  EXPECT_FALSE(physics.valid(reused));
  EXPECT_FALSE(physics.add_body(other, BodyType::Dynamic, {circle(8)}).valid());
  physics.start();
  EXPECT_FALSE(physics.valid(reused));
  EXPECT_EQ(physics.body_count(), 0u);
  const BodyId again = physics.add_body(other, BodyType::Dynamic, {circle(8)});
  EXPECT_TRUE(physics.valid(again));
  EXPECT_NE(again, reused);
}

TEST_F(PhysicsTest, GravityReturnsToTheDefaultOnStop) {
  physics.set_gravity(0, 0);
  auto ball = ball_at(layer, 100, 100);
  physics.add_body(ball, BodyType::Dynamic, {circle(8)});
  run_frames(physics, clock, 30);
  EXPECT_FLOAT_EQ(ball->y, 100);
  physics.stop();
  EXPECT_FLOAT_EQ(physics.gravity().y, 9.8f);
  physics.start();
  const BodyId id = physics.add_body(ball, BodyType::Dynamic, {circle(8)});
  run_frames(physics, clock, 1);
  EXPECT_NEAR(physics.linear_velocity(id).y, 9.8 / 60 * kPpm, 1e-3);
}

TEST_F(PhysicsTest, TimeAccumulatesIntoFixedSteps) {
  auto ball = ball_at(layer, 100, 100);
  const BodyId id = physics.add_body(ball, BodyType::Dynamic, {circle(8)});
  const float per_step = 9.8f / 60 * kPpm;
  physics.update(1.0 / 120);
  EXPECT_EQ(physics.linear_velocity(id).y, 0);  // half a step: nothing yet
  physics.update(1.0 / 120);
  EXPECT_NEAR(physics.linear_velocity(id).y, per_step, 1e-3);
  physics.update(2.0 / 60);
  EXPECT_NEAR(physics.linear_velocity(id).y, 3 * per_step, 1e-3);
  physics.update(10.0);  // a stall catches up a few steps, not ten seconds
  const float after_stall = physics.linear_velocity(id).y;
  EXPECT_GT(after_stall, 4 * per_step);
  EXPECT_LT(after_stall, 10 * per_step);
  physics.update(1.0 / 60);
  EXPECT_NEAR(physics.linear_velocity(id).y, after_stall + per_step, 1e-3);

  // Whole-microsecond frame times (16 666 or 16 667 us) give one step every frame.
  int irregular = 0;
  for (int f = 0; f < 120; ++f) {
    physics.set_linear_velocity(id, 0, 0);
    run_frames(physics, clock, 1);
    if (std::abs(physics.linear_velocity(id).y - per_step) > 1e-3f) ++irregular;
  }
  EXPECT_EQ(irregular, 0);
}

TEST_F(PhysicsTest, ContactsArriveAfterTheStepAndMayRemoveBodies) {
  Floor floor(physics, layer, 200);
  auto ball = ball_at(layer, 160, 150);
  const BodyId id = physics.add_body(ball, BodyType::Dynamic, {circle(8)});
  std::vector<Contact> seen;
  physics.set_contact_handler([&](const Contact& c) {
    seen.push_back(c);
    if (c.began) ball->remove_self();  // legal here: the world is unlocked
  });
  run_frames(physics, clock, 120);
  ASSERT_EQ(seen.size(), 1u);  // the end caused by the removal is not delivered for a dead body
  EXPECT_TRUE(seen[0].began);
  EXPECT_TRUE((seen[0].a == id && seen[0].b == floor.id) || (seen[0].a == floor.id && seen[0].b == id));
  EXPECT_FALSE(physics.valid(id));
  EXPECT_EQ(physics.body_count(), 1u);
  EXPECT_LT(ball->y, 200);
}

TEST_F(PhysicsTest, RingOfTurnedWallSegmentsHoldsAPouredPile) {
  // Segments get their bodies first and are turned afterwards, as a scene builds them;
  // the turn reaches the static bodies on the next sync.
  physics.set_gravity(0, 0);
  const float cx = 160, cy = 300, ring = 82;
  auto ring_point = [&](int k) {
    const float a = static_cast<float>(k) * 10 * std::numbers::pi_v<float> / 180;
    return Point{cx - ring * std::cos(a), cy - ring * std::sin(a)};
  };
  for (int k = 0; k < 36; ++k) {
    const Point p = ring_point(k), q = ring_point(k + 1);
    auto seg = Rect::create(std::hypot(q.x - p.x, q.y - p.y), 5);
    seg->x = (p.x + q.x) / 2;
    seg->y = (p.y + q.y) / 2;
    layer->insert(seg);
    FixtureDef f;
    f.density = 10;
    f.friction = 0.7f;
    f.bounce = 1;
    physics.add_body(seg, BodyType::Static, {f});
    seg->rotation = std::atan2(q.y - p.y, q.x - p.x) * 180 / std::numbers::pi_v<float>;
  }
  Random random(3);
  std::vector<CirclePtr> kernels;
  for (int i = 0; i < 100; ++i) {
    auto k = ball_at(layer, cx, cy, 5.6f);
    const BodyId id = physics.add_body(k, BodyType::Dynamic, {circle(5.6f)});
    physics.apply_linear_impulse(id, random.range(-5, 5) / 100.0f, random.range(-5, 5) / 100.0f, cx, cy);
    kernels.push_back(k);
  }
  run_frames(physics, clock, 300);
  int outside = 0;
  float spread = 0;
  for (const auto& k : kernels) {
    const float d = std::hypot(k->x - cx, k->y - cy);
    if (d > ring - 2.5f) ++outside;
    spread = std::max(spread, d);
  }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(spread, 40);  // they did spread out from the one point
}

uint64_t run_scene(int frames, float extra_push) {
  Physics p;
  p.start();
  GroupPtr layer = Group::create();
  Clock clock;
  Random random(7);
  Floor floor(p, layer, 400);
  std::vector<CirclePtr> balls;
  for (int i = 0; i < 40; ++i) {
    auto b = ball_at(layer, 60 + 5.0f * i, 100 + 3.0f * (i % 7));
    b->rotation = static_cast<float>(random.range(0, 360));
    const BodyId id = p.add_body(b, BodyType::Dynamic, {circle(8)});
    p.apply_linear_impulse(id, random.range(-5, 5) / 100.0f, random.range(-15, 5) / 100.0f, b->x, b->y);
    p.apply_angular_impulse(id, random.range(5, 20) / 100.0f);
    balls.push_back(b);
  }
  p.apply_linear_impulse(p.body_of(*balls[0]), extra_push, 0, balls[0]->x, balls[0]->y);
  run_frames(p, clock, frames);
  return p.world_hash();
}

TEST(PhysicsDeterminism, IdenticalWorldsHashTheSame) {
  const uint64_t a = run_scene(300, 0);
  EXPECT_EQ(a, run_scene(300, 0));
  EXPECT_NE(a, run_scene(0, 0));        // the hash sees motion
  EXPECT_NE(a, run_scene(300, 1e-4f));  // and a tiny difference
}

}  // namespace
}  // namespace eng
