#include "ads/ad_settings.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "ads/lib_ads.h"
#include "ads/server_version.h"
#include "engine/core/json_text.h"
#include "engine/net/http.h"
#include "shell/utils.h"

namespace tavimo {

using nlohmann::json;

namespace ad_settings {

namespace {
constexpr double kLargestSavedNumber = 9007199254740992.0;  // 2^53
}

std::optional<double> number(const json& record, const char* key) {
  auto it = record.find(key);
  if (it == record.end() || !it->is_number()) return std::nullopt;
  const double v = it->get<double>();
  // Saved times are whole seconds; past 2^53 no clock reaches them, and the casts and
  // differences made from them would overflow.
  if (!std::isfinite(v) || std::fabs(v) > kLargestSavedNumber) return std::nullopt;
  return v;
}

std::string text(const json& record, const char* key) {
  auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// An absent field gives an empty optional, which compares unequal to 1.0, so no separate presence
// test is needed.
bool is_one(const json& record, const char* key) { return number(record, key) == 1.0; }

std::optional<double> numeric(const json& record, const char* key) {
  auto it = record.find(key);
  if (it == record.end()) return std::nullopt;
  // Real numbers keep the 2^53 limit of number(); numeric text below is held only to being finite.
  if (it->is_number()) return number(record, key);
  if (!it->is_string()) return std::nullopt;
  const std::string s = it->get<std::string>();
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // The parse must end at the last character: "7" gives 7, "7 days" stops early and counts as
  // absent, and "1e999" is dropped as infinite.
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

bool entry_well_formed(const json& e) {
  if (!e.is_object()) return false;
  for (const char* key : {"p", "pid", "sid"})
    if (e.contains(key) && !e[key].is_string()) return false;
  for (const char* key : {"t", "s", "f", "v"})
    if (e.contains(key) && !e[key].is_number()) return false;
  return true;
}

namespace {
// The platform's placements; nullptr when the record has none for it.
const json* placements(const json& settings, const std::string& platform) {
  auto all = settings.find("s");
  if (all == settings.end() || !all->is_object()) return nullptr;
  auto entries = all->find(platform);
  if (entries == all->end() || !entries->is_object()) return nullptr;
  // Points into the caller's record, so the result is good only until that record is changed or
  // replaced.
  return &*entries;
}
}  // namespace

bool valid(const json& s, const std::string& app_id, const std::string& platform) {
  // A record without "a" reads as "", which would match an empty app id; the last test rules that
  // out.
  if (!s.is_object() || text(s, "a") != app_id || app_id.empty()) return false;
  const json* entries = placements(s, platform);
  if (!entries) return false;
  // One malformed entry rejects the whole record, while a platform with no entries at all still
  // passes.
  for (const auto& [name, e] : entries->items())
    if (!entry_well_formed(e)) return false;
  return true;
}

const json* placement(const json& settings, const std::string& platform, const std::string& name) {
  const json* entries = placements(settings, platform);
  if (!entries) return nullptr;
  auto e = entries->find(name);
  // The entry is checked again here because the shipped copy is loaded without passing through
  // valid().
  if (e == entries->end() || !entry_well_formed(*e)) return nullptr;
  return &*e;
}

std::map<std::string, bool> providers(const json& settings, const std::string& platform) {
  std::map<std::string, bool> out;
  if (const json* entries = placements(settings, platform))
    for (const auto& [name, e] : entries->items())
      if (e.is_object()) {
        const std::string p = text(e, "p");
        // Several placements may name the same provider; emplace leaves the existing key alone, so
        // it appears once.
        if (!p.empty()) out.emplace(p, false);
      }
  return out;
}

}  // namespace ad_settings

namespace {
constexpr int kSettingsTimeoutMs = 10000;
// 1 << 20 is 1048576 bytes, or 1 MiB.
constexpr size_t kSettingsMaxBytes = 1 << 20;
}  // namespace

using ad_settings::game;

bool LibAds::settings_valid(const json& s, const std::string& app_id, const std::string& platform) {
  return ad_settings::valid(s, app_id, platform);
}

void LibAds::load_settings() {
  const Settings& s = game();
  // Cleared before anything is loaded, so the early return below cannot leave providers of the
  // previous settings behind.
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
      // An empty object keeps later lookups working: they find no placements and return nullptr.
      settings = json::object();
      debug("Default settings file not found!");
      return;
    }
    settings = std::move(*shipped);
    debug("Default settings file loaded!");
  }
  // Rebuilding the map sets the providers back to false, so flags from before a reload are lost.
  provider_cache_ = ad_settings::providers(settings, s.targetPlatform);
}

bool LibAds::needs_refresh() const {
  const auto last_update = ad_settings::number(data, "last_update");
  if (!last_update || game().debug) return true;
  const double days = ad_settings::numeric(settings, "u").value_or(1);
  // The absolute difference makes a clock set far back count as due too. With "u" at 2 the limit
  // is 172800 seconds, and a missing "u" means one day.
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
  const Settings& s = game();
  if (s.more_games_app_id.empty() || s.targetPlatform.empty()) return;
  // One request at a time: a resume while the start's request is out waits for its answer,
  // which then runs the follow-up.
  if (settings_request_) return;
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
  settings_request_ = eng::engine().http->request(
      std::move(req),
      [this](const eng::HttpResponse& r) {
        settings_request_ = {};
        on_settings_answer(r);
      },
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
  const Settings& s = game();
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
    // The check is done once the settings are stored, or known not to be.
    saveTable(
        body, kAdSettingsFile, [this, body](bool saved) mutable { on_settings_stored(saved, std::move(body)); },
        owner_.id());
    return;
  }
  log_event("server_request:lib_ads:not_updated");
  debug("No updated settings!");
  settings_check_done();
}

void LibAds::on_settings_stored(bool saved, json body) {
  if (saved) {
    load_settings();
    log_event("server_request:lib_ads:updated");
  } else {
    // Not stored: serve the new settings for this run; the next start asks again.
    data.erase("last_update");
    write_state();
    settings = std::move(body);
    provider_cache_ = ad_settings::providers(settings, game().targetPlatform);
  }
  debug("Settings updated!");
  settings_check_done();
}

void LibAds::settings_check_done() {
  settings_ready_ = true;
  if (follow_up_) {
    // The follow-up is moved out and the member emptied before the call, so it runs once and a new
    // one set from inside it is not wiped.
    FollowUp f = std::move(*follow_up_);
    follow_up_.reset();
    f();
  }
}

const json* LibAds::entry(const std::string& placement) const {
  return ad_settings::placement(settings, game().targetPlatform, placement);
}

}  // namespace tavimo
