#include "engine/audio/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/mp3.h"
#include "engine/core/platform_traits.h"

namespace eng {

namespace {

// What the simulated backend stands in for: the mixer opened at 44.1 kHz, 16-bit stereo.
constexpr int kFreq = 44100;
constexpr int kChannels = 2;
constexpr Uint16 kFormat = MIX_DEFAULT_FORMAT;
// A file this long is streamed rather than decoded whole (the music: 30 s of it decodes to 5 MB).
constexpr std::uintmax_t kStreamBytes = 256 * 1024;

const std::string kNoKey;

bool init_sdl_audio(bool dummy) {
  if (!dummy) return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  // A simulated run must never take the real device; the hint outranks the environment
  // only for this call.
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  const bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  return ok;
}

bool mixer_open() {
  int freq = 0, channels = 0;
  Uint16 format = 0;
  return Mix_QuerySpec(&freq, &format, &channels) != 0;
}

int64_t frames_to_us(int64_t frames) { return frames * 1000000 / kFreq; }

bool ends_with(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != tail[i]) return false;
  return true;
}

// An MP3 at the mixer's rate, counted frame by frame (`count`; otherwise only its first frame is
// read, and 0 stands for "readable").
std::optional<int64_t> mp3_length_us(const std::string& path, bool count) {
  const std::optional<int64_t> frames = mp3::frames_at(path, kFreq, count);
  if (!frames || !count) return frames;
  return frames_to_us(*frames);
}

// The length the mixer's decoding would give, read without an audio device: a WAV converted
// as the mixer converts it, an MP3 at the mixer's rate counted frame by frame (gapless, as the
// mixer's decoder plays it). Nothing for other files.
std::optional<int64_t> length_without_device(const std::string& path) {
  if (ends_with(path, ".wav")) {
    SDL_AudioSpec spec;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV(path.c_str(), &spec, &buf, &len)) return std::nullopt;
    SDL_AudioCVT cvt;
    std::optional<int64_t> frames;
    const int built = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, kFormat, kChannels, kFreq);
    if (built == 0) {
      frames = len / (SDL_AUDIO_BITSIZE(kFormat) / 8 * kChannels);
    } else if (built > 0) {
      cvt.len = static_cast<int>(len);
      std::vector<Uint8> work(static_cast<size_t>(len) * static_cast<size_t>(cvt.len_mult));
      std::memcpy(work.data(), buf, len);
      cvt.buf = work.data();
      if (SDL_ConvertAudio(&cvt) == 0) frames = cvt.len_cvt / (SDL_AUDIO_BITSIZE(kFormat) / 8 * kChannels);
    }
    SDL_FreeWAV(buf);
    return frames ? std::optional<int64_t>(frames_to_us(*frames)) : std::nullopt;
  }
  if (ends_with(path, ".mp3")) return mp3_length_us(path, true);
  return std::nullopt;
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

}  // namespace

// One effect for the worker. The state moves Queued -> Running -> Done once, under `m`; whoever
// takes it from Queued decodes it.
struct Audio::Decode {
  enum class State { Queued, Running, Done };
  std::string key, path;
  std::mutex m;
  std::condition_variable done;
  State state = State::Queued;
  ChunkPtr chunk;

  // Runs the decoding here unless another thread has it; then waits for it.
  void run_or_wait() {
    std::unique_lock lock(m);
    if (state == State::Queued) {
      state = State::Running;
      lock.unlock();
      ChunkPtr c = Audio::decode(key, path);
      lock.lock();
      chunk = std::move(c);
      state = State::Done;
      done.notify_all();
      return;
    }
    done.wait(lock, [this] { return state == State::Done; });
  }
};

