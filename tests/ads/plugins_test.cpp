// Our implementations of the native plug-in: the Windows bridge's events, and the desktop
// simulator's placeholders and reports, alone and driven by the ad manager.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ads/ad_simulator.h"
#include "ads/lib_ads.h"
#include "ads/lib_mirovak_win.h"
#include "tests/ads/ads_harness.h"

namespace {

using namespace ads_test;
using tavimo::PluginArgs;
using tavimo::PluginEvent;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Flattens each event into one string, its name followed by " key=value" for each field in
// iteration order, so expected strings must list ad_mode before ad_unit_id. The listener writes
// through a reference, so out has to outlive the last event the plug-in dispatches.
void collect(tavimo::Mirovak& plugin, std::vector<std::string>& out) {
  plugin.events.add([&out](const PluginEvent& e) {
    std::string line = e.name;
    for (const auto& [k, v] : e.fields) line += " " + k + "=" + v;
    out.push_back(line);
    return false;
  });
}

// One row of the table. The call must match a method name compared in the loop, since a name
// without a match runs nothing, and an empty events list means that the call must stay silent.
struct WinCase {
  const char* call;
  PluginArgs args;
  std::vector<std::string> events;
};

TEST(LibMirovakWin, EachCallBecomesTheTabledEvent) {
  // For AdMob a lone word is a command, while two or more arguments begin with the ad unit and its
  // mode: {"unit-c", "production"} becomes ad_unit_id=unit-c and ad_mode=production. The
  // interstitial's third argument, "preload_only", leaves no trace in the event.
  const std::vector<WinCase> cases = {
      {"loadAdmob", {"destroy"}, {"removeAdMobBanner"}},
      {"loadAdmob", {"show"}, {"unhideAdMobBanner"}},
      {"loadAdmob", {"hide"}, {"hideAdMobBanner"}},
      {"loadAdmob", {"on_pause"}, {}},
      {"loadAdmob", {"on_resume"}, {}},
      {"loadAdmob", {"unit-c", "production"}, {"showAdMobBanner ad_mode=production ad_unit_id=unit-c"}},
      {"loadAdmobInterstitial",
       {"unit-i", "test", "preload_only"},
       {"showAdMobInterstitial ad_mode=test ad_unit_id=unit-i"}},
      {"loadChartboost", {"cb", "sig", "no"}, {}},
      {"loadChartboost", {"on_pause"}, {}},
      {"loadAmazonAds", {"amz", "production"}, {}},
      {"unloadAdmob", {}, {}},
  };
  for (const auto& c : cases) {
    tavimo::LibMirovakWin win;
    std::vector<std::string> seen;
    collect(win, seen);
    const std::string call = c.call;
    if (call == "loadAdmob") win.loadAdmob(c.args);
    if (call == "loadAdmobInterstitial") win.loadAdmobInterstitial(c.args);
    if (call == "loadChartboost") win.loadChartboost(c.args);
    if (call == "loadAmazonAds") win.loadAmazonAds(c.args);
    if (call == "unloadAdmob") win.unloadAdmob();
    EXPECT_EQ(seen, c.events) << call << " " << json(c.args).dump();
  }
}

TEST(LibMirovakWin, TheWindowsTargetUsesTheBridgeForTheBanner) {
  const fs::path dir = fresh_dir("win");
  GameRun run(dir);
  // The platform has to be set and derived before load(), which picks the plug-in class; the cast
  // below yields null for a class other than the bridge.
  run.settings().targetPlatform = "windows";
  run.settings().derive();
  auto ads = tavimo::lib_ads::load();
  auto* win = dynamic_cast<tavimo::LibMirovakWin*>(ads->plugin());
  ASSERT_NE(win, nullptr);
  std::vector<std::string> seen;
  // Listening starts before the Start event because the banner is requested while that event is
  // handled.
  collect(*win, seen);
  run.e().send_app_event(eng::AppEvent::Start);
  EXPECT_THAT(seen,
              ElementsAre("showAdMobBanner ad_mode=production ad_unit_id=ca-app-pub-3741840494836694/7425695835"));
}

class Simulator : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = std::make_unique<GameRun>(fresh_dir("sim"));
    // Chartboost is set to have no ads, and the 400 ms delay gives the tests their waits: 350 ms
    // is still too early for a report, 450 ms is past it.
    sim_ =
        std::make_unique<tavimo::AdSimulator>(tavimo::AdSimulatorOptions{.delay_ms = 400, .no_fill = {"chartboost"}});
    collect(*sim_, seen_);
  }
  void TearDown() override {
    // Left to the destructor, members would go in reverse order, seen_ first, although the
    // simulator's listener still refers to it. Resetting here ends the simulator while both the
    // list and the engine are alive.
    sim_.reset();
    run_.reset();
  }
  void tap(float x, float y) {
    auto& e = run_->e();
    e.touch.deliver(*e.stage, {0, eng::TouchPhase::Began, x, y});
    e.touch.deliver(*e.stage, {0, eng::TouchPhase::Ended, x, y});
  }
  std::unique_ptr<GameRun> run_;
  std::unique_ptr<tavimo::AdSimulator> sim_;
  std::vector<std::string> seen_;
};

