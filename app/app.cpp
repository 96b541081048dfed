#include "app/app.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "ads/eu_policy.h"
#include "ads/lib_ads.h"
#include "ads/recording_plugin.h"
#include "engine/core/translations.h"
#include "engine/context/engine.h"
#include "engine/core/errors.h"
#include "engine/host/start_clock.h"
#include "engine/platform/files.h"
#include "engine/platform/languages.h"
#include "engine/scene/letterbox.h"
#include "scenes/game.h"
#include "scenes/menu.h"
#include "shell/identity.h"
#include "shell/settings.h"
#include "ui/ui_config.h"

namespace tavimo {

App::App() : Shell(load_settings(folder_path(Folder::Resources))) {}

App::~App() {
  if (!eng::Engine::exists()) return;
  if (key_listener_) eng::engine().key_listeners.remove(key_listener_);
  if (relayout_) eng::engine().relayout.remove(relayout_);
  if (package_listener_) eng::engine().frame_listeners.remove(package_listener_);
}

void App::start_music() {
  auto& e = eng::engine();
  const bool paused = sound.paused(kMusicChannel);  // the menu's toggle is off
  e.audio->set_volume(kMusicChannel, kMusicVolume);
  sound.soundChannels[kMusicChannel] = e.audio->play(sound.sounds.at("bg_music"), -1, kMusicChannel);
  e.audio->set_volume(kMusicChannel, kMusicVolume);
  if (paused) e.audio->pause(kMusicChannel);
}

App* run_app() { return dynamic_cast<App*>(run_shell()); }

void App::apply_setting(const std::string& key, const std::string& value) {
  if (!settings.apply(key, value))
    std::fprintf(stderr, "setting %s: \"%s\" is not a value of its type; ignored\n", key.c_str(), value.c_str());
}

void App::set_server(const std::string& url) {
  std::string base = url;
  while (!base.empty() && base.back() == '/') base.pop_back();
  settings.server_url = base;
}

void App::load_language() {
  auto found = eng::files::load_catalogue(settings.language);
  const auto names = eng::catalogue_names(settings.language);
  if (!found && !settings.language.empty() && (names.empty() || names.front() != "en"))
    std::fprintf(stderr, "setting language: no catalogue for \"%s\"; the texts stay English\n",
                 settings.language.c_str());
  eng::set_run_catalogue(found ? std::optional<eng::Catalogue>(std::move(found->catalogue)) : std::nullopt);
}

void App::start() {
  auto& e = eng::engine();
  // 1. Status bar.
  e.system.hide_status_bar();
  // 2. Settings: loaded with the App and overridden by the host; the derived keys follow the
  // final values.
  settings.derive();
  load_language();
  set_toolkit_config({.debug = [] { return tavimo::settings().debug; },
                      .parental_gate = [] { return tavimo::settings().parental_gate; },
                      .print = [](const std::string& line) { debug_print(line); }});
  // 3. The utilities and the saved-data store keep no state to load.
  // 4. The ad manager starts itself when ads are on.
  ads = lib_ads::load();
  eng::host::start_phase("settings, language, ads");
  // 5. Run-time errors and the console.
  handleErrors();
  // 6. Image suffix.
  suffix = suffix_for_scale(e.letterbox.scale_factor());
  // A screen of another size may be dense enough for the other set, as it would be at start.
  relayout_ = e.relayout.add({}, [this] { suffix = suffix_for_scale(eng::engine().letterbox.scale_factor()); });
  // 7. The screen's background is the renderer's clear colour (black), under every scene.
  // 8. Sounds.
  sound.soundChannels.clear();
  sound.sounds.clear();
  sound.volumes.clear();
  sound.load_all(*e.audio, e.system.resource_dir);
  eng::host::start_phase("sounds");
  // 9. Music on channel 1, looping for the whole run. Its volume is set first as well so the
  // play request already carries it.
  e.audio->reserve(kReservedChannels);
  start_music();
  eng::host::start_phase("music");
  // A page fetches the steps' resources (and the sounds) after its first frame: what was not
  // there loads when they are in, and the music starts then.
  if (!e.system.package_ready(kGamePackage)) {
    package_listener_ = e.frame_listeners.add([this](double) {
      auto& en = eng::engine();
      if (!en.system.package_ready(kGamePackage)) return false;
      en.frame_listeners.remove(package_listener_);
      package_listener_ = {};
      const auto arrived = sound.load_arrived(*en.audio, en.system.resource_dir);
      if (std::find(arrived.begin(), arrived.end(), "bg_music") != arrived.end()) start_music();
      return false;
    });
  }
  // 10. The sound service is this App's `sound`, reached through playSound and friends.
  // 11. Back key.
  key_listener_ = e.key_listeners.add([](const eng::KeyEvent& ev) { return handle_back_key(ev); });
  // 12. The menu.
  register_menu_scene(e.scenes);
  register_game_scene(e.scenes);
  e.scenes.go_to("menu", 400);
  eng::host::start_phase("menu");
  // 13. Privacy notice.
  eu_policy::show();
}

nlohmann::json App::state() const { return shell_state(); }

bool handle_back_key(const eng::KeyEvent& event) {
  auto& e = eng::engine();
  const eng::DeviceInfo& device = e.system.device;
  const bool device_back = event.name == "back" && (device.platform == "android" || device.platform == "winphone");
  const bool simulator_back = device.simulator && event.name == "q";
  if (!device_back && !simulator_back) return false;
  if (!event.down) return true;
  playSound("button");
  eng::Scene* scene = e.scenes.current();
  if (scene && scene->has_back_handler()) {
    scene->on_back_button();
  } else if (e.scenes.current_name() != "menu") {
    e.scenes.go_to("menu");
  } else {
    e.show_alert(eng::tr("Confirmation"), eng::tr("Do you really want to exit?"), {eng::tr("Yes"), eng::tr("No")}, [](int index) {
      if (index == 1) eng::engine().system.request_exit();
    });
  }
  return true;
}

bool App::scenario_command(const std::vector<std::string>& words) {
  if (words.size() == 2 && words[0] == "plugin" && words[1] == "on") {
    register_recording_plugin();
    return true;
  }
  if (!words.empty() && words[0] == "ad_report") return ad_report({words.begin() + 1, words.end()});
  return false;
}

std::unique_ptr<eng::Game> create_app() { return std::make_unique<App>(); }

eng::HostInfo host_info() {
  eng::HostInfo info;
  info.identity = game_identity();
  info.window_settings = [](const eng::Overrides& overrides) {
    const WindowKeys k = read_window_keys(eng::files::resource_dir(), overrides);
    return eng::WindowSettings{.maker = k.maker, .kiosk = k.kiosk, .language = k.language};
  };
  return info;
}

}  // namespace tavimo
