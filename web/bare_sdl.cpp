// The yardstick for the page's start-up time: SDL alone, linked as the game is, presenting one
// cleared frame in the same canvas. The page records when that frame is shown.
#include <SDL.h>
#include <emscripten.h>

EM_JS(void, page_first_frame, (), { Module.tavimo.firstFrame(); });

int main() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window =
      SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320, 480, SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  if (!renderer) return 1;
  SDL_SetRenderDrawColor(renderer, 255, 200, 80, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  page_first_frame();
  return 0;
}
