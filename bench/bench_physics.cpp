// Physics step through our wrapper (display nodes synced both ways) against bare Box2D
// stepping the same bodies, on a 230-circle pile in a static box. Both worlds replay the
// same four seconds from the same start each iteration, so they do the same work.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/scene/node.h"
#include "side_by_side.h"

namespace {

using eng::BodyType;
using eng::FixtureDef;
using eng::Physics;

constexpr int kCircles = 230;
constexpr int kFrames = 240;
constexpr float kRadius = 8;  // a kernel
constexpr float kPpm = Physics::kPointsPerMeter;

struct Wall {
  float x, y, w, h;
};
// Floor and two sides of a 300-point-wide box.
constexpr Wall kWalls[] = {{160, 470, 320, 20}, {5, 300, 10, 360}, {315, 300, 10, 360}};

// Where circle i starts: a staggered grid above the floor, so the pile forms as it falls.
eng::Point circle_start(int i) {
  const int col = i % 17, row = i / 17;
  return {22 + 16.5f * col + (row % 2) * 6.0f, 440 - 17.0f * row - 0.5f * static_cast<float>(col % 3)};
}

FixtureDef kernel_fixture() {
  FixtureDef f;
  f.radius = kRadius;
  f.density = 0.1f;
  f.friction = 0.7f;
  f.bounce = 0.1f;
  return f;
}

struct WrappedWorld {
  Physics physics;
  eng::GroupPtr layer = eng::Group::create();
  std::vector<eng::NodePtr> circles;

  WrappedWorld() {
    physics.start();
    for (const Wall& w : kWalls) {
      auto r = eng::Rect::create(w.w, w.h);
      r->x = w.x;
      r->y = w.y;
      layer->insert(r);
      FixtureDef f;
      f.box = eng::Point{w.w, w.h};
      f.friction = 0.5f;
      physics.add_body(r, BodyType::Static, {f});
    }
    for (int i = 0; i < kCircles; ++i) {
      auto c = eng::Circle::create(kRadius);
      const eng::Point p = circle_start(i);
      c->x = p.x;
      c->y = p.y;
      layer->insert(c);
      physics.add_body(c, BodyType::Dynamic, {kernel_fixture()});
      circles.push_back(c);
    }
  }
  void step() { physics.update(Physics::kStep); }
};

struct BareWorld {
  b2World world{b2Vec2(0, 9.8f)};
  std::vector<b2Body*> circles;

  BareWorld() {
    for (const Wall& w : kWalls) {
      b2BodyDef bd;
      bd.position.Set(w.x / kPpm, w.y / kPpm);
      b2Body* b = world.CreateBody(&bd);
      b2PolygonShape box;
      box.SetAsBox(w.w / (2 * kPpm), w.h / (2 * kPpm), b2Vec2(0, 0), 0);
      b2FixtureDef fd;
      fd.shape = &box;
      fd.friction = 0.5f;
      fd.density = 1;
      b->CreateFixture(&fd);
    }
    for (int i = 0; i < kCircles; ++i) {
      b2BodyDef bd;
      bd.type = b2_dynamicBody;
      const eng::Point p = circle_start(i);
      bd.position.Set(p.x / kPpm, p.y / kPpm);
      b2Body* b = world.CreateBody(&bd);
      b2CircleShape circle;
      circle.m_radius = kRadius / kPpm;
      b2FixtureDef fd;
      fd.shape = &circle;
      fd.density = 0.1f;
      fd.friction = 0.7f;
      fd.restitution = 0.1f;
      b->CreateFixture(&fd);
      circles.push_back(b);
    }
  }
  void step() { world.Step(static_cast<float>(Physics::kStep), 8, 3); }
};

// Circles whose place differs between the two worlds after the same frames: 0 means the
// benchmark compares like with like.
int mismatches(const WrappedWorld& a, const BareWorld& b) {
  int n = 0;
  for (int i = 0; i < kCircles; ++i) {
    const b2Vec2 p = b.circles[i]->GetPosition();
    if (a.circles[i]->x != p.x * kPpm || a.circles[i]->y != p.y * kPpm) ++n;
  }
  return n;
}

template <class World>
double run_timed(World& w) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int f = 0; f < kFrames; ++f) w.step();
  benchmark::ClobberMemory();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Both in turn, A B A B, each replaying the same four seconds from the same start.
void BM_PhysicsWrapperVsBox2D(benchmark::State& state) {
  int diff = 0;
  for (auto _ : state) {
    std::unique_ptr<WrappedWorld> wrapped;
    std::unique_ptr<BareWorld> bare;
    const bench::Pairs p = bench::side_by_side(
        15,
        [&] {
          wrapped = std::make_unique<WrappedWorld>();  // built outside the measured steps
          return run_timed(*wrapped) / kFrames;
        },
        [&] {
          bare = std::make_unique<BareWorld>();
          return run_timed(*bare) / kFrames;
        });
    diff = mismatches(*wrapped, *bare);
    bench::report(state, "physics: 230-circle pile, wrapper vs bare Box2D", p, 1e6, "us/step");
  }
  state.counters["mismatched_circles"] = diff;
}

BENCHMARK(BM_PhysicsWrapperVsBox2D)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
