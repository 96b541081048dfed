#pragma once
// The ad settings record the maker's server sends: "a" the app, "u" the days between refreshes,
// "aa" the Amazon banner switch, and "s" per platform the placements, each {p provider, pid, sid,
// t seconds between two of its ads, s shown at its first call, f shown once preloaded, v version}.
// The readers here take a record of any shape: a field of the wrong type counts as absent.
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/settings.h"

namespace tavimo {

inline constexpr const char* kAdSettingsFile = "lib_ads_settings.json";
inline constexpr const char* kAdStateFile = "lib_ads_data.json";
inline constexpr const char* kAdSettingsPath = "/ads/get_settings.php";

namespace ad_settings {

// The build's settings record (the ad manager's own `settings` member is the ad settings).
inline const Settings& game() { return tavimo::settings(); }

// A finite number field; texts and other types count as absent.
std::optional<double> number(const nlohmann::json& record, const char* key);
// A text field; "" when absent or not a text.
std::string text(const nlohmann::json& record, const char* key);
// A number field equal to 1.
bool is_one(const nlohmann::json& record, const char* key);
// A number, or text that reads whole as one.
std::optional<double> numeric(const nlohmann::json& record, const char* key);
// A placement entry whose fields all have the types the manager reads.
bool entry_well_formed(const nlohmann::json& entry);
// Whether a record is usable for this app and target ("a" and "s" as they must be).
bool valid(const nlohmann::json& settings, const std::string& app_id, const std::string& platform);
// The well-formed entry of a placement on a platform; nullptr when there is none.
const nlohmann::json* placement(const nlohmann::json& settings, const std::string& platform, const std::string& name);
// Every provider the platform's placements name, none of them loaded yet.
std::map<std::string, bool> providers(const nlohmann::json& settings, const std::string& platform);

}  // namespace ad_settings
}  // namespace tavimo
