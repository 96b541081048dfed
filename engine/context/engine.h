#pragma once
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/core/clock.h"
#include "engine/core/errors.h"
#include "engine/core/listeners.h"
#include "engine/core/run_context.h"
#include "engine/net/http.h"
#include "engine/particles/particles.h"
#include "engine/physics/physics.h"
#include "engine/platform/alerts.h"
#include "engine/platform/file_writer.h"
#include "engine/platform/files.h"
#include "engine/platform/system.h"
#include "engine/scene/letterbox.h"
#include "engine/scene/node.h"
#include "engine/scene/relayout.h"
#include "engine/scene/scenes.h"
#include "engine/scene/timers.h"
#include "engine/scene/touch.h"
#include "engine/scene/tweens.h"

namespace eng {

struct KeyEvent {
  std::string name;  // "back", "q", ...
  bool down = true;
};

enum class AppEvent { Start, Suspend, Resume, Exit };
const char* to_string(AppEvent e);

// The stage's bands (Node::set_layer), back to front. Scene views live in the first and are
// put in front of one another as scenes change; the others stay above every scene.
namespace stage_layer {
constexpr int kScenes = 0;
constexpr int kTouchHints = 1;
constexpr int kPhoto = 2;  // the logo a photo carries and the flash after it
constexpr int kBanner = 3;
constexpr int kConsole = 4;
constexpr int kAdPlaceholders = 5;
}  // namespace stage_layer

// What a run produced besides the screen and the sound, for the scenario dump.
struct Recorder {
  nlohmann::json ads = nlohmann::json::array();      // plug-in calls: {t, call, args}
  nlohmann::json log = nlohmann::json::array();      // usage events
  nlohmann::json console = nlohmann::json::array();  // lines printed on the on-screen console
};

struct EngineOptions {
  bool simulated = true;  // simulated time, mixer and network replay
  uint64_t seed = 1;
  int64_t wallclock = 0;  // 0: the machine's wall clock at start
  Letterbox letterbox;
  std::string resource_dir = files::resource_dir();
  std::string documents_dir;
  std::string temp_dir;
  std::string photos_dir;
};

// One instance per run: the run's context (its errors, owners and modules' state, current from
// before the first service is made until after the last has gone) and every service of the
// platform, one clock, one random generator.
// Frames run in a fixed order: input, timers, transitions, physics, particles, sound, frame listeners.
class Engine : public RunContext {
 public:
  explicit Engine(const EngineOptions& options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& get();  // the current run's engine
  static bool exists();

  Clock clock;
  Random random;
  // The saves, off the frame's thread in a live session; a replay writes at once. Everything it
  // holds is written before the game is suspended, closes or the engine goes.
  FileWriter writer;
  Letterbox letterbox;
  GroupPtr stage;
  Timers timers;
  Tweens tweens;
  Relayout relayout;
  Touch touch;
  Scenes scenes;
  Alerts alerts;
  System system;
  Recorder recorder;
  std::unique_ptr<Audio> audio;
  std::unique_ptr<Http> http;
  Physics physics;
  Particles particles;

  Listeners<const KeyEvent&> key_listeners;  // true: consumed
  Listeners<AppEvent> app_listeners;         // return value ignored
  Listeners<double> frame_listeners;         // per-frame event, argument: time in ms

  // Visible screen in content points (the letterbox margins included).
  Bounds visible() const { return letterbox.visible(); }
  // The screen's size changed: the new letterbox, then every placement against its edges
  // again (relayout). The same size does nothing.
  void set_letterbox(const Letterbox& lb);
  double now_ms() const { return clock.now_ms(); }
  // A whole number from [lo, hi].
  int random_range(int lo, int hi) { return random.range(lo, hi); }

  void queue_key(const KeyEvent& key) { pending_keys_.push_back(key); }
  // Suspend stops the game's time: hosts run no frame while suspended() and pass the time
  // away with clock.pass_wall_time, so resume goes on where suspend stopped.
  void send_app_event(AppEvent e);
  bool suspended() const { return suspended_; }
  // Shows an alert; the answer arrives later. Like a system dialog taking the screen, it
  // cancels every touch in progress.
  AlertId show_alert(const std::string& title, const std::string& message, std::vector<std::string> buttons,
                     Alerts::Callback cb);

  // Runs one frame at the clock's current time (the caller advances the clock).
  void run_frame(double dt_seconds);
  bool simulated() const { return simulated_; }

 private:
  bool simulated_;
  std::vector<KeyEvent> pending_keys_;
  bool suspended_ = false;
};

inline Engine& engine() { return Engine::get(); }

}  // namespace eng