// Decodes queued effects one after another in table order, off the frame's thread.
class Audio::Decoder {
 public:
  Decoder() : thread_([this] { loop(); }) {}
  ~Decoder() {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  void add(std::shared_ptr<Decode> job) {
    {
      std::lock_guard lock(m_);
      queue_.push_back(std::move(job));
    }
    wake_.notify_one();
  }

 private:
  void loop() {
    for (;;) {
      std::shared_ptr<Decode> job;
      {
        std::unique_lock lock(m_);
        wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      job->run_or_wait();
    }
  }

  std::mutex m_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Decode>> queue_;
  bool stop_ = false;
  std::thread thread_;
};

Audio::Audio(Backend backend, const Clock& clock, int count)
    : backend_(backend), clock_(clock), channels_(static_cast<size_t>(std::max(0, count))) {
  if (backend_ == Backend::Mixer) {
    const bool held_elsewhere = mixer_open();
    std::optional<HeldStderr> held;
    if (!held_elsewhere) held.emplace();
    const bool ok = !held_elsewhere && open_device(false);
    if (held) held->release(ok);
    if (!ok) {
      std::fprintf(stderr, "audio: %s%s%s; sound is simulated\n",
                   held_elsewhere ? "another mixer holds the channels" : "no sound device opens",
                   held_elsewhere ? "" : ": ", held_elsewhere ? "" : SDL_GetError());
      backend_ = Backend::Simulated;
    } else {
      Mix_AllocateChannels(channel_count());
      Mix_ReserveChannels(0);
      Mix_HaltChannel(-1);
      Mix_Volume(-1, MIX_MAX_VOLUME);
    }
  }
  lifetime_token_ = Lifetimes::instance().subscribe([this](OwnerId id) { on_release(id); });
}

Audio::~Audio() {
  Lifetimes::instance().unsubscribe(lifetime_token_);
  decoder_.reset();  // joins the worker: nothing decodes past this point
  if (backend_ == Backend::Mixer) {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
  }
  sounds_.clear();
  close_device();
}

bool Audio::open_device(bool dummy) {
  if (mixer_open()) return false;
  // The dummy driver in place of a real one that found no device (kept up, below).
  if (dummy && inited_sdl_audio_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    inited_sdl_audio_ = false;
  }
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    bool ok = init_sdl_audio(dummy);
    if (!ok && dummy) ok = init_sdl_audio(false);  // any driver will do to decode
    if (!ok) return false;
    inited_sdl_audio_ = true;
  }
  const int wanted = mp3::available() ? MIX_INIT_MP3 | MIX_INIT_OGG : MIX_INIT_OGG;
  const bool decoders = (Mix_Init(wanted) & wanted) == wanted;
  const std::string decoder_error = decoders ? "" : Mix_GetError();
  if (Mix_OpenAudio(kFreq, kFormat, kChannels, 1024) == 0) {
    opened_mixer_ = Mix_QuerySpec(&freq_, &format_, &device_channels_) != 0 && freq_ > 0 && device_channels_ > 0;
    if (!opened_mixer_) Mix_CloseAudio();
  }
  if (!opened_mixer_) {
    Mix_Quit();
    // Stopping a real driver waits for its device-watching thread (ALSA's sleeps 100 ms at a
    // time) on the main thread, before the first frame: one that found no device stays up,
    // idle, until the service goes.
    if (inited_sdl_audio_ && dummy) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      inited_sdl_audio_ = false;
    }
    return false;
  }
  if (!decoders) std::fprintf(stderr, "audio: mp3/ogg decoding unavailable: %s\n", decoder_error.c_str());
  return true;
}

