// Physics step through our wrapper (display nodes synced both ways) against bare Box2D
// stepping the same bodies, on a 230-circle pile in a static box. Both worlds replay the
// same four seconds from the same start each iteration, so they do the same work; the
// interleaved benchmark reports wrapper time / bare time as the counter "ratio" (goal
// at most 1.10).
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/scene/node.h"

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

template <class World>
void BM_PhysicsPile(benchmark::State& state) {
  for (auto _ : state) {
    auto w = std::make_unique<World>();  // built outside the measured steps
    state.SetIterationTime(run_timed(*w));
  }
  state.counters["us_per_step"] =
      benchmark::Counter(static_cast<double>(kFrames) * state.iterations(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}

// Both in one loop, alternating which goes first, so drift in the machine hits both alike.
void BM_PhysicsWrapperVsBox2D(benchmark::State& state) {
  double bare_s = 0, wrapped_s = 0;
  int diff = 0;
  bool wrapped_first = false;
  for (auto _ : state) {
    auto bare = std::make_unique<BareWorld>();
    auto wrapped = std::make_unique<WrappedWorld>();
    if (wrapped_first) {
      wrapped_s += run_timed(*wrapped);
      bare_s += run_timed(*bare);
    } else {
      bare_s += run_timed(*bare);
      wrapped_s += run_timed(*wrapped);
    }
    wrapped_first = !wrapped_first;
    diff += mismatches(*wrapped, *bare);
  }
  const double steps = static_cast<double>(kFrames) * static_cast<double>(state.iterations());
  state.counters["bare_us_per_step"] = bare_s / steps * 1e6;
  state.counters["wrapper_us_per_step"] = wrapped_s / steps * 1e6;
  state.counters["ratio"] = bare_s > 0 ? wrapped_s / bare_s : 0;
  state.counters["mismatched_circles"] = diff;
}

BENCHMARK_TEMPLATE(BM_PhysicsPile, BareWorld)
    ->Name("BM_PhysicsBareBox2D")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_PhysicsPile, WrappedWorld)
    ->Name("BM_PhysicsWrapper")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PhysicsWrapperVsBox2D)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
