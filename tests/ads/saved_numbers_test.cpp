// Numbers in the ad state file that no clock could reach count as absent: they are dropped
// at start, so nothing casts them to a time.
#include <gtest/gtest.h>

#include "ads/lib_ads.h"
#include "ads/recording_plugin.h"
#include "tests/ads/ads_harness.h"

namespace {

using namespace ads_test;
using tavimo::kAdStateFile;
using tavimo::LibAds;

TEST(LibAdsSavedNumbers, TimesBeyondAnyClockCountAsAbsent) {
  struct Case {
    const char* state;
    bool suspend_kept, update_kept;
  };
  for (const Case& c : {
           Case{R"({"last_suspend": 1e104, "last_update": 1e300})", false, false},
           Case{R"({"last_suspend": -9.3e18, "last_update": 9.3e18})", false, false},
           Case{R"({"last_suspend": 1767225000, "last_update": 1767225600})", true, true},
       }) {
    const fs::path dir = fresh_dir("numbers");
    GameRun run(dir);
    write_text(run.doc(kAdStateFile), c.state);
    LibAds ads(std::make_shared<tavimo::RecordingPlugin>());
    EXPECT_EQ(ads.data.contains("last_suspend"), c.suspend_kept) << c.state;
    EXPECT_EQ(ads.data.contains("last_update"), c.update_kept) << c.state;
    run.settle();
    EXPECT_TRUE(ads.settings_ready()) << c.state;
  }
}

}  // namespace
