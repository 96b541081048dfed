/*
 * Builds the configuration record from defaults, the settings file and text overrides. Both
 * sources end in apply_json, which looks the key up in one table of member pointers and checks the
 * value against the member's type. Keys outside the table collect in extra. derive then fills the
 * addresses and ids that depend on other keys, so it has to run after the last key is applied. The
 * window's few keys take a separate, silent path that never builds a Settings.
 */
#include "shell/settings.h"

#include <charconv>
#include <cstdio>
#include <functional>
#include <variant>

#include "engine/core/json_text.h"
#include "engine/core/numbers.h"
#include "engine/platform/files.h"
#include "engine/platform/system.h"
#include "shell/shell.h"

namespace tavimo {

namespace {

using nlohmann::json;

using Field =
    std::variant<std::string Settings::*, bool Settings::*, double Settings::*, std::optional<double> Settings::*>;

// The one list that ties a key to its member; the variant's alternative also decides which JSON
// types the key accepts. A member without an entry here cannot be set by name: its key would land
// in extra, and to_json would not write the member.
const std::map<std::string, Field>& fields() {
  static const std::map<std::string, Field> table = {
      {"app_version", &Settings::app_version},
      {"targetPlatform", &Settings::targetPlatform},
      {"showAds", &Settings::showAds},
      {"ads_test_mode", &Settings::ads_test_mode},
      {"parental_gate", &Settings::parental_gate},
      {"debug", &Settings::debug},
      {"coppa", &Settings::coppa},
      {"more_games_app_id", &Settings::more_games_app_id},
      {"gallery_save_message", &Settings::gallery_save_message},
      {"rate_after_days", &Settings::rate_after_days},
      {"language", &Settings::language},
      {"rate_dialog_title", &Settings::rate_dialog_title},
      {"rate_dialog_message", &Settings::rate_dialog_message},
      {"server_url", &Settings::server_url},
      {"privacy_site", &Settings::privacy_site},
      {"connection_probe_url", &Settings::connection_probe_url},
      {"AndroidURL", &Settings::AndroidURL},
      {"IOSURL", &Settings::IOSURL},
      {"AmazonURL", &Settings::AmazonURL},
      {"NookURL", &Settings::NookURL},
      {"WindowsURL", &Settings::WindowsURL},
      {"WindowsReviewURL", &Settings::WindowsReviewURL},
      {"AmazonAdsAppId", &Settings::AmazonAdsAppId},
      {"admob_unit_a", &Settings::admob_unit_a},
      {"admob_unit_b", &Settings::admob_unit_b},
      {"admob_unit_c", &Settings::admob_unit_c},
      {"ReviewURL", &Settings::ReviewURL},
      {"AdMobpublisherId", &Settings::AdMobpublisherId},
      {"ads_offset", &Settings::ads_offset},
  };
  return table;
}

// The keys derive computes. Giving one of them explicitly has to be remembered, so a member newly
// computed in derive belongs here too, or its given value would be overwritten.
bool is_derived(const std::string& key) {
  return key == "ReviewURL" || key == "AdMobpublisherId" || key == "NookURL" || key == "privacy_site" ||
         key == "connection_probe_url";
}

// The whole text must be a number: "2.5" and "+2" convert, while "2x", "+" and the empty text give
// nothing.
std::optional<double> parse_number(const std::string& text) {
  double v = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  if (b != e && *b == '+') ++b;
  auto [p, ec] = eng::parse_double(b, e, v);
  if (b == e || ec != std::errc() || p != e) return std::nullopt;
  return v;
}

// A command-line value as JSON: the booleans and numbers it spells, else the text.
json parse_value(const std::string& text) {
  // Only these two spellings become booleans. "1" becomes a number, so a boolean key such as debug
  // refuses it.
  if (text == "true") return true;
  if (text == "false") return false;
  if (auto n = parse_number(text)) return *n;
  return text;
}

}  // namespace

// An unknown key always succeeds, whatever its value, so a misspelt key shows up in extra and not
// as a failure.
bool Settings::apply_json(const std::string& key, const json& value) {
  auto it = fields().find(key);
  if (it == fields().end()) {
    extra[key] = value;
    return true;
  }
  // The lambda is compiled once for each member type, and the type picks its branch. A mismatch
  // returns before the assignment, which leaves the old value in place.
  const bool ok = std::visit(
      [&](auto member) {
        using T = std::remove_reference_t<decltype(this->*member)>;
        if constexpr (std::is_same_v<T, std::string>) {
          if (!value.is_string()) return false;
          this->*member = value.get<std::string>();
        } else if constexpr (std::is_same_v<T, bool>) {
          if (!value.is_boolean()) return false;
          this->*member = value.get<bool>();
        } else if constexpr (std::is_same_v<T, double>) {
          if (!value.is_number()) return false;
          this->*member = value.get<double>();
        } else {
          // Null clears an optional number; the other member types refuse null.
          if (value.is_null())
            this->*member = std::nullopt;
          else if (value.is_number())
            this->*member = value.get<double>();
          else
            return false;
        }
        return true;
      },
      it->second);
  // Marked only after success, so a refused value does not stop the derivation. The mark counts
  // and not the content: an explicit empty text keeps the address empty.
  if (ok && is_derived(key)) explicit_[key] = true;
  return ok;
}

bool Settings::apply(const std::string& key, const std::string& value) {
  auto it = fields().find(key);
  // Text keys take the value as written, even when it spells a number.
  if (it != fields().end() && std::holds_alternative<std::string Settings::*>(it->second))
    return apply_json(key, json(value));
  // Unknown keys pass here too, so extra holds a number for "12" and a boolean for "true", not the
  // texts.
  return apply_json(key, parse_value(value));
}

// Works from the current fields and overwrites every derived key not marked explicit, so it can
// run again after further overrides.
void Settings::derive() {
  // The privacy pages and the probe live on the maker's server unless a build names others,
  // so moving the server (--server, a scenario's server line) moves every address it serves.
  if (!explicit_.count("privacy_site")) privacy_site = server_url;
  if (!explicit_.count("connection_probe_url"))
    connection_probe_url = server_url.empty() ? "" : server_url + "/ping.txt";
  // Settled before the platform branches, because "nook" copies NookURL as its review address.
  if (!explicit_.count("NookURL"))
    NookURL = server_url.empty() ? "" : server_url + "/nook/redirect.php?app_id=" + more_games_app_id;
  // Both stay empty for a platform that matches no branch, which clears any derived value from an
  // earlier call; "nook" sets no unit.
  std::string review, unit;
  if (targetPlatform == "amazon") {
    review = AmazonURL;
    unit = admob_unit_a;
  } else if (targetPlatform == "play") {
    review = AndroidURL;
    unit = admob_unit_a;
  } else if (targetPlatform == "itunes") {
    review = IOSURL;
    unit = admob_unit_b;
  } else if (targetPlatform == "windows") {
    review = WindowsReviewURL;
    unit = admob_unit_c;
  } else if (targetPlatform == "nook") {
    review = NookURL;
  }
  if (!explicit_.count("ReviewURL")) ReviewURL = review;
  if (!explicit_.count("AdMobpublisherId")) AdMobpublisherId = unit;
}

// Starts from the unknown keys and writes the table's keys over them, so a known key wins a clash.
// An absent optional is left out and not written as null.
json Settings::to_json() const {
  json j = extra;
  for (const auto& entry : fields()) {
    const auto& key = entry.first;
    std::visit(
        [&](auto member) {
          const auto& v = this->*member;
          using T = std::remove_cvref_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::optional<double>>) {
            if (v) j[key] = *v;
          } else {
            j[key] = v;
          }
        },
        entry.second);
  }
  return j;
}

