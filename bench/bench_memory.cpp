// Memory over a long session on the headless accelerated renderer at 320 x 480: the dish
// decorated once, then eaten and left again and again (step 5 and back to step 4), every frame
// drawn and presented as the window does. The row is the resident memory after 200 visits against
// that after 5 (1.00 is flat), in MiB.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "cooking/eating.h"
#include "decorating/placing.h"
#include "decorating/plate.h"
#include "decorating/selector.h"
#include "dish.h"
#include "engine/context/engine.h"
#include "engine/gfx/renderer.h"
#include "items/items.h"
#include "play/game_state.h"
#include "side_by_side.h"

namespace {

// Resident memory of this process, in MB.
double resident_mb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      double kb = 0;
      status >> kb;
      return kb / 1024.0;
    }
    std::getline(status, key);
  }
  return 0;
}

struct Session {
  SDL_Window* window = nullptr;
  std::unique_ptr<eng::Renderer> renderer;
  std::unique_ptr<eng::Engine> engine;
  std::unique_ptr<bench::Dish> dish;
  bool ok = false;

  Session() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    IMG_Init(IMG_INIT_PNG);
    window = SDL_CreateWindow("bench memory", 0, 0, 320, 480, SDL_WINDOW_HIDDEN);
    renderer = eng::Renderer::create(window, eng::Renderer::Kind::Accelerated);
    if (!renderer) return;
    renderer->set_resource_dir(TAVIMO_RESOURCE_DIR);
    eng::EngineOptions o;
    o.simulated = true;
    o.seed = 11;
    engine = std::make_unique<eng::Engine>(o);
    dish = std::make_unique<bench::Dish>(20, false);
    ok = dish->state->placed_items.size() == 20;
  }
  ~Session() {
    dish.reset();
    engine.reset();
    renderer.reset();
    if (window) SDL_DestroyWindow(window);
  }

  void frame() {
    engine->clock.advance_frame();
    engine->run_frame(1.0 / 60.0);
    renderer->draw(*dish->root);
    renderer->present();
  }

  // Into eating, a few bites while the crumbs fly, and back to decorating.
  void visit() {
    dish->start();
    for (int i = 0; i < 40; ++i) {
      if (i % 10 == 5) dish->bite(static_cast<float>(100 + 12 * (i / 10)), 290);
      frame();
    }
    dish->leave();
    for (int i = 0; i < 20; ++i) frame();
  }
};

void BM_EatingVisitsMemory(benchmark::State& state) {
  for (auto _ : state) {
    Session s;
    if (!s.ok) return state.SkipWithError("no accelerated renderer");
    for (int i = 0; i < 5; ++i) s.visit();
    const double after_5 = resident_mb();
    for (int i = 5; i < 200; ++i) s.visit();
    const double after_200 = resident_mb();
    bench::Pairs p;
    p.add(after_200, after_5);
    bench::report(state, "memory over 200 visits to eating vs after 5 (flat: 1.00)", p, 1, "MiB resident");
  }
}

BENCHMARK(BM_EatingVisitsMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
