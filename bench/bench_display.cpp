// Frame cost of 250 rotated 30 x 30 images over a 360 x 570 background, drawn through our
// display tree, against a raw SDL loop drawing the same pictures with SDL_RenderCopyEx, on
// the headless accelerated renderer at 320 x 480.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/gfx/renderer.h"
#include "side_by_side.h"

namespace {

constexpr int kSprites = 250;
constexpr int kKinds = 3;  // kernel pictures, mixed at random as on a plate

// x and y are the centre; rotation is in degrees and spin is the degrees added per frame.
struct Sprite {
  float x, y, rotation, spin;
  int kind;
};

void write_png(const std::string& path, int w, int h, Uint8 r, Uint8 g, Uint8 b) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Uint8* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
      // A disc around the middle. At 30 x 30 the limit is 15 x 15 = 225: pixel (15, 1) gives 196
      // and is inside, while (15, 0) gives 225 and is not.
      const bool inside = (x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2) < (w / 2) * (h / 2);
      p[0] = static_cast<Uint8>(r ^ (x * 3)), p[1] = static_cast<Uint8>(g ^ (y * 5)), p[2] = b;
      // Outside the disc a small picture is transparent, so the sprites need blending. Anything
      // wider than 100, such as the table, is opaque to its corners.
      p[3] = inside || w > 100 ? 255 : 0;
    }
  IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
}

// One window, renderer, tree and raw texture set for the whole run.
struct Stage {
  SDL_Window* window = nullptr;
  std::unique_ptr<eng::Renderer> renderer;
  std::string dir;
  eng::GroupPtr root = eng::Group::create();
  std::vector<eng::ImagePtr> images;
  std::vector<Sprite> sprites;
  SDL_Texture* raw_background = nullptr;
  SDL_Texture* raw_kinds[kKinds] = {};
  bool ok = false;

  Stage() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
    IMG_Init(IMG_INIT_PNG);
    window = SDL_CreateWindow("bench", 0, 0, 320, 480, SDL_WINDOW_HIDDEN);
    renderer = eng::Renderer::create(window, eng::Renderer::Kind::Accelerated);
    if (!renderer) return;
    dir = (std::filesystem::temp_directory_path() / "tavimo_bench_display").string();
    std::filesystem::create_directories(dir);
    write_png(dir + "/table.png", 360, 570, 90, 60, 30);
    for (int k = 0; k < kKinds; ++k)
      write_png(dir + "/kernel" + std::to_string(k) + ".png", 30, 30, 250, 230, static_cast<Uint8>(60 * k));
    renderer->set_resource_dir(dir);

    auto table = eng::Image::create("table.png", 360, 570);
    table->x = 160, table->y = 240;
    // Inserted before the kernels so that it lies behind them, as the raw loop also draws its
    // background first.
    root->insert(table);
    unsigned seed = 12345;
    const auto next = [&seed] {
      // A fixed seed and wrapping unsigned arithmetic give the same layout on every run. Sixteen
      // bits of the state are scaled to 0..1, both ends included.
      seed = seed * 1103515245u + 12345u;
      return static_cast<float>((seed >> 8) & 0xffff) / 65535.0f;
    };
    for (int i = 0; i < kSprites; ++i) {
      // Braces evaluate left to right, so the draws keep their order. x falls in 20..300, y in
      // 40..440 and spin in -3..3. next() can return exactly 1, which would make kind 3; the
      // remainder turns that into 0.
      Sprite s{20 + next() * 280, 40 + next() * 400, next() * 360, next() * 6 - 3,
               static_cast<int>(next() * kKinds) % kKinds};
      sprites.push_back(s);
      auto img = eng::Image::create("kernel" + std::to_string(s.kind) + ".png", 30, 30);
      img->x = s.x, img->y = s.y, img->rotation = s.rotation;
      root->insert(img);
      images.push_back(img);
    }
    raw_background = IMG_LoadTexture(renderer->sdl(), (dir + "/table.png").c_str());
    for (int k = 0; k < kKinds; ++k) {
      raw_kinds[k] = IMG_LoadTexture(renderer->sdl(), (dir + "/kernel" + std::to_string(k) + ".png").c_str());
      SDL_SetTextureBlendMode(raw_kinds[k], SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(raw_kinds[k], SDL_ScaleModeLinear);
    }
    SDL_SetTextureScaleMode(raw_background, SDL_ScaleModeLinear);
    ok = raw_background && raw_kinds[kKinds - 1];
  }

  // Waits until the GPU has drawn the frame, then shows it.
  void finish() {
    Uint32 pixel = 0;
    const SDL_Rect one{0, 0, 1, 1};
    SDL_RenderReadPixels(renderer->sdl(), &one, SDL_PIXELFORMAT_RGBA32, &pixel, 4);
    benchmark::DoNotOptimize(pixel);
    SDL_RenderPresent(renderer->sdl());
  }

  // The same motion on both sides: every sprite turns a little each frame.
  void spin(int frame) {
    for (int i = 0; i < kSprites; ++i) {
      // The angle is kept in sprites and copied to the image, so tree and raw loop draw from the
      // same value whichever of them runs next.
      sprites[i].rotation = sprites[i].rotation + sprites[i].spin;
      images[i]->rotation = sprites[i].rotation;
    }
    (void)frame;
  }

  void tree_frame() {
    renderer->draw(*root);
    finish();
  }

  void raw_frame() {
    SDL_Renderer* r = renderer->sdl();
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    // The top left corner for a centre at (160, 240), where the tree has its table: (-20, -45), so
    // the picture overhangs the 320 x 480 window on all sides.
    const SDL_FRect back{160 - 180, 240 - 285, 360, 570};
    SDL_RenderCopyF(r, raw_background, nullptr, &back);
    for (const Sprite& s : sprites) {
      const SDL_FRect dst{s.x - 15, s.y - 15, 30, 30};
      // A null centre turns the sprite about the middle of dst, which is (s.x, s.y).
      SDL_RenderCopyExF(r, raw_kinds[s.kind], nullptr, &dst, s.rotation, nullptr, SDL_FLIP_NONE);
    }
    finish();
  }
};

// Built on the first call and kept until the process ends. A failed setup is kept too, with ok
// false, and is not tried again.
Stage& stage() {
  static Stage s;
  return s;
}

// Both in turn, A B A B: 60 frames of the tree against 60 raw frames, medians of 21 pairs.
void BM_DisplayTreeVsRawSdl(benchmark::State& state) {
  Stage& s = stage();
  if (!s.ok) return state.SkipWithError("no accelerated renderer");
  constexpr int kFrames = 60;
  int frame = 0;
  // Returns the mean seconds per frame. spin() is timed on both sides and moves both sets of
  // angles, so its cost weighs equally on each.
  const auto run = [&](bool tree) {
    const double t0 = bench::wall_seconds();
    for (int i = 0; i < kFrames; ++i) {
      s.spin(frame++);
      tree ? s.tree_frame() : s.raw_frame();
    }
    return (bench::wall_seconds() - t0) / kFrames;
  };
  for (auto _ : state) {
    // The 21 pairs draw 21 x 2 x 60 = 2520 frames within a single benchmark iteration.
    const bench::Pairs p = bench::side_by_side(
        21, [&] { return run(true); }, [&] { return run(false); });
    bench::report(state, "drawing: 250 turned sprites, tree vs raw SDL", p, 1e6, "us/frame");
  }
}

BENCHMARK(BM_DisplayTreeVsRawSdl)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
