#include "ads/lib_ads.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "ads/ad_simulator.h"
#include "ads/lib_mirovak_win.h"
#include "ads/server_version.h"
#include "shell/shell.h"
#include "shell/settings.h"
#include "shell/utils.h"
#include "engine/net/http.h"
#include "engine/core/json_text.h"
#include "ui/remove.h"

namespace tavimo {

using nlohmann::json;

namespace {

// The run's manager: run state, so a manager that outlives its run is never the next run's.
struct CurrentManager {
  LibAds* manager = nullptr;
};

constexpr int kGlobalInterval = 60;       // seconds between two ads of any placement
constexpr int kBootupAfter = 600;         // seconds of absence that earn a "bootup" ad
constexpr int kBootupAfterDebug = 60;
constexpr int kAmazonReloadMs = 45000;
constexpr int kSettingsTimeoutMs = 10000;
constexpr size_t kSettingsMaxBytes = 1 << 20;
constexpr int kProbeTimeoutMs = 3000;

// A number field; texts and other types count as absent.
std::optional<double> number(const json& record, const char* key) {
  auto it = record.find(key);
  if (it == record.end() || !it->is_number()) return std::nullopt;
  const double v = it->get<double>();
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::string text(const json& record, const char* key) {
  auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool is_one(const json& record, const char* key) { return number(record, key) == 1.0; }

// A number, or text that reads whole as one.
std::optional<double> numeric(const json& record, const char* key) {
  auto it = record.find(key);
  if (it == record.end()) return std::nullopt;
  if (it->is_number()) return number(record, key);
  if (!it->is_string()) return std::nullopt;
  const std::string s = it->get<std::string>();
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A placement entry whose fields all have the types the manager reads.
bool entry_well_formed(const json& e) {
  if (!e.is_object()) return false;
  for (const char* key : {"p", "pid", "sid"})
    if (e.contains(key) && !e[key].is_string()) return false;
  for (const char* key : {"t", "s", "f", "v"})
    if (e.contains(key) && !e[key].is_number()) return false;
  return true;
}

std::string seconds_text(double v) { return value_text(json(v)); }

// The build's settings record (the manager's own `settings` member is the ad settings).
const Settings& cfg() { return tavimo::settings(); }

}  // namespace

LibAds::LibAds() : LibAds([] {
  std::shared_ptr<Mirovak> plugin = take_registered_mirovak();
  const Settings& s = cfg();
  if (s.targetPlatform == "windows") return std::shared_ptr<Mirovak>(std::make_shared<LibMirovakWin>());
  if (!plugin && ad_simulator_wanted(s)) plugin = std::make_shared<AdSimulator>(ad_simulator_options(s));
  return plugin;
}()) {}

LibAds::LibAds(std::shared_ptr<Mirovak> plugin) : plugin_(std::move(plugin)) {
  eng::engine().locals.get<CurrentManager>().manager = this;
  test_mode = cfg().ads_test_mode;
  if (Shell* app = Shell::current()) {
    // The app may outlive this manager (tests make many): the provider checks that it still exists.
    std::weak_ptr<LibAds*> alive = alive_;
    app->add_state_provider([alive](json& state) {
      if (auto self = alive.lock()) state["lib_ads"] = (*self)->state();
    });
  }
  init();
}

LibAds::~LibAds() {
  if (plugin_ && plugin_listener_) plugin_->events.remove(plugin_listener_);
  if (app_listener_ && eng::Engine::exists()) eng::engine().app_listeners.remove(app_listener_);
  if (frame_listener_ && eng::Engine::exists()) eng::engine().frame_listeners.remove(frame_listener_);
  if (banner_bg) banner_bg->remove_self();
  if (eng::Engine::exists())
    if (auto* current = eng::engine().locals.find<CurrentManager>(); current && current->manager == this)
      current->manager = nullptr;
}

LibAds* LibAds::current() {
  if (!eng::Engine::exists()) return nullptr;
  const auto* current = eng::engine().locals.find<CurrentManager>();
  return current ? current->manager : nullptr;
}

int64_t LibAds::now() const { return eng::engine().clock.wall_seconds(); }

bool LibAds::ads_on() const { return cfg().showAds; }

bool LibAds::itunes() const { return cfg().targetPlatform == "itunes"; }

void LibAds::debug(const std::string& message) const {
  if (!cfg().debug) return;
  debug_print("LIB_ADS (" + std::to_string(now()) + "): " + message);
}

void LibAds::log_event(const std::string& id) const { log(json{{"event_id", id}}); }

void LibAds::write_state() { saveTable(data, kAdStateFile); }

bool LibAds::settings_valid(const json& s, const std::string& app_id, const std::string& platform) {
  if (!s.is_object() || text(s, "a") != app_id || app_id.empty()) return false;
  auto all = s.find("s");
  if (all == s.end() || !all->is_object()) return false;
  auto entries = all->find(platform);
  if (entries == all->end() || !entries->is_object()) return false;
  for (const auto& [name, e] : entries->items())
    if (!entry_well_formed(e)) return false;
  return true;
}

void LibAds::init() {
  if (initialized || !ads_on()) return;
  initialized = true;
  settings_ready_ = false;
  clocks_.clear();

  // A state file that is not a JSON record counts as absent and is written afresh.
  std::optional<json> stored;
  if (fileExists(kAdStateFile)) stored = loadTable(kAdStateFile);
  if (stored && stored->is_object()) {
    data = *stored;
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
    const int threshold = cfg().debug ? kBootupAfterDebug : kBootupAfter;
    if (std::llabs(now() - *suspend_time_) > threshold)
      follow_up_ = [this] { preload("bootup", false); };
    else
      follow_up_ = [this] { preload("bootup", true); };
  } else {
    follow_up_ = [this] { preload("bootup", false); };
  }

  refresh_or_follow_up();

  if (plugin_) plugin_listener_ = plugin_->events.add([this](const PluginEvent& e) {
    on_plugin_event(e);
    return false;
  });
  auto& engine = eng::engine();
  app_listener_ = engine.app_listeners.add([this](eng::AppEvent e) {
    on_app_event(e);
    return false;
  });
  // Scenes put their views in front when shown; the banner's background stays above them.
  frame_listener_ = engine.frame_listeners.add([this](double) {
    if (banner_bg && banner_bg->parent()) banner_bg->parent()->to_front(*banner_bg);
    return false;
  });
}

void LibAds::load_settings() {
  const Settings& s = cfg();
  provider_cache_.clear();
  std::optional<json> remote;
  if (fileExists(kAdSettingsFile)) remote = loadTable(kAdSettingsFile);
  if (remote && settings_valid(*remote, s.more_games_app_id, s.targetPlatform)) {
    settings = std::move(*remote);
    debug("Remote settings file loaded!");
  } else {
    // The shipped copy is trusted as it is, but it must at least be a JSON record.
    auto shipped = loadTable(kAdSettingsFile, Folder::Resources);
    if (!shipped || !shipped->is_object()) {
      settings = json::object();
      debug("Default settings file not found!");
      return;
    }
    settings = std::move(*shipped);
    debug("Default settings file loaded!");
  }
  auto all = settings.find("s");
  if (all == settings.end() || !all->is_object()) return;
  auto entries = all->find(s.targetPlatform);
  if (entries == all->end() || !entries->is_object()) return;
  for (const auto& [name, e] : entries->items())
    if (e.is_object()) {
      const std::string p = text(e, "p");
      if (!p.empty()) provider_cache_.emplace(p, false);
    }
}

bool LibAds::needs_refresh() const {
  const auto last_update = number(data, "last_update");
  if (!last_update || cfg().debug) return true;
  const double days = numeric(settings, "u").value_or(1);
  return std::fabs(static_cast<double>(now()) - *last_update) >= 86400.0 * days;
}

void LibAds::refresh_or_follow_up() {
  if (needs_refresh()) {
    request_settings();
  } else {
    settings_check_done();
  }
}

void LibAds::request_settings() {
  const Settings& s = cfg();
  if (s.more_games_app_id.empty() || s.targetPlatform.empty()) return;
  // Valid settings speak for their version wherever they came from (the shipped copy too);
  // anything else asks the server for everything.
  int64_t version = 0;
  if (settings_valid(settings, s.more_games_app_id, s.targetPlatform)) {
    const json& entries = settings["s"][s.targetPlatform];
    if (!entries.empty())
      if (auto v = entries.begin().value().find("v"); v != entries.begin().value().end()) version = server_version(*v);
  }
  eng::HttpRequest req;
  req.url = s.server_url + kAdSettingsPath + "?app=" + eng::Http::url_encode(s.more_games_app_id) +
            "&store=" + eng::Http::url_encode(s.targetPlatform) + "&version=" + std::to_string(version);
  req.timeout_ms = kSettingsTimeoutMs;
  req.max_body_bytes = kSettingsMaxBytes;
  eng::engine().http->request(std::move(req), [this](const eng::HttpResponse& r) { on_settings_answer(r); },
                              owner_.id());
}

void LibAds::on_settings_answer(const eng::HttpResponse& response) {
  // No answer at all (refused, timed out, too large, a redirect off http): ask again next time.
  if (response.status == 0) {
    debug("Remote settings download error!");
    settings_check_done();
    return;
  }
  data["last_update"] = now();
  write_state();
  const Settings& s = cfg();
  // An error page is an answer, but never settings, whatever its body holds.
  const bool ok_status = response.status >= 200 && response.status < 300;
  json body = ok_status ? eng::parse_json_bounded(response.body).value_or(json()) : json();
  if (ok_status && settings_valid(body, s.more_games_app_id, s.targetPlatform)) {
    // Only a plain count is kept as the version, for every platform of the record.
    for (auto& [platform, entries] : body["s"].items()) {
      if (!entries.is_object()) continue;
      for (auto& [name, e] : entries.items())
        if (e.is_object() && e.contains("v")) e["v"] = server_version(e["v"]);
    }
    if (saveTable(body, kAdSettingsFile)) {
      load_settings();
      log_event("server_request:lib_ads:updated");
    } else {
      // Not stored: serve the new settings for this run; the next start asks again.
      data.erase("last_update");
      write_state();
      settings = std::move(body);
      provider_cache_.clear();
      for (const auto& [name, e] : settings["s"][s.targetPlatform].items()) {
        const std::string p = text(e, "p");
        if (!p.empty()) provider_cache_.emplace(p, false);
      }
    }
    debug("Settings updated!");
  } else {
    log_event("server_request:lib_ads:not_updated");
    debug("No updated settings!");
  }
  settings_check_done();
}

void LibAds::settings_check_done() {
  settings_ready_ = true;
  if (follow_up_) {
    FollowUp f = std::move(*follow_up_);
    follow_up_.reset();
    f();
  }
}

const json* LibAds::entry(const std::string& placement) const {
  auto all = settings.find("s");
  if (all == settings.end() || !all->is_object()) return nullptr;
  auto entries = all->find(cfg().targetPlatform);
  if (entries == all->end() || !entries->is_object()) return nullptr;
  auto e = entries->find(placement);
  if (e == entries->end() || !entry_well_formed(*e)) return nullptr;
  return &*e;
}

bool LibAds::pacing_allows(const std::string& placement, const json& e) {
  const int64_t t_now = now();
  if (last_ad_time_) {
    const int64_t since = std::llabs(t_now - *last_ad_time_);
    if (since < kGlobalInterval) {
      debug("Not displaying: too small GLOBAL time difference: " + std::to_string(since) + " / " +
            std::to_string(kGlobalInterval));
      return false;
    }
  }
  const double t = number(e, "t").value_or(0);
  if (t > 0) {
    auto clock = clocks_.find(placement);
    if (clock == clocks_.end()) {
      clocks_[placement] = t_now;
      if (!is_one(e, "s")) {
        debug("Not displaying: initial show is false");
        return false;
      }
    } else {
      const int64_t since = std::llabs(t_now - clock->second);
      if (static_cast<double>(since) < t) {
        debug("Not displaying: too small HOOK time difference: " + std::to_string(since) + " / " + seconds_text(t));
        return false;
      }
      clock->second = t_now;
    }
  }
  last_ad_time_ = t_now;
  data["last_suspend"] = *last_ad_time_;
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
  if (!force && !pacing_allows(placement, *e)) return false;

  const std::string provider = text(*e, "p");
  auto cached = provider_cache_.find(provider);
  if (cached == provider_cache_.end() || !cached->second) {
    preload(placement, true);
    if (placement != "backup") show_interstitial("backup", true);
    return false;
  }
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

void LibAds::preload(const std::string& placement, bool no_show) {
  if (placement.empty() || !settings_ready_ || !ads_on()) return;
  const json* e = entry(placement);
  if (!e) return;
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
  if (status == "noads") {
    on_noads(provider);
    return;
  }
  if (!provider.empty() && !status.empty()) log_event("ads:interstital:provider:" + provider + ":" + status);
  if (status == "loaded") {
    auto it = provider_cache_.find(provider);
    if (it != provider_cache_.end()) it->second = true;
    if (show_when_loaded_) {
      show_when_loaded_ = false;
      show_interstitial(last_preloaded_);
    }
  } else if (status == "opened") {
    auto it = provider_cache_.find(provider);
    if (it != provider_cache_.end()) it->second = false;
    show_admob_banner(false);
  } else if (status == "closed") {
    if (!keep_banner_hidden) show_admob_banner(true);
  }
}

void LibAds::on_noads(const std::string& provider) {
  // The probe only tells a missing connection from a network without an ad.
  const std::string probe = cfg().connection_probe_url;
  auto outcome = [this, provider](bool connected) {
    if (connected) {
      log_event("ads:interstital:provider:" + provider + ":no_fill");
      debug("Ad not displayed: no fill");
    } else {
      log_event("ads:interstital:provider:" + provider + ":no_net");
      debug("Ad not displayed: no connection");
    }
  };
  if (probe.empty()) {
    outcome(false);
  } else {
    eng::HttpRequest req;
    req.method = "POST";
    req.url = probe;
    req.timeout_ms = kProbeTimeoutMs;
    req.max_body_bytes = 64 << 10;
    eng::engine().http->request(
        std::move(req), [outcome](const eng::HttpResponse& r) { outcome(r.status != 0); }, owner_.id());
  }
  ad_may_suspend_ = false;
  suspended_by_ad_ = false;
  if (last_preloaded_ != "backup") {
    preload("backup", false);
  } else {
    show_when_loaded_ = false;
  }
}

void LibAds::on_app_event(eng::AppEvent event) {
  switch (event) {
    case eng::AppEvent::Start: create_banner(); break;
    case eng::AppEvent::Suspend: on_suspend(); break;
    case eng::AppEvent::Resume: on_resume(); break;
    case eng::AppEvent::Exit: break;
  }
}

void LibAds::on_suspend() {
  auto& engine = eng::engine();
  if (ad_may_suspend_) suspended_by_ad_ = true;
  if (amazon_timer_) engine.timers.pause(amazon_timer_);
  suspend_time_ = now();
  settings_ready_ = false;
  if (plugin_ && !itunes()) {
    plugin_->loadChartboost({"on_pause"});
    plugin_->loadAdmob({"on_pause"});
  }
}

void LibAds::on_resume() {
  if (plugin_ && !itunes()) {
    plugin_->loadChartboost({"on_resume"});
    plugin_->loadAdmob({"on_resume"});
  }
  const int threshold = cfg().debug ? kBootupAfterDebug : kBootupAfter;
  if (suspend_time_ && std::llabs(now() - *suspend_time_) > threshold && !suspended_by_ad_)
    follow_up_ = [this] { preload("bootup", false); };
  suspended_by_ad_ = false;
  refresh_or_follow_up();
  ad_may_suspend_ = false;
  if (amazon_timer_) eng::engine().timers.resume(amazon_timer_);
}

void LibAds::create_banner() {
  if (banner_started_) return;
  banner_started_ = true;
  if (!ads_on() || banner_bg) return;
  auto& engine = eng::engine();
  banner_bg = eng::Image::create("border1.png", 570, 60);
  banner_bg->name = "banner_bg";
  banner_bg->anchor_y = 0;
  banner_bg->x = engine.letterbox.content_width / 2;
  banner_bg->y = engine.visible().y_min;
  banner_bg->on_touch = [](const eng::TouchEvent&) { return true; };
  engine.stage->insert(banner_bg);
  const Settings& s = cfg();
  if (is_one(settings, "aa") && s.targetPlatform == "amazon" && !s.AmazonAdsAppId.empty()) {
    start_amazon_banner();
  } else {
    load_admob_banner();
  }
}

void LibAds::load_admob_banner() {
  const Settings& s = cfg();
  if (!ads_on() || s.AdMobpublisherId.empty() || !plugin_) return;
  log_event("ads:banner:admob");
  if (itunes()) {
    plugin_->loadAdmob({s.AdMobpublisherId, "smart_p", test_mode ? "true" : "false", 0, 0});
  } else {
    plugin_->loadAdmob({s.AdMobpublisherId, mode()});
  }
}

void LibAds::start_amazon_banner() {
  const Settings& s = cfg();
  if (!ads_on() || s.targetPlatform != "amazon" || amazon_started_ || s.AmazonAdsAppId.empty()) return;
  if (plugin_) plugin_->loadAmazonAds({s.AmazonAdsAppId, mode()});
  amazon_started_ = true;
  amazon_listening_ = true;
}

void LibAds::on_amazon(const std::string& result) {
  auto& engine = eng::engine();
  if (result != "success") {
    load_admob_banner();
    return;
  }
  if (amazon_timer_) engine.timers.cancel(amazon_timer_);
  amazon_timer_ = 0;
  if (!amazon_first_success_) {
    amazon_first_success_ = true;
    if (plugin_) log_event("ads:banner:amazon");
  }
  amazon_timer_ = engine.timers.after(
      kAmazonReloadMs,
      [this] {
        amazon_timer_ = 0;
        if (amazon_started_ && plugin_) plugin_->loadAmazonAds({"load"});
      },
      owner_.id());
}

void LibAds::show_admob_banner(bool visible) {
  if (!ads_on()) return;
  if (plugin_) plugin_->loadAdmob({visible ? "show" : "hide"});
  if (banner_bg) banner_bg->visible = visible;
}

void LibAds::remove_banner() {
  if (amazon_started_) {
    if (amazon_timer_) eng::engine().timers.cancel(amazon_timer_);
    amazon_timer_ = 0;
    amazon_listening_ = false;
    amazon_started_ = false;
    if (plugin_) plugin_->loadAmazonAds({"destroy"});
  }
  if (plugin_) {
    if (itunes()) {
      plugin_->unloadAdmob();
    } else {
      plugin_->loadAdmob({"destroy"});
    }
  }
  ui::remove_object(banner_bg);
}

json LibAds::state() const {
  json clocks = json::object();
  for (const auto& [name, t] : clocks_) clocks[name] = t;
  json cached = json::object();
  for (const auto& [name, c] : provider_cache_) cached[name] = c;
  return {{"initialized", initialized},
          {"settings_ready", settings_ready_},
          {"keep_banner_hidden", keep_banner_hidden},
          {"clocks", clocks},
          {"last_ad_time", last_ad_time_ ? json(*last_ad_time_) : json(nullptr)},
          {"cached", cached}};
}

namespace lib_ads {

std::unique_ptr<LibAds> load() { return std::make_unique<LibAds>(); }

bool show_interstitial(const std::string& placement, bool force) {
  LibAds* ads = LibAds::current();
  return ads && ads->show_interstitial(placement, force);
}

void show_admob_banner(bool visible) {
  if (LibAds* ads = LibAds::current()) ads->show_admob_banner(visible);
}

void remove_banner() {
  if (LibAds* ads = LibAds::current()) ads->remove_banner();
}

bool keep_banner_hidden() {
  LibAds* ads = LibAds::current();
  return ads && ads->keep_banner_hidden;
}

void set_keep_banner_hidden(bool hidden) {
  if (LibAds* ads = LibAds::current()) ads->keep_banner_hidden = hidden;
}

}  // namespace lib_ads

}  // namespace tavimo
