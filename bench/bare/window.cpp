// The bare baseline of the whole-process rows: SDL opens a hidden window with an accelerated
// renderer (as the game headless does), presents one frame (black, or the picture given) and
// saves it as the game saves a shot, and quits.
//   tavimo_bare_window [OUT.png [PICTURE.png]]
#include <SDL.h>
#include <SDL_image.h>

#include <initializer_list>


int main(int argc, char** argv) {
  const char* out = argc > 1 ? argv[1] : nullptr;
  const char* picture = argc > 2 ? argv[2] : nullptr;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320, 480,
                                        SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (!window) return 1;
  SDL_Renderer* renderer = nullptr;
  for (const char* name : {"opengles2", "opengl", "software"}) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, name);
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
    if (renderer) break;
  }
  if (!renderer) return 1;
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  if (picture) {
    if (SDL_Texture* t = IMG_LoadTexture(renderer, picture)) {
      SDL_RenderCopy(renderer, t, nullptr, nullptr);
      SDL_DestroyTexture(t);
    }
  }
  if (out) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 320, 480, 32, SDL_PIXELFORMAT_RGBA32);
    if (s && SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels, s->pitch) == 0)
      IMG_SavePNG(s, out);
    SDL_FreeSurface(s);
  }
  SDL_RenderPresent(renderer);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
