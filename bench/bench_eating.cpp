// Eating, on the headless renderers at 320 x 480.
//   a bite (the mark erased from the eating canvas, the crumbs, and the frame that shows it) on
//     a dish decorated with 50 items, accelerated renderer, against a bare program that erases
//     one sprite on a render target and redraws the target;
//   the start of eating (the dish taken into the eating canvas and its first drawing) with 0, 50
//     and 200 items, software renderer, against a bare program that draws the same sprites into
//     a window-sized render target and shows it.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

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
#include "sprites.h"

namespace {

constexpr int kDecorations = 50;
constexpr int kWidth = 320, kHeight = 480;

using bench::Dish;

// The bare side's canvas: a window-sized render target with the sprites drawn into it once.
SDL_Texture* drawn_into_target(SDL_Renderer* r, const bench::Textures& textures,
                               const std::vector<bench::Sprite>& items) {
  SDL_Texture* target = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, kWidth, kHeight);
  SDL_SetTextureBlendMode(target, SDL_BLENDMODE_BLEND);
  SDL_SetRenderTarget(r, target);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
  SDL_RenderClear(r);
  textures.draw(items);
  SDL_SetRenderTarget(r, nullptr);
  return target;
}

struct Screen {
  SDL_Window* window = nullptr;
  std::unique_ptr<eng::Renderer> renderer;
  Screen(eng::Renderer::Kind kind, const char* title) {
    window = SDL_CreateWindow(title, 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
    renderer = eng::Renderer::create(window, kind);
    if (renderer) renderer->set_resource_dir(TAVIMO_RESOURCE_DIR);
  }
  ~Screen() {
    renderer.reset();
    if (window) SDL_DestroyWindow(window);
  }
  SDL_Renderer* sdl() const { return renderer->sdl(); }
};

struct Bench {
  std::unique_ptr<Screen> gpu, cpu;
  std::unique_ptr<eng::Engine> engine;
  bool ok = false;

  Bench() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    IMG_Init(IMG_INIT_PNG);
    gpu = std::make_unique<Screen>(eng::Renderer::Kind::Accelerated, "bench eating");
    cpu = std::make_unique<Screen>(eng::Renderer::Kind::Software, "bench eating software");
    eng::EngineOptions o;
    o.simulated = true;
    o.seed = 5;
    engine = std::make_unique<eng::Engine>(o);
    ok = gpu->renderer && cpu->renderer;
  }
  ~Bench() {
    engine.reset();
    gpu.reset();
    cpu.reset();
  }

  void frame(Dish& dish, Screen& screen) {
    engine->clock.advance_frame();
    engine->run_frame(1.0 / 60.0);
    screen.renderer->draw(*dish.root);
    bench::finish_frame(screen.sdl());
  }

  // The same bites on both sides: a walk over the heap.
  static eng::Point spot(int i) {
    return {static_cast<float>(90 + (i * 37) % 140), static_cast<float>(220 + (i * 53) % 140)};
  }
};

// What the dish's items draw, as sprites in window pixels.
std::vector<bench::Sprite> dish_sprites(Dish& dish, bench::TextureNames& names) {
  std::vector<bench::Sprite> out;
  bench::SpriteRecorder rec(out, names);
  eng::Group& eat = *dish.state->layers.eat_group;
  eng::paint_tree(eat, eat.parent() ? eat.parent()->world_transform() : eng::Affine{}, 1, rec);
  return out;
}

void BM_BiteVsBareErase(benchmark::State& state) {
  Bench b;
  if (!b.ok) return state.SkipWithError("no renderers");
  Screen& screen = *b.gpu;
  // The bare side's dish: the same items, drawn once into a render target.
  bench::TextureNames names;
  Dish plain(kDecorations, false);
  const std::vector<bench::Sprite> items = dish_sprites(plain, names);
  const int bite_texture = names.emplace(tavimo::kBiteImage, static_cast<int>(names.size())).first->second;
  const bench::Textures textures(screen.sdl(), names, TAVIMO_RESOURCE_DIR);
  SDL_Texture* target = drawn_into_target(screen.sdl(), textures, items);
  plain.leave();

  Dish dish(kDecorations);
  for (int i = 0; i < 3; ++i) b.frame(dish, screen);  // textures made, the canvas drawn in full
  constexpr int kBites = 20;
  int i = 0, j = 0;
  for (auto _ : state) {
    const bench::Pairs p = bench::side_by_side(
        15,
        [&] {
          const double t0 = bench::wall_seconds();
          for (int k = 0; k < kBites; ++k) {
            const eng::Point at = Bench::spot(i++);
            dish.bite(at.x, at.y);
            b.frame(dish, screen);
          }
          return (bench::wall_seconds() - t0) / kBites;
        },
        [&] {
          const double t0 = bench::wall_seconds();
          for (int k = 0; k < kBites; ++k) {
            const eng::Point at = Bench::spot(j++);
            bench::Sprite bite;
            bite.texture = bite_texture;
            bite.dst = {at.x - tavimo::kBiteWidth / 2, at.y - tavimo::kBiteHeight / 2, tavimo::kBiteWidth,
                        tavimo::kBiteHeight};
            bite.erase = true;
            SDL_SetRenderTarget(screen.sdl(), target);
            textures.draw(bite);
            SDL_SetRenderTarget(screen.sdl(), nullptr);
            SDL_SetRenderDrawColor(screen.sdl(), 0, 0, 0, 255);
            SDL_RenderClear(screen.sdl());
            SDL_RenderCopy(screen.sdl(), target, nullptr, nullptr);
            bench::finish_frame(screen.sdl());
          }
          return (bench::wall_seconds() - t0) / kBites;
        });
    bench::report(state, "a bite (50 items) vs bare erase on a render target", p, 1e6, "us/bite");
  }
  SDL_DestroyTexture(target);
}

void BM_EatingStartVsBareTarget(benchmark::State& state) {
  Bench b;
  if (!b.ok) return state.SkipWithError("no renderers");
  Screen& screen = *b.cpu;
  const int n = static_cast<int>(state.range(0));
  Dish dish(n, false);
  bench::TextureNames names;
  const std::vector<bench::Sprite> items = dish_sprites(dish, names);
  const bench::Textures textures(screen.sdl(), names, TAVIMO_RESOURCE_DIR);
  // Pictures loaded and the spare canvas made once, as by a first visit.
  dish.start();
  b.frame(dish, screen);
  dish.leave();
  b.frame(dish, screen);
  for (auto _ : state) {
    const bench::Pairs p = bench::side_by_side(
        9,
        [&] {
          const double t0 = bench::wall_seconds();
          dish.start();
          b.frame(dish, screen);
          const double t = bench::wall_seconds() - t0;
          dish.leave();
          b.frame(dish, screen);
          return t;
        },
        [&] {
          const double t0 = bench::wall_seconds();
          SDL_Texture* target = drawn_into_target(screen.sdl(), textures, items);
          SDL_SetRenderDrawColor(screen.sdl(), 0, 0, 0, 255);
          SDL_RenderClear(screen.sdl());
          SDL_RenderCopy(screen.sdl(), target, nullptr, nullptr);
          bench::finish_frame(screen.sdl());
          SDL_DestroyTexture(target);
          return bench::wall_seconds() - t0;
        });
    bench::report(state, "start of eating, " + std::to_string(n) + " items, software, vs bare target", p, 1e3, "ms");
  }
  state.counters["items"] = static_cast<double>(dish.state->placed_items.size());
}

BENCHMARK(BM_BiteVsBareErase)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_EatingStartVsBareTarget)->Arg(0)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
