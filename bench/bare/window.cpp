// The bare baseline of the whole-process rows: SDL opens a window with an accelerated renderer,
// presents one frame (black, or the picture given) and quits.
//   tavimo_bare_window [OUT.png [PICTURE.png]]
//     hidden (as the game headless): the frame is saved as the game saves a shot;
//   tavimo_bare_window --shown PICTURE.png
//     shown (as the game's window), with an audio device opened as the game's window opens one
//     (the real driver where there is one), the picture presented once; then it says so on
//     stdout as the game's window does under its launch switch ("first frame: cpu SECONDS").
#include <SDL.h>
#include <SDL_image.h>

#include <time.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

int main(int argc, char** argv) {
  const bool shown = argc > 1 && std::strcmp(argv[1], "--shown") == 0;
  const char* out = !shown && argc > 1 ? argv[1] : nullptr;
  const char* picture = argc > 2 ? argv[2] : nullptr;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
  SDL_AudioDeviceID audio = 0;
  if (shown && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    // The game's mixer format: 44.1 kHz, 16-bit stereo, 1024-frame buffers.
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (audio) SDL_PauseAudioDevice(audio, 0);
  }
  const Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (shown ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_HIDDEN);
  SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320, 480, flags);
  if (!window) return 1;
  SDL_Renderer* renderer = nullptr;
  for (const char* name : {"opengles2", "opengl", "software"}) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, name);
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_TARGETTEXTURE);
    if (renderer) break;
  }
  if (!renderer) return 1;
  if (shown) SDL_RenderSetVSync(renderer, 1);
  for (SDL_Event ev; SDL_PollEvent(&ev);) {
  }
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
  if (shown) {
    // As the game's window says it under its launch switch.
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    std::printf("first frame: cpu %.6f\n", static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9);
    std::fflush(stdout);
  }
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  if (audio) SDL_CloseAudioDevice(audio);
  SDL_Quit();
  return 0;
}