void Audio::close_device() {
  if (opened_mixer_) {
    Mix_CloseAudio();
    Mix_Quit();
  }
  if (inited_sdl_audio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  opened_mixer_ = inited_sdl_audio_ = false;
}

int64_t Audio::chunk_length_us(const Mix_Chunk& chunk) const {
  int freq = freq_, channels = device_channels_;
  Uint16 format = format_;
  if (!opened_mixer_ && Mix_QuerySpec(&freq, &format, &channels) == 0) return 0;
  const int64_t frame_bytes = static_cast<int64_t>(SDL_AUDIO_BITSIZE(format) / 8) * channels;
  if (frame_bytes <= 0 || freq <= 0) return 0;
  const int64_t frames = static_cast<int64_t>(chunk.alen) / frame_bytes;
  return frames * 1000000 / freq;
}

ChunkPtr Audio::decode(const std::string& key, const std::string& path) {
  // We close the file ourselves: the mixer leaks it when it cannot tell the format.
  ChunkPtr chunk;
  if (const StreamPtr rw{SDL_RWFromFile(path.c_str(), "rb")}) chunk.reset(Mix_LoadWAV_RW(rw.get(), 0));
  if (chunk == nullptr)
    std::fprintf(stderr, "audio: cannot load \"%s\" (%s): %s; it plays silence\n", key.c_str(), path.c_str(),
                 Mix_GetError());
  return chunk;
}

SoundId Audio::load(const std::string& key, const std::string& path) {
  Sound sound{key, path, nullptr, nullptr, nullptr, 0, false};
  std::error_code ec;
  const bool present = std::filesystem::is_regular_file(path, ec);
  if (!present) {
    std::fprintf(stderr, "audio: cannot load \"%s\" (%s): no such file; it plays silence\n", key.c_str(),
                 path.c_str());
  } else if (backend_ == Backend::Mixer) {
    // A live session times nothing by these lengths; the music's is the mixer's estimate.
    if (std::filesystem::file_size(path, ec) >= kStreamBytes) {
      sound.music.reset(Mix_LoadMUS(path.c_str()));
      if (sound.music)
        sound.length_us = static_cast<int64_t>(std::max(0.0, Mix_MusicDuration(sound.music.get())) * 1e6);
    }
    if (!sound.music) {
      sound.pending = std::make_shared<Decode>();
      sound.pending->key = key;
      sound.pending->path = path;
      // Without threads (a page) each effect is decoded when first played.
      if (platform_traits().threads) {
        if (updates_ < 2) {
          before_first_frame_.push_back(sound.pending);
        } else {
          if (!decoder_) decoder_ = std::make_unique<Decoder>();
          decoder_->add(sound.pending);
        }
      }
    }
  } else if (ends_with(path, ".mp3") && mp3_length_us(path, false)) {
    sound.length_pending = true;  // counted when first needed: start-up does not wait for it
  } else if (const std::optional<int64_t> length = length_without_device(path)) {
    sound.length_us = *length;
  } else {
    // A format only the mixer reads: decode it on the dummy driver, opened for this.
    if (!opened_mixer_ && !tried_dummy_ && !mixer_open()) {
      tried_dummy_ = true;
      open_device(true);
    }
    if (mixer_open()) {
      if (const ChunkPtr chunk = decode(key, path)) sound.length_us = chunk_length_us(*chunk);
    } else {
      std::fprintf(stderr, "audio: cannot load \"%s\" (%s): no decoder without an audio driver; it plays silence\n",
                   key.c_str(), path.c_str());
    }
  }
  const SoundId id{++next_sound_};
  sounds_.emplace(id, std::move(sound));
  return id;
}

void Audio::settle_length(Sound& sound) {
  if (!sound.length_pending) return;
  sound.length_pending = false;
  sound.length_us = length_without_device(sound.file).value_or(0);
}

void Audio::settle_decode(Sound& sound) const {
  settle_length(sound);
  if (!sound.pending) return;
  sound.pending->run_or_wait();
  sound.chunk = std::move(sound.pending->chunk);
  sound.pending.reset();
  sound.length_us = sound.chunk ? chunk_length_us(*sound.chunk) : 0;
}

int Audio::stream_channel() const {
  for (int ch = 1; ch <= channel_count(); ++ch)
    if (channels_[ch - 1].busy && channels_[ch - 1].stream) return ch;
  return 0;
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
  if (it == sounds_.end()) return 0.0;
  // An effect's length is the decoded chunk's once it is known.
  settle_decode(it->second);
  return static_cast<double>(it->second.length_us) / 1000.0;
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
  Sound& s = it->second;
  if (backend_ == Backend::Mixer) {
    // The one music stream is taken: another streamed sound plays decoded.
    const int streaming = stream_channel();
    if (s.music && streaming != 0 && streaming != channel && !s.chunk && !s.pending) {
      s.pending = std::make_shared<Decode>();
      s.pending->key = s.key;
      s.pending->path = s.file;
    }
    if (s.music && (streaming == 0 || streaming == channel)) {
      // Music counts its plays; a chunk counts its repeats.
      if (Mix_PlayMusic(s.music.get(), c.loops < 0 ? -1 : c.loops + 1) == 0) {
        c.real = c.stream = true;
        Mix_VolumeMusic(static_cast<int>(std::lround(c.volume * MIX_MAX_VOLUME)));
        if (suspended_) Mix_PauseMusic();
      } else {
        std::fprintf(stderr, "audio: cannot play \"%s\": %s\n", s.key.c_str(), Mix_GetError());
      }
    } else {
      settle_decode(s);
      if (s.chunk != nullptr) {
        if (Mix_PlayChannel(channel - 1, s.chunk.get(), c.loops) == channel - 1) {
          c.real = true;
          if (suspended_) Mix_Pause(channel - 1);
        } else {
          std::fprintf(stderr, "audio: cannot play \"%s\": %s\n", s.key.c_str(), Mix_GetError());
        }
      }
    }
  }
  if (!c.real && !c.forever) {
    settle_length(s);
    const int64_t total = s.length_us * (static_cast<int64_t>(c.loops) + 1);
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
    const int fading = c.stream ? Mix_FadeOutMusic(ms) : Mix_FadeOutChannel(channel - 1, ms);
    if (fading == 0) halt(channel);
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
    hold_real(channel, true);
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
    hold_real(channel, false);
  } else {
    thaw(c);
  }
}

void Audio::set_volume(int channel, double volume) {
  if (!valid(channel)) return;
  volume = std::clamp(volume, 0.0, 1.0);
  channels_[channel - 1].volume = volume;
  if (backend_ == Backend::Mixer) {
    const int v = static_cast<int>(std::lround(volume * MIX_MAX_VOLUME));
    Mix_Volume(channel - 1, v);
    if (channels_[channel - 1].stream) Mix_VolumeMusic(v);
  }
}

double Audio::volume(int channel) const { return valid(channel) ? channels_[channel - 1].volume : 0.0; }

bool Audio::is_playing(int channel) const { return valid(channel) && !finished(channel); }

bool Audio::is_paused(int channel) const { return is_playing(channel) && channels_[channel - 1].paused; }

SoundId Audio::sound_on(int channel) const { return is_playing(channel) ? channels_[channel - 1].sound : SoundId{}; }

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
      hold_real(ch, true);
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
      hold_real(ch, false);
    } else {
      thaw(c);
    }
  }
}

