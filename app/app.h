#pragma once
// The game as the host runs it: start-up, the ad manager and the back key, on the run's shell
// services. One App per run, so a restart that builds a new App starts from nothing.
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/context/engine.h"
#include "engine/host/host.h"
#include "shell/shell.h"

namespace tavimo {

class LibAds;

class App : public eng::Game, public Shell {
 public:
  // Loads the settings record (defaults and the resources' settings file); start() runs the rest.
  App();
  ~App() override;

  void apply_setting(const std::string& key, const std::string& value) override;
  void set_server(const std::string& url) override;
  // Start-up: status bar, settings, utilities, ad manager, error handler and console, image
  // suffix, sounds, music on channel 1, back key, the menu with a 400 ms fade, privacy notice.
  void start() override;
  // The shell's state and every state provider's keys.
  nlohmann::json state() const override;
  // `plugin on` (before start: the recording ad plug-in for every run) and
  // `ad_report ...` (the plug-in reports, as a real one would).
  bool scenario_command(const std::vector<std::string>& words) override;

  std::unique_ptr<LibAds> ads;  // the ad manager, from start-up step 4

 private:
  // Music on channel 1, looping for the whole run, paused when the game paused the channel.
  void start_music();
  // The run's catalogue from the `language` setting (English when it names none there is).
  void load_language();
  eng::ListenerId key_listener_;
  eng::Relayout::Id relayout_;        // the suffix follows the screen's density
  eng::ListenerId package_listener_;  // waits for the steps' package, where a host fetches it late
};

// The app-wide key listener: the back key ("back" on the device, "q" in the simulator) is
// consumed in both phases and acts on "down"; any other key is passed on (false).
bool handle_back_key(const eng::KeyEvent& event);

std::unique_ptr<eng::Game> create_app();
// What the host is told of the game before a run: its names, and the settings a window needs
// before it opens, read from the game's settings file.
eng::HostInfo host_info();

// The current run's App, nullptr when none.
App* run_app();

}  // namespace tavimo
