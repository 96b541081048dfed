/*
 * Lets an ad through when two gaps are wide enough: first the one since the last accepted ad, then
 * the one on the placement's own clock. A refusal by the first test leaves the clocks untouched.
 */
#include "ads/ad_pacing.h"

#include <cstdlib>

#include "ads/ad_settings.h"
#include "shell/utils.h"

namespace tavimo {

std::optional<std::string> AdPacing::refusal(const std::string& placement, const nlohmann::json& entry, int64_t now) {
  if (last_ad_time_) {
    const int64_t since = std::llabs(now - *last_ad_time_);
    if (since < kGlobalInterval)
      return "Not displaying: too small GLOBAL time difference: " + std::to_string(since) + " / " +
             std::to_string(kGlobalInterval);
  }
  const double t = ad_settings::number(entry, "t").value_or(0);
  if (t > 0) {
    auto clock = clocks_.find(placement);
    if (clock == clocks_.end()) {
      // The clock starts even if this call is refused: with t 300 and s 0, a call at 1000 is
      // refused and one at 1300 passes.
      clocks_[placement] = now;
      if (!ad_settings::is_one(entry, "s")) return "Not displaying: initial show is false";
    } else {
      const int64_t since = std::llabs(now - clock->second);
      if (static_cast<double>(since) < t)
        return "Not displaying: too small HOOK time difference: " + std::to_string(since) + " / " +
               value_text(nlohmann::json(t));
      clock->second = now;
    }
  }
  last_ad_time_ = now;
  return std::nullopt;
}

}  // namespace tavimo
