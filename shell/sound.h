#pragma once
// The shared sound service: every sound of the table is loaded once at start-up; channel 1
// carries the background music and channels 1 and 2 are never handed out as free.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/lifetime.h"

namespace tavimo {

struct SoundEntry {
  const char* key;
  const char* base;  // under the resource folder, without the extension
  double volume;     // 1 unless the table says otherwise
};

// In load order.
const std::vector<SoundEntry>& sound_table();

inline constexpr int kMusicChannel = 1;
inline constexpr int kReservedChannels = 2;
inline constexpr double kMusicVolume = 0.3;

class SoundService {
 public:
  std::map<std::string, eng::SoundId> sounds;  // key -> loaded sound
  std::map<std::string, double> volumes;       // key -> volume; keys without one play at 1
  std::map<int, int> soundChannels;            // channel -> what its last play request returned

  // Loads the table (files from get_sfx_suffix) and stores the table's volumes.
  void load_all(eng::Audio& audio, const std::string& resource_dir);
  // Loads again the sounds whose files were not there at load_all (a page fetches them after
  // its menu) and are now; returns their keys.
  std::vector<std::string> load_arrived(eng::Audio& audio, const std::string& resource_dir);
  // Whether the game paused the channel (pauseSound) and has not resumed or stopped it since.
  bool paused(int channel) const { return paused_.count(channel) != 0; }

  // loops: extra repetitions, -1 until stopped. channel 0: the first free unreserved one.
  // owner != 0: the channel stops when the owner is removed. Returns the channel, or -1 when
  // the key is unknown or no channel is free.
  int playSound(const std::string& key, int loops = 0, int channel = 0, eng::OwnerId owner = {});
  // fade_ms > 0 fades the channel out over that time and then stops it; otherwise stops at once.
  void stopSound(int channel, int fade_ms = 0);
  void pauseSound(int channel);
  void resumeSound(int channel);

 private:
  std::vector<std::string> missing_;  // keys, in load order
  std::set<int> paused_;
};

// The current run's service. Without a running app the calls do nothing (playSound gives -1).
SoundService* sound_service();
int playSound(const std::string& key, int loops = 0, int channel = 0, eng::OwnerId owner = {});
void stopSound(int channel, int fade_ms = 0);
void pauseSound(int channel);
void resumeSound(int channel);
// The current run's maps; they throw std::logic_error without a running app.
std::map<std::string, eng::SoundId>& sounds();
std::map<std::string, double>& volumes();
std::map<int, int>& soundChannels();

}  // namespace tavimo
