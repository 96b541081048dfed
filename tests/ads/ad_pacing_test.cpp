// The pacing rules on their own: calls at given seconds, each shown or refused with its reason.
#include "ads/ad_pacing.h"

#include <gtest/gtest.h>

namespace {

using nlohmann::json;

struct Call {
  const char* placement;
  json entry;
  int64_t at;
  const char* refused;  // nullptr: shown
};

TEST(AdPacing, EachCallIsShownOrRefusedByTheGlobalAndThePlacementsClock) {
  // With s 0 a placement's first call is refused, with s 1 it may show.
  const json timed_first = {{"t", 300}, {"s", 1}};
  const json timed_later = {{"t", 300}, {"s", 0}};
  const json untimed = json::object();
  // Both limits pass at equality: 1060 is 60 seconds after the first ad and clears the global
  // check, and 1360 is 300 after 1060. The refused call at 1060 still starts the clock of "later",
  // so 1200 measures 140.
  const std::vector<Call> calls = {
      {"free", untimed, 1000, nullptr},
      {"free", untimed, 1030, "Not displaying: too small GLOBAL time difference: 30 / 60"},
      {"later", timed_later, 1060, "Not displaying: initial show is false"},
      {"later", timed_later, 1200, "Not displaying: too small HOOK time difference: 140 / 300"},
      {"later", timed_later, 1360, nullptr},
      {"first", timed_first, 1420, nullptr},
      {"first", timed_first, 1500, "Not displaying: too small HOOK time difference: 80 / 300"},
      // A clock that went backwards counts the distance.
      {"free", untimed, 1400, "Not displaying: too small GLOBAL time difference: 20 / 60"},
  };
  tavimo::AdPacing pacing;
  std::optional<int64_t> last_shown;
  for (const Call& c : calls) {
    SCOPED_TRACE(std::string(c.placement) + " at " + std::to_string(c.at));
    const auto refusal = pacing.refusal(c.placement, c.entry, c.at);
    if (c.refused) {
      EXPECT_EQ(refusal, std::optional<std::string>(c.refused));
    } else {
      EXPECT_EQ(refusal, std::nullopt);
      last_shown = c.at;
    }
    // Checked after refusals too, since a refused call must not move the last ad's time.
    EXPECT_EQ(pacing.last_ad_time(), last_shown);
  }
  // "free" has no t and leaves no clock, and a call refused as too early moves none: "first" stays
  // at 1420 despite the call at 1500.
  EXPECT_EQ(pacing.clocks(), (std::map<std::string, int64_t>{{"first", 1420}, {"later", 1360}}));
  pacing.reset_clocks();
  EXPECT_TRUE(pacing.clocks().empty());
  EXPECT_EQ(pacing.last_ad_time(), last_shown) << "the last ad's time stays";
}

}  // namespace
