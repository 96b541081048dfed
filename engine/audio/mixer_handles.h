#pragma once
#include <SDL.h>
#include <SDL_mixer.h>

#include <memory>

// Owners of SDL_mixer handles and the streams they read: each frees its handle with the
// library's own call.
namespace eng {

struct MixerFree {
  void operator()(Mix_Chunk* p) const { Mix_FreeChunk(p); }
  void operator()(Mix_Music* p) const { Mix_FreeMusic(p); }
  void operator()(SDL_RWops* p) const { SDL_RWclose(p); }
};

using ChunkPtr = std::unique_ptr<Mix_Chunk, MixerFree>;
using MusicPtr = std::unique_ptr<Mix_Music, MixerFree>;
using StreamPtr = std::unique_ptr<SDL_RWops, MixerFree>;

}  // namespace eng
