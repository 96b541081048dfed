#include "engine/audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

namespace eng {

namespace {

// SDL_mixer is process-wide: one open device, one set of channels. Every Audio holds a
// reference; the last one closes it. Only one Mixer-backed Audio drives the channels.
struct Session {
  int refs = 0;
  bool open = false;
  bool inited_sdl_audio = false;  // we started SDL's audio subsystem, so we stop it
  bool forced_dummy = false;      // opened on the dummy driver for a simulated run
  const void* device_owner = nullptr;
  int freq = 0;
  int channels = 0;
  Uint16 format = 0;
};

Session& session() {
  static Session s;
  return s;
}

bool init_sdl_audio(bool dummy) {
  if (!dummy) return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  // A simulated run must never take the real device; the hint outranks the environment
  // only for this call.
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  const bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  return ok;
}

// The sound libraries under SDL (ALSA above all) print their own complaints straight to the
// process's stderr while SDL tries a device. Those are held in a file and shown only when the
// device opens after all; a device that does not open gets one line of ours instead.
class HeldStderr {
 public:
  HeldStderr() {
    std::fflush(stderr);
    held_ = std::tmpfile();
    saved_ = held_ ? dup(STDERR_FILENO) : -1;
    if (saved_ < 0 || dup2(fileno(held_), STDERR_FILENO) < 0) release(false);
  }
  HeldStderr(const HeldStderr&) = delete;
  HeldStderr& operator=(const HeldStderr&) = delete;
  ~HeldStderr() { release(true); }

  // Gives stderr back; with `show`, writes out what was held.
  void release(bool show) {
    if (saved_ >= 0) {
      std::fflush(stderr);
      dup2(saved_, STDERR_FILENO);
      close(saved_);
      saved_ = -1;
      if (show) {
        std::rewind(held_);
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, held_)) > 0;) std::fwrite(buf, 1, n, stderr);
      }
    }
    if (held_) std::fclose(held_);
    held_ = nullptr;
  }

 private:
  std::FILE* held_ = nullptr;
  int saved_ = -1;
};

void acquire_session(bool simulated) {
  Session& s = session();
  if (s.refs++ > 0) return;
  s.forced_dummy = false;
  std::optional<HeldStderr> held;
  if (!simulated) held.emplace();
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    bool ok = init_sdl_audio(simulated);
    if (ok) {
      s.forced_dummy = simulated;
    } else if (simulated) {
      ok = init_sdl_audio(false);  // any driver will do to decode
    }
    if (!ok) {
      if (held) held->release(false);
      return;
    }
    s.inited_sdl_audio = true;
  }
#ifdef __EMSCRIPTEN__
  const int wanted = MIX_INIT_OGG;  // a page ships only the .ogg sounds
#else
  const int wanted = MIX_INIT_MP3 | MIX_INIT_OGG;
#endif
  const bool decoders = (Mix_Init(wanted) & wanted) == wanted;
  const std::string decoder_error = decoders ? "" : Mix_GetError();
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0) {
    s.open = Mix_QuerySpec(&s.freq, &s.format, &s.channels) != 0 && s.freq > 0 && s.channels > 0;
    if (!s.open) Mix_CloseAudio();
  }
  if (held) held->release(s.open);
  static bool told = false;
  if (!decoders && !told && (!held || s.open)) {
    std::fprintf(stderr, "audio: mp3/ogg decoding unavailable: %s\n", decoder_error.c_str());
    told = true;
  }
}

void release_session() {
  Session& s = session();
  if (s.refs == 0 || --s.refs > 0) return;
  if (s.open) Mix_CloseAudio();
  Mix_Quit();
  if (s.inited_sdl_audio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  s = Session{};
}

int64_t chunk_length_us(const Mix_Chunk& chunk) {
  const Session& s = session();
  const int64_t frame_bytes = static_cast<int64_t>(SDL_AUDIO_BITSIZE(s.format) / 8) * s.channels;
  if (frame_bytes <= 0 || s.freq <= 0) return 0;
  const int64_t frames = static_cast<int64_t>(chunk.alen) / frame_bytes;
  return frames * 1000000 / s.freq;
}

const std::string kNoKey;

}  // namespace

Audio::Audio(Backend backend, const Clock& clock, int count)
    : backend_(backend), clock_(clock), channels_(static_cast<size_t>(std::max(0, count))) {
  Session& s = session();
  if (backend_ == Backend::Mixer) {
    acquire_session(false);
    const char* why = nullptr;
    if (!s.open) {
      why = "no sound device opens";
    } else if (s.device_owner != nullptr) {
      why = "another mixer holds the channels";
    } else if (s.forced_dummy) {
      why = "the device is held by a simulated mixer";
    }
    if (why != nullptr) {
      // Without a device the sounds still load and time on SDL's dummy driver.
      std::fprintf(stderr, "audio: %s%s%s; sound is simulated on SDL's dummy audio driver\n", why, s.open ? "" : ": ",
                   s.open ? "" : SDL_GetError());
      release_session();
      backend_ = Backend::Simulated;
    } else {
      s.device_owner = this;
      Mix_AllocateChannels(channel_count());
      Mix_ReserveChannels(0);
      Mix_HaltChannel(-1);
      Mix_Volume(-1, MIX_MAX_VOLUME);
    }
  }
  if (backend_ == Backend::Simulated) acquire_session(true);
  lifetime_token_ = Lifetimes::instance().subscribe([this](OwnerId id) { on_release(id); });
}

