#pragma once
// The game as the host runs it. One App per run owns every piece of the run's shared state
// (settings, sound service, utilities, console, the menu's remembered state), so a restart
// that builds a new App starts from nothing.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/console.h"
#include "app/settings.h"
#include "app/sound.h"
#include "app/utils.h"
#include "engine/engine.h"
#include "engine/host.h"

namespace tavimo {

class LibAds;

// The menu's state for the whole run (nothing of it is saved).
struct MenuState {
  bool menu_ready = true;
  bool music_on = true;
  bool returned_to_menu = false;
};

class App : public eng::Game {
 public:
  // Loads the settings record (defaults and the resources' settings file); start() runs the rest.
  App();
  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The current run's App, nullptr when none.
  static App* current();

  void apply_setting(const std::string& key, const std::string& value) override;
  void set_server(const std::string& url) override;
  // Start-up: status bar, settings, utilities, ad manager, error handler and console, image
  // suffix, sounds, music on channel 1, back key, the menu with a 400 ms fade, privacy notice.
  void start() override;
  // menu_ready, music_on, returned_to_menu, suffix, console {enabled, lines}, then every
  // state provider's keys.
  nlohmann::json state() const override;
  // `plugin on` (before start: the recording ad plug-in for every run) and
  // `ad_report ...` (the plug-in reports, as a real one would).
  bool scenario_command(const std::vector<std::string>& words) override;

  // Other modules add their keys to the dumped state; the id removes the provider.
  using StateProvider = std::function<void(nlohmann::json& state)>;
  int add_state_provider(StateProvider provider);
  void remove_state_provider(int id);

  Settings settings;
  SoundService sound;
  Utils utils;
  std::unique_ptr<Console> console;
  std::unique_ptr<LibAds> ads;  // the ad manager, from start-up step 4
  MenuState menu;
  std::string suffix;  // "" or "-hd"

 private:
  std::map<int, StateProvider> providers_;
  int last_provider_ = 0;
  int key_listener_ = 0;
  bool handler_installed_ = false;
  friend void handleErrors(bool remove);
};

// "" below a scale factor of 1.75 (rounded to 10 places), "-hd" from it up.
std::string suffix_for_scale(double scale_factor);
// The current run's image suffix ("" without a running app).
std::string suffix();

// The app-wide key listener: the back key ("back" on the device, "q" in the simulator) is
// consumed in both phases and acts on "down"; any other key is passed on (false).
bool handle_back_key(const eng::KeyEvent& event);

// The scenes start-up registers: the menu (scenes/menu.cpp) and the game (the game scene).
void register_menu_scene(eng::Scenes& scenes);
void register_game_scene(eng::Scenes& scenes);

std::unique_ptr<eng::Game> create_app();

}  // namespace tavimo
