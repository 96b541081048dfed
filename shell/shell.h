#pragma once
// The run's shared services, the ones every game module reaches: the settings record, the sound
// service, the utilities and the console. The app owns one Shell per run, so a restart that
// builds a new app starts from nothing.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/console.h"
#include "shell/settings.h"
#include "shell/sound.h"
#include "shell/utils.h"

namespace tavimo {

// The run's services: one per run, kept in the run's bag while it lives.
class Shell {
 public:
  explicit Shell(Settings loaded);
  virtual ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Other modules add their keys to the dumped state; the id removes the provider.
  using StateProvider = std::function<void(nlohmann::json& state)>;
  int add_state_provider(StateProvider provider);
  void remove_state_provider(int id);

  Settings settings;
  SoundService sound;
  Utils utils;
  std::unique_ptr<Console> console;
  std::string suffix;  // "" or "-hd"

 protected:
  // suffix, console {enabled, lines}, then every provider's keys.
  nlohmann::json shell_state() const;

 private:
  std::map<int, StateProvider> providers_;
  int last_provider_ = 0;
  bool handler_installed_ = false;
  friend void handleErrors(bool remove);
};

// "" below a scale factor of 1.75 (rounded to 10 places), "-hd" from it up.
std::string suffix_for_scale(double scale_factor);
// The current run's services, nullptr outside a run or while it has none.
Shell* run_shell();

// The current run's image suffix ("" without a running app).
std::string suffix();

// The package of resources the steps need (eng::System::package_ready): their pictures and the
// sounds. The menu's own are there before its first frame.
inline constexpr const char* kGamePackage = "game";

}  // namespace tavimo
