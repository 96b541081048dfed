// Cost of one bite (the mark added to the eating canvas, the crumbs, and the frame that shows it)
// on a dish decorated with 50 placed items, against the same bite on a bare dish, on the
// headless accelerated renderer at 320 x 480. The interleaved benchmark reports
// decorated time / bare time as the counter "ratio" (goal at most 1.10): the decorations sit in
// the canvas and are not drawn again for a bite.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cooking/eating.h"
#include "decorating/items.h"
#include "decorating/placing.h"
#include "decorating/plate.h"
#include "decorating/selector.h"
#include "engine/context/engine.h"
#include "engine/gfx/renderer.h"
#include "play/game_state.h"

namespace {

using tavimo::GameState;

constexpr int kDecorations = 50;

int row_named(const std::string& name) {
  const auto& all = tavimo::items();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].name == name) return static_cast<int>(i) + 1;
  return 0;
}

// One dish on its own display tree, eaten.
// The frame's buttons are not on this tree: asking for them does nothing.
struct NoFrame : tavimo::Frame {
  void update_nav_buttons() override {}
  void hide_nav_buttons() override {}
};

struct Dish {
  NoFrame frame;
  std::unique_ptr<GameState> state = std::make_unique<GameState>(frame);
  eng::GroupPtr root = eng::Group::create();

  explicit Dish(int decorations) {
    GameState& g = *state;
    auto main = eng::Group::create();
    main->name = "main_group";
    root->insert(main);
    g.layers["main_group"] = main;
    for (const auto& name : tavimo::layer_names()) {
      auto layer = eng::Group::create();
      layer->name = name;
      main->insert(layer);
      g.layers[name] = layer;
    }
    tavimo::install_eating(g);
    tavimo::install_selector(g);
    tavimo::install_placing(g);
    g.current_step = 4;
    setup_plate_step(g);
    const char* rows[] = {"candy-1", "candy-6", "sprinkles-2", "candy-8", "sprinkles-4"};
    auto& e = eng::engine();
    for (int i = 0; i < decorations; ++i) {
      select_item(g, row_named(rows[i % 5]));
      const float x = static_cast<float>(e.random_range(70, 250)), y = static_cast<float>(e.random_range(200, 380));
      g.layer("back_group").on_touch({1, eng::TouchPhase::Began, x, y, x, y, nullptr});
      g.layer("back_group").on_touch({1, eng::TouchPhase::Ended, x, y, x, y, nullptr});
    }
    g.current_step = 5;
    g.remove_dish_touch();
    create_eat_particles(g);
    start_eating(g);
  }
  ~Dish() {
    state.reset();
    root->clear();
  }
  void bite(float x, float y) { tavimo::touch_bite(*state, {1, eng::TouchPhase::Began, x, y, x, y, nullptr}); }
};

struct Bench {
  SDL_Window* window = nullptr;
  std::unique_ptr<eng::Renderer> renderer;
  std::unique_ptr<eng::Engine> engine;
  std::unique_ptr<Dish> bare, decorated;
  bool ok = false;

  Bench() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    IMG_Init(IMG_INIT_PNG);
    window = SDL_CreateWindow("bench eating", 0, 0, 320, 480, SDL_WINDOW_HIDDEN);
    renderer = eng::Renderer::create(window, eng::Renderer::Kind::Accelerated);
    if (!renderer) return;
    renderer->set_resource_dir(TAVIMO_RESOURCE_DIR);
    eng::EngineOptions o;
    o.simulated = true;
    o.seed = 5;
    engine = std::make_unique<eng::Engine>(o);
    bare = std::make_unique<Dish>(0);
    decorated = std::make_unique<Dish>(kDecorations);
    ok = decorated->state->placed_items.size() == kDecorations && decorated->state->snapshot && bare->state->snapshot;
    // The first frames make the textures and the canvases' first full drawing.
    for (int i = 0; i < 3; ++i) {
      frame(*bare);
      frame(*decorated);
    }
  }
  ~Bench() {
    bare.reset();
    decorated.reset();
    engine.reset();
    renderer.reset();
    if (window) SDL_DestroyWindow(window);
  }

  void frame(Dish& dish) {
    engine->clock.advance_frame();
    engine->run_frame(1.0 / 60.0);
    renderer->draw(*dish.root);
    Uint32 pixel = 0;
    const SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(renderer->sdl(), &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4);  // waits for the GPU
    benchmark::DoNotOptimize(pixel);
    SDL_RenderPresent(renderer->sdl());
  }

  // The same bites on both dishes: a walk over the heap.
  eng::Point spot(int i) const {
    return {static_cast<float>(90 + (i * 37) % 140), static_cast<float>(220 + (i * 53) % 140)};
  }
  void bite_frame(Dish& dish, int i) {
    const eng::Point p = spot(i);
    dish.bite(p.x, p.y);
    frame(dish);
  }
};

Bench& bench() {
  static Bench b;
  return b;
}

double seconds(const std::chrono::steady_clock::time_point& t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_BiteBareDish(benchmark::State& state) {
  Bench& b = bench();
  if (!b.ok) return state.SkipWithError("no accelerated renderer");
  int i = 0;
  for (auto _ : state) b.bite_frame(*b.bare, i++);
}

void BM_BiteDecoratedDish(benchmark::State& state) {
  Bench& b = bench();
  if (!b.ok) return state.SkipWithError("no accelerated renderer");
  int i = 0;
  for (auto _ : state) b.bite_frame(*b.decorated, i++);
}

// Both in one loop, alternating which goes first, so drift in the machine hits both alike.
void BM_BiteDecoratedVsBare(benchmark::State& state) {
  Bench& b = bench();
  if (!b.ok) return state.SkipWithError("no accelerated renderer");
  double bare_s = 0, decorated_s = 0;
  int i = 0;
  bool decorated_first = false;
  for (auto _ : state) {
    for (int pass = 0; pass < 2; ++pass) {
      const bool decorated = (pass == 0) == decorated_first;
      const auto t0 = std::chrono::steady_clock::now();
      b.bite_frame(decorated ? *b.decorated : *b.bare, i);
      (decorated ? decorated_s : bare_s) += seconds(t0);
    }
    ++i;
    decorated_first = !decorated_first;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["bare_us_per_bite"] = bare_s / n * 1e6;
  state.counters["decorated_us_per_bite"] = decorated_s / n * 1e6;
  state.counters["ratio"] = bare_s > 0 ? decorated_s / bare_s : 0;
}

BENCHMARK(BM_BiteBareDish)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BiteDecoratedDish)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BiteDecoratedVsBare)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
