#pragma once
// How often interstitials may show: never two within a minute whatever their placement, and a
// placement with "t" seconds at most once per t, its first call showing only when "s" is 1.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace tavimo {

class AdPacing {
 public:
  static constexpr int kGlobalInterval = 60;  // seconds between two ads of any placement

  // Why an ad of `placement` may not show at `now` (seconds), nothing when it may; an ad that may
  // show is counted as shown.
  std::optional<std::string> refusal(const std::string& placement, const nlohmann::json& entry, int64_t now);
  // Forgets the placements' clocks (the time of the last ad stays).
  void reset_clocks() { clocks_.clear(); }

  const std::map<std::string, int64_t>& clocks() const { return clocks_; }
  const std::optional<int64_t>& last_ad_time() const { return last_ad_time_; }

 private:
  std::map<std::string, int64_t> clocks_;  // each timed placement's last ad (or first call)
  std::optional<int64_t> last_ad_time_;
};

}  // namespace tavimo
