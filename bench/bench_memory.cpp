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
#include "decorating/items.h"
#include "decorating/placing.h"
#include "decorating/plate.h"
#include "decorating/selector.h"
#include "engine/context/engine.h"
#include "engine/gfx/renderer.h"
#include "play/game_state.h"
#include "side_by_side.h"

namespace {

using tavimo::GameState;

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

int row_named(const std::string& name) {
  const auto& all = tavimo::items();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].name == name) return static_cast<int>(i) + 1;
  return 0;
}

// The frame's buttons are not on this tree: asking for them does nothing.
struct NoFrame : tavimo::Frame {
  void update_nav_buttons() override {}
  void hide_nav_buttons() override {}
};

struct Session {
  SDL_Window* window = nullptr;
  std::unique_ptr<eng::Renderer> renderer;
  std::unique_ptr<eng::Engine> engine;
  NoFrame no_frame;
  std::unique_ptr<GameState> state;
  eng::GroupPtr root = eng::Group::create();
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
    state = std::make_unique<GameState>(no_frame);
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
    for (int i = 0; i < 20; ++i) {
      select_item(g, row_named(rows[i % 5]));
      const float x = static_cast<float>(engine->random_range(70, 250));
      const float y = static_cast<float>(engine->random_range(200, 380));
      g.layer("back_group").on_touch({1, eng::TouchPhase::Began, x, y, x, y, nullptr});
      g.layer("back_group").on_touch({1, eng::TouchPhase::Ended, x, y, x, y, nullptr});
    }
    g.remove_dish_touch();
    ok = g.placed_items.size() == 20;
  }
  ~Session() {
    state.reset();
    root->clear();
    engine.reset();
    renderer.reset();
    if (window) SDL_DestroyWindow(window);
  }

  void frame() {
    engine->clock.advance_frame();
    engine->run_frame(1.0 / 60.0);
    renderer->draw(*root);
    renderer->present();
  }

  // Into eating, a few bites while the crumbs fly, and back to decorating.
  void visit() {
    GameState& g = *state;
    g.current_step = 5;
    create_eat_particles(g);
    start_eating(g);
    for (int i = 0; i < 40; ++i) {
      if (i % 10 == 5) {
        const float x = static_cast<float>(100 + 12 * (i / 10)), y = 290;
        tavimo::touch_bite(g, {1, eng::TouchPhase::Began, x, y, x, y, nullptr});
      }
      frame();
    }
    g.current_step = 4;
    backToLobby(g);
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
