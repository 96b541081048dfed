#pragma once
#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>

// Owners of SDL, SDL_image and SDL_ttf handles: each frees its handle with the library's own call.
namespace eng {

struct SdlFree {
  void operator()(SDL_Window* p) const { SDL_DestroyWindow(p); }
  void operator()(SDL_Renderer* p) const { SDL_DestroyRenderer(p); }
  void operator()(SDL_Texture* p) const { SDL_DestroyTexture(p); }
  void operator()(SDL_Surface* p) const { SDL_FreeSurface(p); }
  void operator()(SDL_RWops* p) const { SDL_RWclose(p); }
  void operator()(TTF_Font* p) const {
    // A face holds FreeType state: once the library is down there is nothing left to close.
    if (TTF_WasInit()) TTF_CloseFont(p);
  }
  void operator()(char* p) const { SDL_free(p); }
};

using WindowPtr = std::unique_ptr<SDL_Window, SdlFree>;
using RendererPtr = std::unique_ptr<SDL_Renderer, SdlFree>;
using TexturePtr = std::unique_ptr<SDL_Texture, SdlFree>;
using SurfacePtr = std::unique_ptr<SDL_Surface, SdlFree>;
using RWopsPtr = std::unique_ptr<SDL_RWops, SdlFree>;
using FontPtr = std::unique_ptr<TTF_Font, SdlFree>;
// A text SDL allocated (SDL_GetPrefPath, ...).
using SdlText = std::unique_ptr<char, SdlFree>;

}  // namespace eng
