#pragma once
// The feed behind the promotion strip: the list of the maker's other games, asked for from the
// maker's server and kept in the documents folder ("crossPromo.data", with its version and the
// offer switch in "crossPromoVersion.data"), asked for again when a week old, and each game's
// icon downloaded beside it. A list and icons among the resources stand in when they don't
// arrive in time. The feed's work is done by the strip's members in crosspromo_feed.cpp.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace tavimo {

inline constexpr const char* kCrossPromoFile = "crossPromo.data";
inline constexpr const char* kCrossPromoVersionFile = "crossPromoVersion.data";
inline constexpr const char* kCrossPromoUsedFile = "crossPromoUsed.data";
inline constexpr const char* kCrossPromoListPath = "/cooking_games/list_new.php";

// One game of a list, as the strip reads it (addresses without their scheme).
struct CrossPromoGame {
  std::string app_id, app_name, url_store, url_icon, url_icon_hd, url_icon_xhd;
  bool cross_dialog = false;
};

namespace crosspromo_feed {

// The run's wall clock in seconds: lists age and offers are drawn by it.
int64_t now_seconds();
// A switch of a saved or received record: the number 1 or the text "1".
bool flag_one(const nlohmann::json& value);

}  // namespace crosspromo_feed
}  // namespace tavimo
