/*
 * Decodes a picture held in memory just to learn its pixel size; the surface is dropped on return.
 */
#include "engine/gfx/picture_decode.h"

#include <SDL.h>
#include <SDL_image.h>

#include <climits>

#include "engine/gfx/sdl_handles.h"

namespace eng {

std::optional<std::pair<int, int>> decoded_picture_size(const std::string& bytes, bool png) {
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return std::nullopt;
  // The 1 makes the loader close rw even when decoding fails.
  const SurfacePtr surface(IMG_LoadTyped_RW(rw, 1, png ? "PNG" : "JPG"));
  if (!surface) return std::nullopt;
  return std::make_pair(surface->w, surface->h);
}

}  // namespace eng
