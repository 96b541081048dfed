#pragma once
// The ad manager: the banner along the top edge and interstitials at named placements. It picks
// the network of a placement from the ad settings the maker's server sends, paces the ads, and
// hands every request to the native plug-in, whose reports come back as app-wide events.
// Its parts: the settings record (ad_settings.*), the pacing (ad_pacing.*), the banner
// (banners.*) and suspend and resume (ad_suspend.cpp).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "ads/ad_pacing.h"
#include "ads/ad_settings.h"
#include "ads/mirovak.h"
#include "engine/context/engine.h"
#include "engine/core/lifetime.h"
#include "engine/scene/node.h"
#include "engine/scene/timers.h"

namespace tavimo {

class LibAds {
 public:
  // Loading: reads `ads_test_mode`, picks the plug-in for the target (the Windows bridge on
  // "windows", else the one the host registered, else the desktop simulator when the setting
  // `ad_simulator` is true) and starts itself when `showAds` is true.
  LibAds();
  // The same with the plug-in handed over directly (nullptr: none).
  explicit LibAds(std::shared_ptr<Mirovak> plugin);
  ~LibAds();
  LibAds(const LibAds&) = delete;
  LibAds& operator=(const LibAds&) = delete;

  // Runs once, while not initialized and `showAds` is true.
  void init();
  // True when an ad was requested from the plug-in. force skips the pacing rules.
  bool show_interstitial(const std::string& placement, bool force = false);
  // Shows or hides the banner and its background.
  void show_admob_banner(bool visible = true);
  // Removes the Amazon and the AdMob banner and the background for good.
  void remove_banner();

  nlohmann::json settings = nlohmann::json::object();  // the ad settings in use; empty: none read
  nlohmann::json data = nlohmann::json::object();      // the state record ("lib_ads_data.json")
  bool test_mode = false;
  bool keep_banner_hidden = false;
  bool initialized = false;
  eng::ImagePtr banner_bg;

  bool settings_ready() const { return settings_ready_; }
  Mirovak* plugin() const { return plugin_.get(); }
  // initialized, settings_ready, keep_banner_hidden, clocks, last_ad_time, cached.
  nlohmann::json state() const;

  // Whether a settings record is usable for this app and target ("a" and "s" as they must be).
  static bool settings_valid(const nlohmann::json& s, const std::string& app_id, const std::string& platform);

 private:
  using FollowUp = std::function<void()>;

  void load_settings();
  bool needs_refresh() const;
  void request_settings();
  void on_settings_answer(const eng::HttpResponse& response);
  void on_settings_stored(bool saved, nlohmann::json body);
  void settings_check_done();
  void refresh_or_follow_up();
  const nlohmann::json* entry(const std::string& placement) const;
  bool pacing_allows(const std::string& placement, const nlohmann::json& entry);
  void preload(const std::string& placement, bool no_show);
  void write_state();

  void on_plugin_event(const PluginEvent& event);
  void on_interstitial(const std::string& provider, const std::string& status);
  void on_noads(const std::string& provider);
  void on_app_event(eng::AppEvent event);
  void on_suspend();
  void on_resume();

  void create_banner();
  void load_admob_banner();
  void start_amazon_banner();
  void on_amazon(const std::string& result);

  void log_event(const std::string& id) const;
  void debug(const std::string& message) const;
  int64_t now() const;
  int bootup_after() const;  // seconds of absence that earn a "bootup" ad
  bool ads_on() const;
  bool itunes() const;
  std::string mode() const { return test_mode ? "test" : "production"; }

  std::shared_ptr<Mirovak> plugin_;
  eng::Owner owner_;  // requests and timers of the manager
  std::shared_ptr<LibAds*> alive_ = std::make_shared<LibAds*>(this);
  eng::ListenerId plugin_listener_;
  eng::ListenerId app_listener_;

  bool settings_ready_ = false;
  eng::RequestId settings_request_;  // the settings request that is out, none when none
  std::optional<FollowUp> follow_up_;
  std::map<std::string, bool> provider_cache_;
  AdPacing pacing_;
  std::string last_preloaded_;
  bool show_when_loaded_ = false;
  bool ad_may_suspend_ = false;
  bool suspended_by_ad_ = false;
  std::optional<int64_t> suspend_time_;
  bool banner_started_ = false;  // the start event made the banner (once per run)

  bool amazon_started_ = false;
  eng::TimerId amazon_timer_;
  bool amazon_first_success_ = false;
  bool amazon_listening_ = false;
};

// The current run's manager (kept in the run's bag), nullptr when none: a manager that outlives
// its run is no later run's.
LibAds* run_ads();

// The run's ad manager as a global service. Every call does nothing (or gives false) when no
// manager is loaded.
namespace lib_ads {
// Start-up: makes the run's manager, which starts itself when `showAds` is true. The caller
// (the app) keeps it for the whole run.
std::unique_ptr<LibAds> load();
bool show_interstitial(const std::string& placement, bool force = false);
void show_admob_banner(bool visible = true);
void remove_banner();
bool keep_banner_hidden();
void set_keep_banner_hidden(bool hidden);
}  // namespace lib_ads

}  // namespace tavimo
