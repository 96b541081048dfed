/*
 * Loads the game's sounds from a fixed table and plays them by key on the engine's audio channels.
 * Loading comes first, since playing looks the key up in the map that loading fills. Files absent
 * at that point are remembered, and load_arrived picks them up later. The free functions forward
 * to the running app's service and do nothing without one, while the map accessors throw.
 */
#include "shell/sound.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "engine/context/engine.h"
#include "shell/shell.h"
#include "shell/utils.h"

namespace tavimo {

// Keys are unique but files need not be: "button" and "button_start" share one. The last column is
// the volume, where 1 is the default.
const std::vector<SoundEntry>& sound_table() {
  static const std::vector<SoundEntry> table = {
      {"bg_music", "sfx/bg_music", 1},
      {"button", "sfx/button", 1},
      {"button_start", "sfx/button", 1},
      {"camera", "sfx/camera", 1},
      {"success", "sfx/success_1", 1},
      {"success_2", "sfx/success_2", 1},
      {"wrong", "sfx/wrong2", 0.2},
      {"eat", "sfx/eat", 1},
      {"cheer", "sfx/cheer", 1},
      {"popcorn_1", "sfx/popcorn_pop1", 1},
      {"popcorn_2", "sfx/popcorn_pop2", 1},
      {"popcorn_3", "sfx/popcorn_pop3", 1},
      {"boil", "sfx/boil_slow", 0.7},
      {"fire_start", "sfx/fire_start", 1},
      {"fire_burning", "sfx/fire_burning", 0.5},
      {"oil", "sfx/oil", 0.5},
      {"popcorn_fall", "sfx/popcorn_fall", 0.5},
      {"cover", "sfx/cover", 1},
      {"corn_1", "sfx/corn1", 1},
      {"corn_2", "sfx/corn2", 1},
      {"corn_3", "sfx/corn3", 1},
      {"cooking_end", "sfx/cooking_end", 1},
      {"duck_toy", "sfx/toy_duck", 1},
      {"car_toy", "sfx/toy_car", 1},
      {"bike_toy", "sfx/toy_bike", 1},
      {"tower_toy", "sfx/toy_tower", 1},
  };
  return table;
}

namespace {
bool file_there(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}
}  // namespace

void SoundService::load_all(eng::Audio& audio, const std::string& resource_dir) {
  const std::string ext = get_sfx_suffix();
  // Starts the list afresh, so a repeated call does not leave keys from the earlier one in it.
  missing_.clear();
  for (const auto& s : sound_table()) {
    const std::string path = resource_dir + "/" + s.base + ext;
    // A key whose file is absent is noted but still gets its entry in sounds below.
    if (!file_there(path)) missing_.push_back(s.key);
    sounds[s.key] = audio.load(s.key, path);
    // The music's volume is its channel's, set when it starts.
    if (s.volume != 1) volumes[s.key] = s.volume;
  }
}

// Tries only the keys still noted as missing and returns those whose files have appeared; calling
// it again later handles the rest.
std::vector<std::string> SoundService::load_arrived(eng::Audio& audio, const std::string& resource_dir) {
  const std::string ext = get_sfx_suffix();
  std::vector<std::string> arrived;
  for (const auto& s : sound_table()) {
    if (std::find(missing_.begin(), missing_.end(), s.key) == missing_.end()) continue;
    const std::string path = resource_dir + "/" + s.base + ext;
    if (!file_there(path)) continue;
    // The old id has to be released before the next line overwrites it, the last place it is held
    // here.
    if (auto it = sounds.find(s.key); it != sounds.end()) audio.release(it->second);
    sounds[s.key] = audio.load(s.key, path);
    arrived.push_back(s.key);
  }
  // Arrived keys leave the list, so the next call does not load them twice.
  std::erase_if(missing_, [&](const std::string& key) {
    return std::find(arrived.begin(), arrived.end(), key) != arrived.end();
  });
  return arrived;
}

// Returns the channel used, or -1 for an unknown key or when no channel is free.
int SoundService::playSound(const std::string& key, int loops, int channel, eng::OwnerId owner) {
  auto it = sounds.find(key);
  if (it == sounds.end()) return -1;
  eng::Audio& audio = *eng::engine().audio;
  // Zero or below asks for a free channel, searched above the reserved ones: with 2 reserved of 8,
  // channels 3 to 8 are tried in order. A positive number is taken as given, even if that channel
  // is playing.
  if (channel <= 0) {
    channel = -1;
    for (int ch = audio.reserved() + 1; ch <= audio.channel_count(); ++ch) {
      if (!audio.is_playing(ch)) {
        channel = ch;
        break;
      }
    }
    if (channel < 0) return -1;
  }
  paused_.erase(channel);  // a new sound on it plays
  auto v = volumes.find(key);
  // Set on every play, 1.0 included, so a volume such as the 0.2 of "wrong" does not carry over to
  // the next sound on the channel.
  audio.set_volume(channel, v == volumes.end() ? 1.0 : v->second);
  // Any negative loop count is passed on as -1.
  const int result = audio.play(it->second, loops < 0 ? -1 : loops, channel, owner);
  soundChannels[channel] = result;
  return channel;
}

// A fade of zero or less stops the channel at once. The pause mark goes in both cases.
void SoundService::stopSound(int channel, int fade_ms) {
  paused_.erase(channel);
  eng::Audio& audio = *eng::engine().audio;
  if (fade_ms > 0)
    audio.fade_out(channel, fade_ms);
  else
    audio.stop(channel);
}

void SoundService::pauseSound(int channel) {
  paused_.insert(channel);
  eng::engine().audio->pause(channel);
}
void SoundService::resumeSound(int channel) {
  paused_.erase(channel);
  eng::engine().audio->resume(channel);
}

// Needs both a running app and an engine, because the service's methods use the engine without
// checking for it.
SoundService* sound_service() {
  Shell* app = run_shell();
  return app && eng::Engine::exists() ? &app->sound : nullptr;
}

// Without a service this gives -1, the same answer as a sound that could not be started.
int playSound(const std::string& key, int loops, int channel, eng::OwnerId owner) {
  SoundService* s = sound_service();
  return s ? s->playSound(key, loops, channel, owner) : -1;
}
void stopSound(int channel, int fade_ms) {
  if (SoundService* s = sound_service()) s->stopSound(channel, fade_ms);
}
void pauseSound(int channel) {
  if (SoundService* s = sound_service()) s->pauseSound(channel);
}
void resumeSound(int channel) {
  if (SoundService* s = sound_service()) s->resumeSound(channel);
}

namespace {
// The accessors below return references and have no empty value to offer, so a call without a
// running app throws.
SoundService& required() {
  SoundService* s = sound_service();
  if (!s) throw std::logic_error("no app running");
  return *s;
}
}  // namespace

std::map<std::string, eng::SoundId>& sounds() { return required().sounds; }
std::map<std::string, double>& volumes() { return required().volumes; }
std::map<int, int>& soundChannels() { return required().soundChannels; }

}  // namespace tavimo