Audio::~Audio() {
  Lifetimes::instance().unsubscribe(lifetime_token_);
  Session& s = session();
  if (s.device_owner == this) {
    Mix_HaltChannel(-1);
    s.device_owner = nullptr;
  }
  sounds_.clear();
  release_session();
}

SoundId Audio::load(const std::string& key, const std::string& path) {
  Sound sound{key, path, nullptr, 0};
  const Session& s = session();
  if (s.open) {
    // We close the file ourselves: the mixer leaks it when it cannot tell the format.
    ChunkPtr chunk;
    if (const StreamPtr rw{SDL_RWFromFile(path.c_str(), "rb")}) chunk.reset(Mix_LoadWAV_RW(rw.get(), 0));
    if (chunk == nullptr) {
      std::fprintf(stderr, "audio: cannot load \"%s\" (%s): %s; it plays silence\n", key.c_str(), path.c_str(),
                   Mix_GetError());
    } else {
      sound.length_us = chunk_length_us(*chunk);
      // A simulated run needs only the length.
      if (backend_ == Backend::Mixer) sound.chunk = std::move(chunk);
    }
  } else {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
      std::fprintf(stderr, "audio: cannot load \"%s\" (%s): no such file; it plays silence\n", key.c_str(),
                   path.c_str());
    }
  }
  const SoundId id = ++next_sound_;
  sounds_.emplace(id, std::move(sound));
  return id;
}

void Audio::release(SoundId sound) {
  auto it = sounds_.find(sound);
  if (it == sounds_.end()) return;
  settle();
  for (int ch = 1; ch <= channel_count(); ++ch) {
    if (channels_[ch - 1].busy && channels_[ch - 1].sound == sound) stop(ch);
  }
  sounds_.erase(it);
}

double Audio::length_ms(SoundId sound) const {
  auto it = sounds_.find(sound);
  return it == sounds_.end() ? 0.0 : static_cast<double>(it->second.length_us) / 1000.0;
}

const std::string& Audio::key(SoundId sound) const {
  auto it = sounds_.find(sound);
  return it == sounds_.end() ? kNoKey : it->second.key;
}

int Audio::play(SoundId sound, int loops, int channel, OwnerId owner) {
  auto it = sounds_.find(sound);
  if (it == sounds_.end()) return -1;
  // A sound for an owner that is gone would never be stopped by it.
  if (!Lifetimes::instance().alive(owner)) return -1;
  settle();
  if (channel <= 0) {
    channel = -1;
    for (int ch = reserved_ + 1; ch <= channel_count(); ++ch) {
      if (!channels_[ch - 1].busy) {
        channel = ch;
        break;
      }
    }
    if (channel < 0) return -1;
  } else if (!valid(channel)) {
    std::fprintf(stderr, "audio: no channel %d (there are %d)\n", channel, channel_count());
    return -1;
  }
  halt(channel);

  Channel& c = channels_[channel - 1];
  c.busy = true;
  c.sound = sound;
  c.loops = loops < 0 ? -1 : loops;
  c.forever = c.loops < 0;
  c.owner = owner;
  if (backend_ == Backend::Mixer && it->second.chunk != nullptr) {
    if (Mix_PlayChannel(channel - 1, it->second.chunk.get(), c.loops) == channel - 1) {
      c.real = true;
      if (suspended_) Mix_Pause(channel - 1);
    } else {
      std::fprintf(stderr, "audio: cannot play \"%s\": %s\n", it->second.key.c_str(), Mix_GetError());
    }
  }
  if (!c.real && !c.forever) {
    const int64_t total = it->second.length_us * (static_cast<int64_t>(c.loops) + 1);
    c.end_us = now_us() + total;
    c.remaining_us = total;
  }
  record("play", channel);
  return channel;
}

void Audio::stop(int channel) {
  if (!valid(channel)) return;
  settle();
  record("stop", channel);
  halt(channel);
}

void Audio::fade_out(int channel, int ms) {
  if (!valid(channel)) return;
  if (ms <= 0) {
    stop(channel);
    return;
  }
  settle();
  record("fade", channel, ms);
  Channel& c = channels_[channel - 1];
  if (!c.busy || c.fading) return;
  c.fading = true;
  if (c.real) {
    // The mixer refuses to fade a silent (volume 0) channel; nothing would be heard.
    if (Mix_FadeOutChannel(channel - 1, ms) == 0) halt(channel);
    return;
  }
  const int64_t fade_us = static_cast<int64_t>(ms) * 1000;
  if (held(c)) {
    c.remaining_us = c.forever ? fade_us : std::min(c.remaining_us, fade_us);
  } else {
    c.end_us = c.forever ? now_us() + fade_us : std::min(c.end_us, now_us() + fade_us);
  }
  c.forever = false;
}

