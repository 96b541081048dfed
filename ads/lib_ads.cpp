/*
 * Requests interstitials from the plug-in and reacts to its reports. init() restores the state
 * record, loads the settings, prepares one follow-up preload and then starts listening. A
 * placement's entry names its provider, and provider_cache_ tells whether that provider has an ad
 * ready: a "loaded" report sets the flag, "opened" clears it. Showing without a ready ad becomes a
 * preload and a try at "backup". The free functions at the end reach the current manager through
 * the engine's locals.
 */
#include "ads/lib_ads.h"

#include <cstdlib>
#include <utility>

#include "ads/ad_simulator.h"
#include "ads/lib_mirovak_win.h"
#include "engine/net/http.h"
#include "shell/shell.h"
#include "shell/utils.h"

namespace tavimo {

using nlohmann::json;

using ad_settings::game;
using ad_settings::is_one;
using ad_settings::number;
using ad_settings::text;

namespace {

// The run's manager: run state, so a manager that outlives its run is never the next run's.
struct CurrentManager {
  LibAds* manager = nullptr;
};

constexpr int kProbeTimeoutMs = 3000;
constexpr int kBootupAfter = 600;  // seconds of absence that earn a "bootup" ad
constexpr int kBootupAfterDebug = 60;

}  // namespace

LibAds::LibAds()
    : LibAds([] {
        // Taken before the platform is checked, so the slot is emptied even on "windows", where
        // the bridge is used instead.
        std::shared_ptr<Mirovak> plugin = take_registered_mirovak();
        const Settings& s = game();
        if (s.targetPlatform == "windows") return std::shared_ptr<Mirovak>(std::make_shared<LibMirovakWin>());
        if (!plugin && ad_simulator_wanted(s)) plugin = std::make_shared<AdSimulator>(ad_simulator_options(s));
        return plugin;
      }()) {}

LibAds::LibAds(std::shared_ptr<Mirovak> plugin) : plugin_(std::move(plugin)) {
  eng::engine().locals.get<CurrentManager>().manager = this;
  test_mode = game().ads_test_mode;
  if (Shell* app = run_shell()) {
    // The app may outlive this manager (tests make many): the provider checks that it still exists.
    std::weak_ptr<LibAds*> alive = alive_;
    app->add_state_provider([alive](json& state) {
      if (auto self = alive.lock()) state["lib_ads"] = (*self)->state();
    });
  }
  init();
}

// Both listeners capture this, so they must be removed before the object goes. The engine may
// already be gone, hence the checks. The current pointer is cleared only if it is this manager, so
// destroying an older one does not unhook a newer one.
LibAds::~LibAds() {
  if (plugin_ && plugin_listener_) plugin_->events.remove(plugin_listener_);
  if (app_listener_ && eng::Engine::exists()) eng::engine().app_listeners.remove(app_listener_);
  if (banner_bg) banner_bg->remove_self();
  if (eng::Engine::exists())
    if (auto* current = eng::engine().locals.find<CurrentManager>(); current && current->manager == this)
      current->manager = nullptr;
}

LibAds* run_ads() {
  if (!eng::Engine::exists()) return nullptr;
  const auto* current = eng::engine().locals.find<CurrentManager>();
  return current ? current->manager : nullptr;
}

int LibAds::bootup_after() const { return game().debug ? kBootupAfterDebug : kBootupAfter; }

// Wall time, because last_suspend is written to a file and compared in a later run.
int64_t LibAds::now() const { return eng::engine().clock.wall_seconds(); }

bool LibAds::ads_on() const { return game().showAds; }

bool LibAds::itunes() const { return game().targetPlatform == "itunes"; }

void LibAds::debug(const std::string& message) const {
  if (!game().debug) return;
  debug_print("LIB_ADS (" + std::to_string(now()) + "): " + message);
}

void LibAds::log_event(const std::string& id) const { log(json{{"event_id", id}}); }

void LibAds::write_state() { saveTable(data, kAdStateFile); }

void LibAds::init() {
  if (initialized || !ads_on()) return;
  initialized = true;
  settings_ready_ = false;
  pacing_.reset_clocks();

  // A state file that is not a JSON record counts as absent and is written afresh.
  std::optional<json> stored;
  if (fileExists(kAdStateFile)) stored = loadTable(kAdStateFile);
  if (stored && stored->is_object()) {
    data = *stored;
    // A value that is not a number is dropped, so it reads as never recorded.
    for (const char* key : {"last_update", "last_suspend"})
      if (data.contains(key) && !number(data, key)) data.erase(key);
  } else {
    data = json::object();
    write_state();
  }

  load_settings();

  const auto last_suspend = number(data, "last_suspend");
  if (last_suspend) {
    suspend_time_ = static_cast<int64_t>(*last_suspend);
    // With the 600 second limit, a last_suspend 700 seconds old allows the loaded ad to be shown,
    // while one 300 seconds old only preloads it. The absolute value makes a clock set back by
    // more than the limit count as a long absence too. Without a record, the ad may be shown.
    if (std::llabs(now() - *suspend_time_) > bootup_after())
      follow_up_ = [this] { preload("bootup", false); };
    else
      follow_up_ = [this] { preload("bootup", true); };
  } else {
    follow_up_ = [this] { preload("bootup", false); };
  }

  refresh_or_follow_up();

  if (plugin_)
    plugin_listener_ = plugin_->events.add([this](const PluginEvent& e) {
      on_plugin_event(e);
      return false;
    });
  auto& engine = eng::engine();
  app_listener_ = engine.app_listeners.add([this](eng::AppEvent e) {
    on_app_event(e);
    return false;
  });
}

// Asks the pacing for a reason to refuse. When there is none, last_ad_time() must hold a value, as
// it is dereferenced here. That time is saved as last_suspend, the key from which init() measures
// the absence.
bool LibAds::pacing_allows(const std::string& placement, const json& e) {
  if (auto refused = pacing_.refusal(placement, e, now())) {
    debug(*refused);
    return false;
  }
  data["last_suspend"] = *pacing_.last_ad_time();
  write_state();
  return true;
}

bool LibAds::show_interstitial(const std::string& placement, bool force) {
  if (placement.empty()) {
    debug("No hookname provided!");
    return false;
  }
  if (!settings_ready_) {
    debug("Settings file not updated yet - cant serve interstitals!");
    return false;
  }
  if (!ads_on()) return false;
  const json* e = entry(placement);
  if (!e) {
    debug("Hook '" + placement + "' doesn't exist!");
    return false;
  }
  // Forcing skips the side effect as well: last_suspend is not written.
  if (!force && !pacing_allows(placement, *e)) return false;

  const std::string provider = text(*e, "p");
  auto cached = provider_cache_.find(provider);
  // No ad is ready, so this placement is only loaded for a later call, and "backup" is tried at
  // once without pacing. The name check stops the recursion after one step: an unready "backup" is
  // preloaded and nothing more is tried.
  if (cached == provider_cache_.end() || !cached->second) {
    preload(placement, true);
    if (placement != "backup") show_interstitial("backup", true);
    return false;
  }
  // Set before the plug-in is called, so that a "noads" report can clear it afterwards.
  if (!itunes() && provider != "chartboost") ad_may_suspend_ = true;
  if (plugin_) {
    log_event("ads:interstital:hookname:" + placement + ":provider:" + provider);
    const std::string pid = text(*e, "pid");
    if (provider == "chartboost" && !pid.empty()) {
      plugin_->loadChartboost({pid, text(*e, "sid"), "no"});
    } else if (provider == "admob" && !pid.empty()) {
      plugin_->loadAdmobInterstitial({pid, mode(), "no"});
    }
  }
  return true;
}

// Requests an ad without showing it now. With no_show the ad just waits; otherwise the entry's "f"
// decides whether the next "loaded" report shows it.
void LibAds::preload(const std::string& placement, bool no_show) {
  if (placement.empty() || !settings_ready_ || !ads_on()) return;
  const json* e = entry(placement);
  if (!e) return;
  // One placement is remembered, so a later preload replaces both this name and the wish to show
  // it.
  last_preloaded_ = placement;
  show_when_loaded_ = no_show ? false : is_one(*e, "f");
  if (!plugin_) return;
  const std::string provider = text(*e, "p");
  log_event("ads:interstital:hookname:" + placement + ":provider:" + provider);
  const std::string pid = text(*e, "pid");
  if (pid.empty()) return;
  if (provider == "chartboost") {
    plugin_->loadChartboost({pid, text(*e, "sid"), "preload_only"});
  } else if (provider == "admob") {
    plugin_->loadAdmobInterstitial({pid, mode(), "preload_only"});
  }
}

void LibAds::on_plugin_event(const PluginEvent& event) {
  if (event.name == kInterstitialEvent) {
    on_interstitial(event.field("provider"), event.field("status"));
  } else if (event.name == kAmazonAdsEvent && amazon_listening_) {
    on_amazon(event.field("result"));
  }
}

void LibAds::on_interstitial(const std::string& provider, const std::string& status) {
  // Leaves before the general log line, since on_noads() logs the more exact no_fill or no_net.
  if (status == "noads") {
    on_noads(provider);
    return;
  }
  if (!provider.empty() && !status.empty()) log_event("ads:interstital:provider:" + provider + ":" + status);
  if (status == "loaded") {
    auto it = provider_cache_.find(provider);
    // Marked ready first, because show_interstitial() below reads this flag.
    if (it != provider_cache_.end()) it->second = true;
    if (show_when_loaded_) {
      // Cleared before the call, so one preload leads to one attempt at showing. The attempt is
      // not forced and the pacing may still refuse it.
      show_when_loaded_ = false;
      show_interstitial(last_preloaded_);
    }
  } else if (status == "opened") {
    auto it = provider_cache_.find(provider);
    // The ad is used up once it opens; the next show needs a new "loaded" report.
    if (it != provider_cache_.end()) it->second = false;
    show_admob_banner(false);
  } else if (status == "closed") {
    if (!keep_banner_hidden) show_admob_banner(true);
  }
}

void LibAds::on_noads(const std::string& provider) {
  // The probe only tells a missing connection from a network without an ad.
  const std::string probe = game().connection_probe_url;
  // Only logs. The fallback to "backup" further down does not wait for the probe's answer.
  auto outcome = [this, provider](bool connected) {
    if (connected) {
      log_event("ads:interstital:provider:" + provider + ":no_fill");
      debug("Ad not displayed: no fill");
    } else {
      log_event("ads:interstital:provider:" + provider + ":no_net");
      debug("Ad not displayed: no connection");
    }
  };
  // Without a probe address the failure is logged as no_net.
  if (probe.empty()) {
    outcome(false);
  } else {
    eng::HttpRequest req;
    req.method = "POST";
    req.url = probe;
    req.timeout_ms = kProbeTimeoutMs;
    req.max_body_bytes = 64 << 10;
    // Any HTTP status proves a connection: 404 gives no_fill, while 0 gives no_net. The body is
    // ignored.
    eng::engine().http->request(
        std::move(req), [outcome](const eng::HttpResponse& r) { outcome(r.status != 0); }, owner_.id());
  }
  ad_may_suspend_ = false;
  suspended_by_ad_ = false;
  // A failed "bootup" leads to "backup", which may show itself when loaded. If "backup" was the
  // last one preloaded, the chain ends here instead of asking for it again.
  if (last_preloaded_ != "backup") {
    preload("backup", false);
  } else {
    show_when_loaded_ = false;
  }
}

json LibAds::state() const {
  json clocks = json::object();
  for (const auto& [name, t] : pacing_.clocks()) clocks[name] = t;
  json cached = json::object();
  for (const auto& [name, c] : provider_cache_) cached[name] = c;
  return {{"initialized", initialized},
          {"settings_ready", settings_ready_},
          {"keep_banner_hidden", keep_banner_hidden},
          {"clocks", clocks},
          {"last_ad_time", pacing_.last_ad_time() ? json(*pacing_.last_ad_time()) : json(nullptr)},
          {"cached", cached}};
}

namespace lib_ads {

std::unique_ptr<LibAds> load() { return std::make_unique<LibAds>(); }

bool show_interstitial(const std::string& placement, bool force) {
  // Looked up on each call instead of being kept, because the manager changes with the run.
  LibAds* ads = run_ads();
  return ads && ads->show_interstitial(placement, force);
}

void show_admob_banner(bool visible) {
  if (LibAds* ads = run_ads()) ads->show_admob_banner(visible);
}

void remove_banner() {
  if (LibAds* ads = run_ads()) ads->remove_banner();
}

bool keep_banner_hidden() {
  LibAds* ads = run_ads();
  return ads && ads->keep_banner_hidden;
}

void set_keep_banner_hidden(bool hidden) {
  if (LibAds* ads = run_ads()) ads->keep_banner_hidden = hidden;
}

}  // namespace lib_ads

}  // namespace tavimo