TEST_F(Simulator, AnInterstitialLoadsOpensFullScreenAndClosesByATap) {
  sim_->loadAdmobInterstitial({"unit", "test", "preload_only"});
  run_->wait_ms(350);
  EXPECT_THAT(seen_, IsEmpty());
  run_->wait_ms(100);
  EXPECT_THAT(seen_, ElementsAre("InterstitialEvent provider=admob status=loaded"));
  // "no" in place of "preload_only" asks to show the ad. The one preloaded above is used, so it
  // opens within a frame instead of after another 400 ms.
  sim_->loadAdmobInterstitial({"unit", "test", "no"});
  run_->frame();
  ASSERT_TRUE(sim_->interstitial());
  const eng::Bounds v = run_->e().visible();
  const eng::Bounds b = sim_->interstitial()->content_bounds();
  EXPECT_LE(b.x_min, v.x_min);
  EXPECT_GE(b.x_max, v.x_max);
  EXPECT_LE(b.y_min, v.y_min);
  EXPECT_GE(b.y_max, v.y_max);
  EXPECT_EQ(seen_.back(), "InterstitialEvent provider=admob status=opened");
  tap(160, 240);
  run_->frame();
  EXPECT_FALSE(sim_->interstitial());
  EXPECT_EQ(seen_.back(), "InterstitialEvent provider=admob status=closed");
  // The ad was used up: showing again has nothing.
  sim_->loadAdmobInterstitial({"unit", "test", "no"});
  run_->wait_ms(450);
  EXPECT_EQ(seen_.back(), "InterstitialEvent provider=admob status=noads");
}

TEST_F(Simulator, AProviderWithoutFillReportsNoAds) {
  sim_->loadChartboost({"cb", "sig", "preload_only"});
  sim_->loadChartboost({"on_pause"});
  run_->wait_ms(450);
  EXPECT_THAT(seen_, ElementsAre("InterstitialEvent provider=chartboost status=noads"));
}

TEST_F(Simulator, TheBannerShowsHidesAndGoes) {
  sim_->loadAdmob({"unit", "production"});
  // The banner stands without a wait, unlike the interstitial's load. Hiding keeps the object and
  // turns visible off, whereas destroy makes banner() empty.
  ASSERT_TRUE(sim_->banner());
  EXPECT_FLOAT_EQ(sim_->banner()->content_bounds().y_min, run_->e().visible().y_min);
  sim_->loadAdmob({"hide"});
  EXPECT_FALSE(sim_->banner()->visible);
  sim_->loadAdmob({"show"});
  EXPECT_TRUE(sim_->banner()->visible);
  sim_->loadAdmob({"destroy"});
  EXPECT_FALSE(sim_->banner());
  // Amazon's banner is returned by the same accessor as AdMob's. The single report expected below
  // also shows that the AdMob banner calls raised no event.
  sim_->loadAmazonAds({"amz", "production"});
  EXPECT_TRUE(sim_->banner());
  run_->wait_ms(450);
  EXPECT_THAT(seen_, ElementsAre("AmazonAdsEvent result=success"));
}

TEST(SimulatorWithManager, TheSettingSwitchesItOnAndTheManagerDrivesIt) {
  GameRun run(fresh_dir("simads"));
  write_text(run.doc(tavimo::kAdSettingsFile), read_text(fs::path(TAVIMO_TEST_DATA_DIR) / "pacing_settings.json"));
  write_text(run.doc(tavimo::kAdStateFile), json{{"last_update", kEpoch}}.dump());
  ASSERT_TRUE(run.settings().apply("ad_simulator", "true"));
  auto ads = tavimo::lib_ads::load();
  auto* sim = dynamic_cast<tavimo::AdSimulator*>(ads->plugin());
  ASSERT_NE(sim, nullptr);
  run.e().send_app_event(eng::AppEvent::Start);
  ASSERT_TRUE(sim->banner());
  run.wait_ms(500);  // "bootup" is preloaded at start
  ASSERT_TRUE(ads->show_interstitial("free"));
  run.frame();
  ASSERT_TRUE(sim->interstitial());
  // The banner and its background are hidden while the interstitial is open, and both must come
  // back once it closes.
  EXPECT_FALSE(sim->banner()->visible);
  EXPECT_FALSE(ads->banner_bg->visible);
  // A new scene in front of everything still lies beneath the ad.
  run.e().stage->insert(eng::Group::create());
  // The new group went in frontmost, so a frame has to pass for the ad to be on top again.
  run.frame();
  EXPECT_EQ(run.e().stage->children().back(), sim->interstitial());
  auto& e = run.e();
  e.touch.deliver(*e.stage, {0, eng::TouchPhase::Began, 160, 300});
  e.touch.deliver(*e.stage, {0, eng::TouchPhase::Ended, 160, 300});
  run.frame();
  EXPECT_FALSE(sim->interstitial());
  EXPECT_TRUE(sim->banner()->visible);
  EXPECT_TRUE(ads->banner_bg->visible);
  EXPECT_TRUE(run.logged("ads:interstital:provider:admob:closed"));
}

}  // namespace