void Audio::pause(int channel) {
  if (!valid(channel)) return;
  settle();
  record("pause", channel);
  Channel& c = channels_[channel - 1];
  if (!c.busy || c.paused) return;
  const bool was_held = held(c);
  c.paused = true;
  if (was_held) return;
  if (c.real) {
    Mix_Pause(channel - 1);
  } else {
    freeze(c);
  }
}

void Audio::resume(int channel) {
  if (!valid(channel)) return;
  settle();
  record("resume", channel);
  Channel& c = channels_[channel - 1];
  if (!c.busy || !c.paused) return;
  c.paused = false;
  if (held(c)) return;
  if (c.real) {
    Mix_Resume(channel - 1);
  } else {
    thaw(c);
  }
}

void Audio::set_volume(int channel, double volume) {
  if (!valid(channel)) return;
  volume = std::clamp(volume, 0.0, 1.0);
  channels_[channel - 1].volume = volume;
  if (backend_ == Backend::Mixer) {
    Mix_Volume(channel - 1, static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)));
  }
}

double Audio::volume(int channel) const { return valid(channel) ? channels_[channel - 1].volume : 0.0; }

bool Audio::is_playing(int channel) const { return valid(channel) && !finished(channel); }

bool Audio::is_paused(int channel) const { return is_playing(channel) && channels_[channel - 1].paused; }

SoundId Audio::sound_on(int channel) const { return is_playing(channel) ? channels_[channel - 1].sound : 0; }

void Audio::reserve(int count) {
  reserved_ = std::clamp(count, 0, channel_count());
  if (backend_ == Backend::Mixer) Mix_ReserveChannels(reserved_);
}

void Audio::pause_all() {
  if (suspended_) return;
  settle();
  for (int ch = 1; ch <= channel_count(); ++ch) {
    Channel& c = channels_[ch - 1];
    if (!c.busy || held(c)) continue;
    if (c.real) {
      Mix_Pause(ch - 1);
    } else {
      freeze(c);
    }
  }
  suspended_ = true;
}

void Audio::resume_all() {
  if (!suspended_) return;
  settle();
  suspended_ = false;
  for (int ch = 1; ch <= channel_count(); ++ch) {
    Channel& c = channels_[ch - 1];
    if (!c.busy || held(c)) continue;
    if (c.real) {
      Mix_Resume(ch - 1);
    } else {
      thaw(c);
    }
  }
}

void Audio::update() { settle(); }

bool Audio::finished(int channel) const {
  const Channel& c = channels_[channel - 1];
  if (!c.busy) return true;
  if (c.real) return Mix_Playing(channel - 1) == 0;
  if (held(c) || c.forever) return false;
  return now_us() >= c.end_us;
}

void Audio::settle() {
  for (int ch = 1; ch <= channel_count(); ++ch) {
    Channel& c = channels_[ch - 1];
    if (c.busy && finished(ch)) {
      const double volume = c.volume;
      c = Channel{};
      c.volume = volume;
    }
  }
}

void Audio::freeze(Channel& c) {
  if (!c.real && !c.forever) c.remaining_us = std::max<int64_t>(0, c.end_us - now_us());
}

void Audio::thaw(Channel& c) {
  if (!c.real && !c.forever) c.end_us = now_us() + c.remaining_us;
}

void Audio::halt(int channel) {
  Channel& c = channels_[channel - 1];
  if (c.real && c.busy) Mix_HaltChannel(channel - 1);
  const double volume = c.volume;
  c = Channel{};
  c.volume = volume;
}

void Audio::keep_log(bool on) {
  keep_log_ = on;
  if (!on) std::vector<SoundEvent>().swap(events_);
}

void Audio::record(const char* op, int channel, int fade_ms) {
  if (!keep_log_) return;
  const Channel& c = channels_[channel - 1];
  SoundEvent e;
  e.t_ms = clock_.now_ms();
  e.op = op;
  if (c.busy) {
    auto it = sounds_.find(c.sound);
    if (it != sounds_.end()) {
      e.key = it->second.key;
      e.file = it->second.file;
    }
    e.loops = c.loops;
  }
  e.channel = channel;
  e.volume = c.volume;
  e.fade_ms = fade_ms;
  events_.push_back(std::move(e));
}

void Audio::on_release(OwnerId owner) {
  if (owner == 0) return;
  settle();
  for (int ch = 1; ch <= channel_count(); ++ch) {
    if (channels_[ch - 1].busy && channels_[ch - 1].owner == owner) stop(ch);
  }
}

}  // namespace eng
