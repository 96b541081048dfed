// Frame cost of the stove at its heaviest (100 kernels and popped pieces with their push
// circles, the bubbles, the flame flicker, a pop every 50 ms) against step 1 at rest, each a
// whole frame of the game (input, timers, tweens, physics, particles, sound, then drawing on
// the headless accelerated renderer at 320 x 480). Reports step2_us / step1_us as "ratio",
// both per frame, and one physics step of the full pot as "physics_us". Goal: step2_us <= 4000.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/app.h"
#include "engine/context/engine.h"
#include "engine/core/errors.h"
#include "engine/gfx/fonts.h"
#include "engine/gfx/renderer.h"
#include "scenes/game.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct Game {
  SDL_Window* window = nullptr;
  std::unique_ptr<eng::Renderer> renderer;
  std::unique_ptr<eng::Engine> engine;
  std::unique_ptr<tavimo::App> app;
  std::string dir;
  bool ok = false;

  Game() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    window = SDL_CreateWindow("bench", 0, 0, 320, 480, SDL_WINDOW_HIDDEN);
    renderer = eng::Renderer::create(window, eng::Renderer::Kind::Accelerated);
    if (!renderer) return;
    renderer->set_resource_dir(TAVIMO_RESOURCE_DIR);
    renderer->set_font_dir(eng::default_font_dir());
    eng::install_text_measurer();
    dir = (std::filesystem::temp_directory_path() / "tavimo_bench_cooking").string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    eng::EngineOptions eo;
    eo.wallclock = 1767225600;
    eo.documents_dir = eo.temp_dir = eo.photos_dir = dir;
    engine = std::make_unique<eng::Engine>(eo);
    renderer->set_letterbox(engine->letterbox);
    app = std::make_unique<tavimo::App>();
    app->apply_setting("showAds", "false");
    eng::guarded("start", [&] { app->start(); });
    engine->scenes.go_to("game");
    ok = tavimo::game_scene() != nullptr;
  }
  ~Game() {
    app.reset();
    engine.reset();
    renderer.reset();
    if (window) SDL_DestroyWindow(window);
  }

  tavimo::GameState& g() { return tavimo::game_scene()->state(); }
  eng::NodePtr obj(const char* name) { return g().objects.at(name); }

  void step() {
    engine->clock.advance_frame();
    engine->run_frame(1.0 / 60.0);
  }
  // One whole frame, drawn and waited for.
  void frame() {
    step();
    renderer->draw(*engine->stage);
    Uint32 pixel = 0;
    const SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(renderer->sdl(), &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
    benchmark::DoNotOptimize(pixel);
    SDL_RenderPresent(renderer->sdl());
  }
  void wait(double ms) {
    for (int n = static_cast<int>(std::ceil(ms / (1000.0 / 60))); n > 0; --n) step();
  }
  void touch(eng::TouchPhase phase, float x, float y) {
    engine->touch.queue({0, phase, x, y});
    step();
  }
  void tap(float x, float y) {
    touch(eng::TouchPhase::Began, x, y);
    touch(eng::TouchPhase::Ended, x, y);
  }
  void tap(const char* name) { tap(obj(name)->x, obj(name)->y); }
  void drag(const char* name, float x, float y) {
    auto n = obj(name);
    const float x0 = n->x, y0 = n->y;
    touch(eng::TouchPhase::Began, x0, y0);
    for (int i = 1; i <= 4; ++i) touch(eng::TouchPhase::Moved, x0 + (x - x0) * i / 4, y0 + (y - y0) * i / 4);
    touch(eng::TouchPhase::Ended, x, y);
  }
  // Step 1 with its cob, after the hints.
  void to_corn_at_rest() {
    if (g().current_step == 2) tap("button_back");
    wait(1000);
  }
  // The stove in the stretch of the schedule that pops on every tick.
  void to_full_pot() {
    auto& back = g().layer("back_group");
    for (bool any = true; any;) {
      any = false;
      for (auto it = back.children().rbegin(); it != back.children().rend(); ++it) {
        auto image = std::dynamic_pointer_cast<eng::Image>(*it);
        if (image && image->on_touch) {
          tap(image->x, image->y);
          any = true;
          break;
        }
      }
    }
    wait(200);
    tap("button_next");
    drag("oil_bowl", 160, 299);
    drag("corn_bowl", 160, 299);
    tap("cook_button");
    while (g().cook_progress < 40) step();
  }
};

void BM_CookingFrameAgainstCornAtRest(benchmark::State& state) {
  Game game;
  if (!game.ok) return state.SkipWithError("no accelerated renderer");
  constexpr int kFrames = 150;  // 2.5 s: pops on every tick throughout
  double corn_s = 0, pot_s = 0, physics_s = 0;
  int corn_frames = 0, pot_frames = 0, physics_steps = 0;
  for (auto _ : state) {
    game.to_corn_at_rest();
    auto t0 = Clock::now();
    for (int i = 0; i < kFrames; ++i) game.frame();
    corn_s += since(t0);
    corn_frames += kFrames;

    game.to_full_pot();
    t0 = Clock::now();
    for (int i = 0; i < kFrames; ++i) game.frame();
    pot_s += since(t0);
    pot_frames += kFrames;

    // The pot's physics on its own, as full as it gets.
    for (int i = 0; i < 60; ++i) {
      const auto p0 = Clock::now();
      game.engine->physics.update(eng::Physics::kStep);
      physics_s += since(p0);
      ++physics_steps;
    }
  }
  state.counters["step1_us"] = corn_s / corn_frames * 1e6;
  state.counters["step2_us"] = pot_s / pot_frames * 1e6;
  state.counters["ratio"] = corn_s > 0 ? (pot_s / pot_frames) / (corn_s / corn_frames) : 0;
  state.counters["physics_us"] = physics_s / physics_steps * 1e6;
  state.counters["within_4ms"] = pot_s / pot_frames <= 0.004 ? 1 : 0;
}

BENCHMARK(BM_CookingFrameAgainstCornAtRest)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