// A file that cannot be read leaves the defaults without a message. One wrong value costs only its
// own key: it is reported and the loop goes on.
Settings load_settings(const std::string& resource_dir) {
  Settings s;
  if (auto text = eng::files::read_file(resource_dir + "/settings.json")) {
    // A failed parse becomes null, which is no object, so it ends in the same message as a file
    // holding, say, a list.
    const json file = eng::parse_json_bounded(*text).value_or(json());
    if (file.is_object()) {
      for (const auto& [key, value] : file.items()) {
        if (!key.empty() && key[0] == '_') continue;  // notes for the reader
        if (!s.apply_json(key, value))
          std::fprintf(stderr, "settings.json: %s has a value of the wrong type; kept the default\n", key.c_str());
      }
    } else {
      std::fprintf(stderr, "settings.json is not a JSON object; using the defaults\n");
    }
  }
  // Runs once, after all the keys, so the order of keys in the file does not matter, and also when
  // there was no file.
  s.derive();
  return s;
}

WindowKeys read_window_keys(const std::string& resource_dir,
                            const std::vector<std::pair<std::string, std::string>>& overrides) {
  // Overrides arrive as text, so the text "true" has to count beside the boolean; anything else is
  // false.
  auto is_true = [](const json& v) { return v == true || v == "true"; };
  WindowKeys k;
  const auto text = eng::files::read_file(resource_dir + "/settings.json");
  const json file = text ? eng::parse_json_bounded(*text).value_or(json()) : json();
  if (file.is_object()) {
    if (auto it = file.find("maker"); it != file.end() && it->is_string()) k.maker = it->get<std::string>();
    if (auto it = file.find("kiosk"); it != file.end()) k.kiosk = is_true(*it);
    if (auto it = file.find("language"); it != file.end() && it->is_string()) k.language = it->get<std::string>();
  }
  // Applied after the file and in order, so the last value given for a key wins. The check of the
  // maker name comes after this loop to cover both sources.
  for (const auto& [key, value] : overrides) {
    if (key == "maker") k.maker = value;
    if (key == "kiosk") k.kiosk = is_true(value);
    if (key == "language") k.language = value;
  }
  // One folder name: a slash would move the saved files somewhere else entirely.
  if (!eng::files::is_plain_name(k.maker)) k.maker.clear();
  return k;
}

// During a run the reference points into the Shell, so it must not be kept beyond that Shell's
// life.
const Settings& settings() {
  if (Shell* app = run_shell()) return app->settings;
  static const Settings defaults = [] {
    Settings s;
    // Without this the built-in record would lack the values that follow from its platform.
    s.derive();
    return s;
  }();
  return defaults;
}

}  // namespace tavimo
