#pragma once
// The build's configuration record: defaults here, then the resources' "settings.json" (a build
// changes any key there without code), then the host's overrides for one run (`setting KEY VALUE`,
// --setting KEY=VALUE, --server URL). Read-only once the app has started.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/translations.h"

namespace tavimo {

struct Settings {
  std::string app_version = "v. 1.07";
  std::string targetPlatform = "play";  // "play", "amazon", "itunes", "windows", "nook"
  bool showAds = true;
  bool ads_test_mode = false;
  bool parental_gate = false;
  bool debug = false;
  bool coppa = true;
  std::string more_games_app_id = "tavimo";
  std::string gallery_save_message = eng::N_("Image of your painting was saved to Photo library");
  double rate_after_days = 2;
  // The language of the texts a parent reads ("de", "pt_BR"); empty: the system's (the host
  // gives it as this setting), English when it has no catalogue.
  std::string language;
  std::string rate_dialog_title = eng::N_("Rate Tavimo");
  std::string rate_dialog_message = eng::N_(
      "If you enjoy using Tavimo, would you mind taking a moment to rate it? It wouldn't take more than a "
      "minute. Thanks for your support!");

  // The build's addresses and ids come from the settings file alone.
  // The maker's web server (ad settings, games list, Nook redirect) and the site of the privacy
  // pages; the connection probe is the address asked to learn whether the network is up. The
  // site and the probe follow server_url ("/ping.txt" there) unless given explicitly.
  std::string server_url;
  std::string privacy_site;
  std::string connection_probe_url;

  // Store pages and ids of this build.
  std::string AndroidURL;
  std::string IOSURL;
  std::string AmazonURL;
  std::string NookURL;  // derived from server_url and more_games_app_id unless set
  std::string WindowsURL;
  std::string WindowsReviewURL;
  std::string AmazonAdsAppId;
  // AdMob banner units: A for "play" and "amazon", B for "itunes", C for "windows".
  std::string admob_unit_a;
  std::string admob_unit_b;
  std::string admob_unit_c;

  // Derived from targetPlatform when the record is built (empty: none).
  std::string ReviewURL;
  std::string AdMobpublisherId;

  // Replaces the 50 points of banner room of calcY when present.
  std::optional<double> ads_offset;

  // Keys this record does not know, kept as given for the modules that read them.
  nlohmann::json extra = nlohmann::json::object();

  // Sets one key from its text form ("true"/"false", a number, or text). False when the key's
  // type does not accept the value (the record is unchanged).
  bool apply(const std::string& key, const std::string& value);
  // Sets one key from a JSON value (the settings file). False as above.
  bool apply_json(const std::string& key, const nlohmann::json& value);
  // Computes ReviewURL, AdMobpublisherId and NookURL from targetPlatform, and privacy_site and
  // connection_probe_url from server_url, keeping the ones that were given explicitly.
  void derive();

  // Every key as JSON (dumps, diagnostics).
  nlohmann::json to_json() const;

 private:
  std::map<std::string, bool> explicit_;  // derived keys given by the file or an override
};

// Defaults, then the settings file of the resource folder, then derived keys.
Settings load_settings(const std::string& resource_dir);

// The keys a window needs before the game starts: "maker" (one plain folder name, else none) and
// "kiosk" (true or "true"), from the settings file of the resource folder and then OVERRIDES
// (KEY, VALUE in order). Read alone and quietly: the game's own reading tells of bad keys.
struct WindowKeys {
  std::string maker;
  bool kiosk = false;
  std::string language;
};
WindowKeys read_window_keys(const std::string& resource_dir,
                            const std::vector<std::pair<std::string, std::string>>& overrides);

// The current run's record; the built-in defaults when no app is running.
const Settings& settings();

}  // namespace tavimo