void Audio::update() {
  // The first update comes in the first frame, before it is drawn; the second after it is shown.
  if (updates_ < 2 && ++updates_ == 2 && !before_first_frame_.empty()) {
    if (!decoder_) decoder_ = std::make_unique<Decoder>();
    for (auto& job : before_first_frame_) decoder_->add(std::move(job));
    before_first_frame_.clear();
  }
  settle();
}

bool Audio::finished(int channel) const {
  const Channel& c = channels_[channel - 1];
  if (!c.busy) return true;
  if (c.real) return (c.stream ? Mix_PlayingMusic() : Mix_Playing(channel - 1)) == 0;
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
  if (c.real && c.busy) {
    if (c.stream)
      Mix_HaltMusic();
    else
      Mix_HaltChannel(channel - 1);
  }
  const double volume = c.volume;
  c = Channel{};
  c.volume = volume;
}

void Audio::hold_real(int channel, bool hold) {
  if (channels_[channel - 1].stream) {
    hold ? Mix_PauseMusic() : Mix_ResumeMusic();
  } else {
    hold ? Mix_Pause(channel - 1) : Mix_Resume(channel - 1);
  }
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
  if (!owner) return;
  settle();
  for (int ch = 1; ch <= channel_count(); ++ch) {
    if (channels_[ch - 1].busy && channels_[ch - 1].owner == owner) stop(ch);
  }
}

}  // namespace eng
