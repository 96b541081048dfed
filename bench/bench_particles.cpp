// One emitter holding a steady crowd of live particles (as many born as die each frame).
//   against raw sprites: a frame of the emitter and the drawing of its layer on the headless
//     accelerated renderer at 320 x 480, against a bare loop that moves, fades, grows, turns and
//     replaces the same number of plain structs and draws them with SDL_RenderCopyEx;
//   linearity: the emitter's cost per particle at 16 000 against that at 4 000 (1.0 is linear;
//     a cost quadratic in the crowd gives about 4).
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/gfx/renderer.h"
#include "engine/particles/particles.h"
#include "side_by_side.h"
#include "sprites.h"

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

// The same crowd as plain structs: born in the same disc, moved, faded, grown and turned by
// the same rules, each replaced by a newborn when its second is up.
struct RawCrowd {
  struct Dot {
    float x, y, vx, vy, alpha, scale, rotation, age;
    int kind;
  };
  std::vector<Dot> dots;
  unsigned seed = 12345;

  float unit() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 8) & 0xffff) / 65535.0f;
  }
  Dot born(float age) {
    const float angle = unit() * 2 * std::numbers::pi_v<float>, dist = 100 * std::sqrt(unit());
    const float dir = unit() * 2 * std::numbers::pi_v<float>, speed = 40 + 20 * unit();
    return {160 + dist * std::cos(angle),
            240 + dist * std::sin(angle),
            speed * std::cos(dir),
            speed * std::sin(dir),
            1,
            1,
            0,
            age,
            static_cast<int>(unit() * 2) % 2};
  }
  explicit RawCrowd(int n) {
    for (int i = 0; i < n; ++i) dots.push_back(born(static_cast<float>(i) / static_cast<float>(n)));
  }
  void frame() {
    const float dt = static_cast<float>(kFrame);
    for (Dot& d : dots) {
      d.age += dt;
      if (d.age >= kLifeMs / 1000.0f) {
        d = born(0);
        continue;
      }
      d.x += d.vx * dt;
      d.y += d.vy * dt;
      if (d.age > 0.5f) d.alpha = std::max(d.alpha - 0.5f * dt, 0.0f);
      d.scale += 0.1f * dt;
      d.rotation += 45 * dt;
    }
  }
};

struct Screen {
  SDL_Window* window = nullptr;
  std::unique_ptr<eng::Renderer> renderer;
  SDL_Texture* dots[2] = {};
  bool ok = false;
  Screen() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    window = SDL_CreateWindow("bench particles", 0, 0, 320, 480, SDL_WINDOW_HIDDEN);
    renderer = eng::Renderer::create(window, eng::Renderer::Kind::Accelerated);
    if (!renderer) return;
    renderer->set_resource_dir(TAVIMO_RESOURCE_DIR);
    for (int k = 0; k < 2; ++k) {
      const std::string file = std::string(TAVIMO_RESOURCE_DIR) + "/colored_dot_" + std::to_string(k + 1) + ".png";
      dots[k] = IMG_LoadTexture(renderer->sdl(), file.c_str());
      if (dots[k]) SDL_SetTextureScaleMode(dots[k], SDL_ScaleModeLinear);
    }
    ok = dots[0] && dots[1];
  }
  ~Screen() {
    for (SDL_Texture* t : dots)
      if (t) SDL_DestroyTexture(t);
    renderer.reset();
    if (window) SDL_DestroyWindow(window);
  }
  void draw(eng::Group& layer) {
    renderer->draw(layer);
    bench::finish_frame(renderer->sdl());
  }
  void draw(const RawCrowd& crowd) {
    SDL_Renderer* r = renderer->sdl();
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (const RawCrowd::Dot& d : crowd.dots) {
      const float size = 10 * d.scale;
      const SDL_FRect dst{d.x - size / 2, d.y - size / 2, size, size};
      SDL_SetTextureAlphaMod(dots[d.kind], static_cast<Uint8>(d.alpha * 255));
      SDL_RenderCopyExF(r, dots[d.kind], nullptr, &dst, d.rotation, nullptr, SDL_FLIP_NONE);
    }
    bench::finish_frame(r);
  }
};

void BM_ParticlesVsRawSprites(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Screen screen;
  if (!screen.ok) return state.SkipWithError("no accelerated renderer");
  Crowd crowd(n);
  RawCrowd raw(n);
  constexpr int kFrames = 30;
  for (auto _ : state) {
    const bench::Pairs p = bench::side_by_side(
        15,
        [&] {
          const double t0 = bench::wall_seconds();
          for (int i = 0; i < kFrames; ++i) {
            crowd.frame();
            screen.draw(*crowd.layer);
          }
          return (bench::wall_seconds() - t0) / kFrames;
        },
        [&] {
          const double t0 = bench::wall_seconds();
          for (int i = 0; i < kFrames; ++i) {
            raw.frame();
            screen.draw(raw);
          }
          return (bench::wall_seconds() - t0) / kFrames;
        });
    bench::report(state, "particles: " + std::to_string(n) + " live, emitter vs raw sprites", p, 1e3, "ms/frame");
  }
  state.counters["live"] = static_cast<double>(crowd.particles.live_count());
}

void BM_ParticleCostPerParticle16000Vs4000(benchmark::State& state) {
  Crowd small(4000), large(16000);
  constexpr int kFrames = 20;
  for (auto _ : state) {
    const bench::Pairs p = bench::side_by_side(
        21,
        [&] {
          const double t0 = bench::wall_seconds();
          for (int i = 0; i < kFrames; ++i) large.frame();
          return (bench::wall_seconds() - t0) / kFrames / 16000;
        },
        [&] {
          const double t0 = bench::wall_seconds();
          for (int i = 0; i < kFrames; ++i) small.frame();
          return (bench::wall_seconds() - t0) / kFrames / 4000;
        });
    bench::report(state, "particles: cost per particle, 16 000 vs 4 000 live", p, 1e9, "ns/particle");
  }
}

BENCHMARK(BM_ParticlesVsRawSprites)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ParticleCostPerParticle16000Vs4000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
