// Frame cost of one emitter holding a steady crowd of live particles (as many born as die
// each frame), at 4 000 and at 16 000. A system linear in live particles costs four times as
// much at four times the crowd: the interleaved benchmark reports the cost per particle at
// 16 000 / the cost per particle at 4 000 as the counter "per_particle_ratio" (1.0 is linear;
// a cost quadratic in the crowd gives about 4).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "engine/particles/particles.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kLifeMs = 1000;

// A looping emitter whose births per second equal the crowd, each particle living a second,
// over a layer that also holds a few other nodes, beneath and above the emitter.
struct Crowd {
  eng::Random random{7};
  eng::Particles particles{random};
  eng::GroupPtr layer = eng::Group::create();
  int size;

  explicit Crowd(int n) : size(n) {
    for (int i = 0; i < 5; ++i) layer->insert(eng::Group::create());
    eng::ParticleType t;
    t.images = {"colored_dot_1.png", "colored_dot_2.png"};
    t.speed = 40;
    t.speed_variation = 20;
    t.direction_variation = 360;
    t.fade_out_speed = -0.5f;
    t.fade_out_delay_ms = 500;
    t.growth = 0.1f;
    t.rotation_speed = 45;
    t.life_ms = kLifeMs;
    t.kill_outside_screen = false;
    particles.create_type("dot", t);
    eng::EmitterDef def;
    def.x = 160;
    def.y = 240;
    def.shape = eng::EmitShape::Area;
    def.radius = 100;
    def.loop = true;
    particles.create_emitter("crowd", def, layer);
    for (int i = 0; i < 5; ++i) layer->insert(eng::Group::create());
    particles.attach("crowd", "dot", static_cast<float>(n) * 1000.0f / kLifeMs, 1000);
    particles.start("crowd");
    // Two lives: births and deaths are in balance from here on.
    for (int i = 0; i < 120; ++i) particles.update(kFrame);
  }
  void frame() { particles.update(kFrame); }
};

void BM_ParticleFrame(benchmark::State& state) {
  Crowd crowd(static_cast<int>(state.range(0)));
  for (auto _ : state) crowd.frame();
  state.counters["live"] = static_cast<double>(crowd.particles.live_count());
  state.counters["ns_per_particle"] = benchmark::Counter(
      static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Both crowds in one loop, alternating which goes first, so drift in the machine hits both.
void BM_ParticleFrame16000Vs4000(benchmark::State& state) {
  Crowd small(4000), large(16000);
  double small_s = 0, large_s = 0;
  bool large_first = false;
  for (auto _ : state) {
    for (int pass = 0; pass < 2; ++pass) {
      const bool large_now = (pass == 0) == large_first;
      const auto t0 = std::chrono::steady_clock::now();
      (large_now ? large : small).frame();
      (large_now ? large_s : small_s) += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    large_first = !large_first;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["us_per_frame_4000"] = small_s / n * 1e6;
  state.counters["us_per_frame_16000"] = large_s / n * 1e6;
  state.counters["per_particle_ratio"] = small_s > 0 ? (large_s / 16000.0) / (small_s / 4000.0) : 0;
}

BENCHMARK(BM_ParticleFrame)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParticleFrame16000Vs4000)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
