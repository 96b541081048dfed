#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/mixer_handles.h"
#include "engine/core/clock.h"
#include "engine/core/lifetime.h"

namespace eng {

using SoundId = Id<struct SoundTag>;  // the default names none

// One request to the mixer, as the dump shows it.
struct SoundEvent {
  double t_ms = 0;
  std::string op;  // "play", "stop", "fade", "pause", "resume"
  std::string key;
  std::string file;
  int channel = 0;
  int loops = 0;
  double volume = 1;  // the channel's volume at that moment
  int fade_ms = 0;
};

// Numbered sound channels over SDL_mixer. Channels are numbered from 1.
//
// Mixer backend: a long file (the music) is streamed with SDL_mixer's music API on whichever
// channel plays it; short effects are decoded on a worker thread, so loading returns at once,
// and a sound asked for before its turn is decoded there and then, so it still plays at once.
//
// Simulated backend: nothing is heard and no audio device is opened; a channel is busy for its
// sound's length x (loops + 1) of Clock time, so a replay ends every sound on the same frame.
// Lengths come from the files as the mixer would decode them (WAV and 44.1 kHz MP3 without a
// device; other formats on SDL's dummy driver, opened only for them).
//
// Everything of the device belongs to the service: the one that opened the mixer closes it.
// Only one Mixer-backed Audio can drive the device at a time (the mixer's channels are
// process-wide); a second one runs simulated.
class Audio {
 public:
  enum class Backend { Mixer, Simulated };

  // The clock must outlive the service.
  Audio(Backend backend, const Clock& clock, int channel_count = 32);
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // Mixer falls back to Simulated when the device cannot open.
  Backend backend() const { return backend_; }
  int channel_count() const { return static_cast<int>(channels_.size()); }

  // key names the sound in dumps. A missing or undecodable file gives a silent sound
  // (length 0) and one line on stderr; never throws.
  SoundId load(const std::string& key, const std::string& path);
  // Stops the channels playing it (recorded as "stop") and frees it.
  void release(SoundId sound);
  double length_ms(SoundId sound) const;
  const std::string& key(SoundId sound) const;

  // channel <= 0: the first free channel above the reserved ones. loops: extra
  // repetitions, any negative value loops until stopped. A busy channel is taken over.
  // Returns the channel, or -1 when none is free, the channel is out of range or the
  // sound is unknown. owner != 0: the channel stops when the owner is released.
  // A silent sound still occupies its channel like any other sound of length 0.
  int play(SoundId sound, int loops = 0, int channel = 0, OwnerId owner = {});
  void stop(int channel);
  // ms <= 0 stops at once (recorded as "stop"). A channel already fading keeps its fade.
  void fade_out(int channel, int ms);
  void pause(int channel);
  void resume(int channel);
  void set_volume(int channel, double volume);  // clamped to 0..1; kept across plays
  double volume(int channel) const;             // 1 until set
  bool is_playing(int channel) const;           // busy and not finished; paused counts
  bool is_paused(int channel) const;
  SoundId sound_on(int channel) const;  // 0 when the channel is free

  // Channels 1..count are never handed out as free (an explicit channel still works).
  void reserve(int count);
  int reserved() const { return reserved_; }

  // App suspend / resume: holds every channel without touching the game's own pauses,
  // so a channel the game paused stays paused after resume_all. Not recorded as events.
  void pause_all();
  void resume_all();
  bool suspended() const { return suspended_; }

  // Once a frame: frees channels whose sound is over (and, once the first frame is shown, hands
  // the effects loaded before it to the decoding worker).
  void update();

  // Every play/stop/fade/pause/resume request on a channel in range, in call order, while the
  // log is kept. Only a run that reads it back (a dump) needs it: otherwise it grows with every
  // sound of a session. Kept from the start; turning it off empties it.
  const std::vector<SoundEvent>& events() const { return events_; }
  void keep_log(bool on);
  bool keeps_log() const { return keep_log_; }

 private:
  struct Decode;   // an effect waiting for, or in, the worker
  class Decoder;   // the worker thread
  struct Sound {
    std::string key;
    std::string file;
    ChunkPtr chunk;
    MusicPtr music;  // streamed instead of decoded
    std::shared_ptr<Decode> pending;
    int64_t length_us = 0;
    bool length_pending = false;  // read from the file when first needed
  };
  struct Channel {
    bool busy = false;
    bool paused = false;  // by the game
    bool fading = false;
    bool real = false;  // the device plays it; otherwise timed on the clock
    bool stream = false;  // real, on the mixer's music stream
    bool forever = false;
    SoundId sound;
    int loops = 0;
    double volume = 1;
    OwnerId owner;
    int64_t end_us = 0;        // when it finishes, while running
    int64_t remaining_us = 0;  // what is left, while held
  };

  // Opens SDL audio and the mixer for this service (on the dummy driver when `dummy`); false
  // when it cannot or another service holds the mixer.
  bool open_device(bool dummy);
  void close_device();
  int64_t chunk_length_us(const Mix_Chunk& chunk) const;
  // Decodes on the calling thread through the open mixer; null with a line on stderr.
  static ChunkPtr decode(const std::string& key, const std::string& path);
  // The sound's chunk, decoded now when the worker has not got to it yet.
  void settle_decode(Sound& sound) const;
  static void settle_length(Sound& sound);
  int stream_channel() const;
  // Pauses or resumes what the device plays on the channel.
  void hold_real(int channel, bool hold);
  bool valid(int channel) const { return channel >= 1 && channel <= channel_count(); }
  bool held(const Channel& c) const { return c.paused || suspended_; }
  bool finished(int channel) const;
  void settle();
  // Call around a change of a channel's held state so its time freezes or continues.
  void freeze(Channel& c);
  void thaw(Channel& c);
  void halt(int channel);
  void record(const char* op, int channel, int fade_ms = 0);
  void on_release(OwnerId owner);
  int64_t now_us() const { return clock_.now_us(); }

  Backend backend_;
  const Clock& clock_;
  std::vector<Channel> channels_;  // index = channel - 1
  mutable std::map<SoundId, Sound> sounds_;  // asking an effect's length may finish its decoding
  uint64_t next_sound_ = 0;
  int reserved_ = 0;
  bool suspended_ = false;
  SubscriptionId lifetime_token_;
  bool keep_log_ = true;
  // The device, while this service holds it.
  bool inited_sdl_audio_ = false;  // we started SDL's audio subsystem, so we stop it
  bool opened_mixer_ = false;      // we opened the mixer, so we close it
  bool tried_dummy_ = false;       // a simulated service tried the dummy driver for a format
  int freq_ = 0, device_channels_ = 0;
  uint16_t format_ = 0;
  std::unique_ptr<Decoder> decoder_;
  // Effects loaded before the first frame was shown: the worker takes them after it (a frame
  // plays one before then by decoding it itself).
  std::vector<std::shared_ptr<Decode>> before_first_frame_;
  int updates_ = 0;
  std::vector<SoundEvent> events_;
};

}  // namespace eng
