// The bare baseline of the window row: a shown SDL window with an accelerated renderer, vsync
// asked for, drawing a few rectangles a frame and paced at 60 Hz as the game's window is, for
// FRAMES frames; times each frame from one frame's end to the next and writes the longest (the
// first left out), the 99th percentile and the count to OUT, as the game's window run does, and
// to OUT.span the frames a second: the average and the worst whole second.
//   tavimo_bare_frames FRAMES OUT
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const int frames = std::atoi(argv[1]);
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320, 480, 0);
  if (!window) return 1;
  SDL_Renderer* renderer = nullptr;
  for (const char* name : {"opengles2", "opengl", "software"}) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, name);
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
    if (renderer) break;
  }
  if (!renderer) return 1;
  SDL_RenderSetVSync(renderer, 1);
  const Uint64 freq = SDL_GetPerformanceFrequency(), t0 = SDL_GetPerformanceCounter();
  Uint64 last = 0;
  std::vector<double> ms;
  for (int f = 1; f <= frames; ++f) {
    for (SDL_Event ev; SDL_PollEvent(&ev);) {
    }
    const Uint64 now = SDL_GetPerformanceCounter();
    if (last) ms.push_back(static_cast<double>(now - last) * 1000.0 / static_cast<double>(freq));
    last = now;
    SDL_SetRenderDrawColor(renderer, 30, 20, 10, 255);
    SDL_RenderClear(renderer);
    for (int i = 0; i < 20; ++i) {
      const SDL_Rect r{(f * 3 + i * 13) % 300, (i * 23) % 460, 20, 20};
      SDL_SetRenderDrawColor(renderer, static_cast<Uint8>(i * 12), 200, 90, 255);
      SDL_RenderFillRect(renderer, &r);
    }
    SDL_RenderPresent(renderer);
    const double due = f / 60.0;
    const double real = static_cast<double>(SDL_GetPerformanceCounter() - t0) / static_cast<double>(freq);
    if (due > real) SDL_Delay(static_cast<Uint32>((due - real) * 1000));
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  if (!ms.empty()) ms.erase(ms.begin());
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  const double longest = sorted.empty() ? 0 : sorted.back();
  const double p99 = sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
  const long over = std::count_if(ms.begin(), ms.end(), [](double v) { return v > 33.4; });
  FILE* out = std::fopen(argv[2], "w");
  if (!out) return 1;
  std::fprintf(out, "%g %g %zu %ld\n", longest, p99, ms.size(), over);
  std::fclose(out);
  // Whole seconds from the end of the first frame, as the game's window run counts them.
  double in_this = 0, total = 0;
  int worst = -1, count = 0;
  for (double v : ms) {
    in_this += v;
    total += v;
    while (in_this >= 1000) {
      worst = worst < 0 ? count : std::min(worst, count);
      count = 0;
      in_this -= 1000;
    }
    ++count;
  }
  FILE* span = std::fopen((std::string(argv[2]) + ".span").c_str(), "w");
  if (!span) return 1;
  std::fprintf(span, "%g %d %g\n", total > 0 ? static_cast<double>(ms.size()) * 1000 / total : 0, worst, total / 1000);
  std::fclose(span);
  return 0;
}
