// The ad manager: settings download and cache, the state file, pacing, preloading, the plug-in's
// reports, the banner, suspend and resume. The plug-in is the recording one, so every call it
// receives is in the run's recorder.
#include "ads/lib_ads.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ads/recording_plugin.h"
#include "tests/ads/ads_harness.h"
#include "tools/server/fixture_server.h"

namespace {

using namespace ads_test;
using tavimo::kAdSettingsFile;
using tavimo::kAdStateFile;
using tavimo::LibAds;
using tavimo::RecordingPlugin;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// The shipped settings and the server's fixture both give "bootup" this unit: the offline test and
// the served test expect the same call. Changing it in one of the two files breaks one of them.
constexpr const char* kFixtureBootupUnit = "ca-app-pub-3940256099942544/1033173712";

// Builds what a network's callback would deliver. Tests pass it to the plug-in's report(), so the
// manager handles it by its normal event path rather than by a test hook.
tavimo::PluginEvent interstitial(const std::string& provider, const std::string& status) {
  return {tavimo::kInterstitialEvent, {{"provider", provider}, {"status", status}}};
}

// Reads the file anew on each call, so a check sees what was saved and not what the manager holds
// in memory. A missing or broken file makes parse throw, which fails the test.
json state_file(GameRun& run) { return json::parse(read_text(run.doc(kAdStateFile))); }

TEST(LibAdsStart, FirstStartAgainstTheServerFetchesStoresAndPreloadsBootup) {
  tavimo_server::FixtureServer server({.fixtures = fixtures_dir()});
  ASSERT_TRUE(server.start());
  const fs::path dir = fresh_dir("first");
  GameRun run(dir);
  run.settings().server_url = server.url();
  auto plugin = std::make_shared<RecordingPlugin>();
  // Held by pointer so the manager can be destroyed and rebuilt inside one run. The reference
  // below belongs to the first manager and must not be used after the reset; later checks go
  // through owned.
  auto owned = std::make_unique<LibAds>(plugin);
  LibAds& ads = *owned;

  // Construction alone creates the state file, as an empty object. It has no "last_update", which
  // is why the request goes out.
  EXPECT_EQ(read_text(run.doc(kAdStateFile)), "{}");
  const auto asked = run.requests(tavimo::kAdSettingsPath);
  // Asserted, not expected, because the next check indexes the first element.
  ASSERT_EQ(asked.size(), 1u);
  // The shipped copy is valid for this app and target: it speaks for its version.
  EXPECT_EQ(asked[0].url, server.url() + "/ads/get_settings.php?app=tavimo&store=play&version=1");
  // Until the check ends every request fails, forced or not, and nothing is preloaded.
  EXPECT_FALSE(ads.show_interstitial("play_button"));
  EXPECT_FALSE(ads.show_interstitial("bootup", true));
  EXPECT_THAT(run.calls(), IsEmpty());

  // The answer is handled here, not in the constructor. What follows (stored copy, new settings,
  // preload) depends on this call.
  run.settle();
  ASSERT_TRUE(ads.settings_ready());
  const json served = json::parse(read_text(fs::path(fixtures_dir()) / "ads/lib_ads_settings.json"));
  // Both sides are parsed, so the stored copy may differ from the fixture in layout or key order
  // but not in content.
  EXPECT_EQ(json::parse(read_text(run.doc(kAdSettingsFile))), served);
  EXPECT_EQ(ads.settings, served);
  EXPECT_EQ(state_file(run)["last_update"], run.wall());
  EXPECT_TRUE(run.logged("server_request:lib_ads:updated"));
  EXPECT_THAT(run.calls(),
              ElementsAre(std::string("loadAdmobInterstitial(") + kFixtureBootupUnit + ", production, preload_only)"));
  EXPECT_TRUE(run.logged(std::string("ads:interstital:hookname:bootup:provider:admob")));

  // The served "bootup" has "f" 1: its ad shows the moment it has loaded.
  plugin->report(interstitial("admob", "loaded"));
  // The recorder still holds the earlier preload, hence Contains. The last argument tells the two
  // calls apart: "preload_only" loads, "no" shows.
  EXPECT_THAT(run.calls(), Contains(std::string("loadAdmobInterstitial(") + kFixtureBootupUnit + ", production, no)"));
  EXPECT_TRUE(run.logged("ads:interstital:provider:admob:loaded"));

  // A start a day later sends the version it holds; nothing newer keeps the settings in use.
  owned.reset();
  // 86400 seconds is one day, the age at which stored settings are due for another check.
  run.jump_wall(86400);
  owned = std::make_unique<LibAds>(plugin);
  const auto again = run.requests(tavimo::kAdSettingsPath);
  // The run keeps the requests of both managers, so the second start's request is at index 1.
  ASSERT_EQ(again.size(), 2u);
  // Version 2 comes from the copy saved by the first start; that start sent 1, from the shipped
  // copy.
  EXPECT_EQ(again[1].url, server.url() + "/ads/get_settings.php?app=tavimo&store=play&version=2");
  run.settle();
  EXPECT_TRUE(run.logged("server_request:lib_ads:not_updated"));
  EXPECT_EQ(owned->settings, served);
  // An answer with nothing newer still counts as a check and moves "last_update". A failed request
  // leaves it, as the resume test further down shows.
  EXPECT_EQ(state_file(run)["last_update"], run.wall());
}

// A window starts hidden and is then shown: a resume while the start's request is out asks for
// nothing more, and the answer of that one request makes the settings ready.
TEST(LibAdsStart, AResumeWhileTheStartsRequestIsOutAsksNoMore) {
  tavimo_server::FixtureServer server({.fixtures = fixtures_dir()});
  ASSERT_TRUE(server.start());
  GameRun run(fresh_dir("resume_at_start"));
  run.settings().server_url = server.url();
  auto plugin = std::make_shared<RecordingPlugin>();
  LibAds ads(plugin);
  // The start's request is now out and stays unanswered until settle(), so the suspend and resume
  // below fall inside that gap.
  ASSERT_EQ(run.requests(tavimo::kAdSettingsPath).size(), 1u);
  run.e().send_app_event(eng::AppEvent::Suspend);
  run.e().send_app_event(eng::AppEvent::Resume);
  EXPECT_EQ(run.requests(tavimo::kAdSettingsPath).size(), 1u);
  // The resume must not mark the settings ready by itself; that is left to the answer still on its
  // way.
  EXPECT_FALSE(ads.settings_ready());
  run.settle();
  EXPECT_TRUE(ads.settings_ready());
  EXPECT_EQ(run.requests(tavimo::kAdSettingsPath).size(), 1u);
  size_t get_settings = 0;
  // Counted at the server as well, so a second request missed by the client's records would show.
  // rfind with position 0 tests for a prefix, and the bool adds 0 or 1.
  for (const auto& r : server.requests()) get_settings += r.rfind("GET /ads/get_settings.php", 0) == 0;
  EXPECT_EQ(get_settings, 1u);
  EXPECT_THAT(run.calls(), Contains(std::string("loadAdmobInterstitial(") + kFixtureBootupUnit +
                                    ", production, preload_only)"));
  // A later resume a day on asks again.
  run.e().send_app_event(eng::AppEvent::Suspend);
  run.jump_wall(86400);
  run.e().send_app_event(eng::AppEvent::Resume);
  EXPECT_EQ(run.requests(tavimo::kAdSettingsPath).size(), 2u);
}

TEST(LibAdsStart, WithoutAServerTheShippedCopyServesAndTheNextStartAsksAgain) {
  const fs::path dir = fresh_dir("offline");
  {
    // The inner scope ends this manager and its run before the second run opens the same
    // directory. Only the files carry over.
    GameRun run(dir);
    auto plugin = std::make_shared<RecordingPlugin>();
    LibAds ads(plugin);
    run.settle();
    ASSERT_TRUE(ads.settings_ready());
    EXPECT_EQ(ads.settings, json::parse(read_text(fs::path(TAVIMO_RESOURCE_DIR) / kAdSettingsFile)));
    // A failed download must leave no settings file and no "last_update". Either would make the
    // next start take the shipped copy for a checked one.
    EXPECT_FALSE(fs::exists(run.doc(kAdSettingsFile)));
    EXPECT_FALSE(state_file(run).contains("last_update"));
    EXPECT_THAT(run.calls(), ElementsAre(std::string("loadAdmobInterstitial(") + kFixtureBootupUnit +
                                         ", production, preload_only)"));
  }
  // Five seconds is far less than the day between checks, so the request below can come only from
  // the missing "last_update".
  GameRun run(dir, {.wallclock = kEpoch + 5});
  auto plugin = std::make_shared<RecordingPlugin>();
  LibAds ads(plugin);
  EXPECT_EQ(run.requests(tavimo::kAdSettingsPath).size(), 1u);
  EXPECT_FALSE(ads.settings_ready());
}

TEST(LibAdsStart, TheVersionSentIsThatOfTheSettingsInUseWhenTheyAreValid) {
  // A saved copy of version 7, valid for "play" only.
  json saved = json::parse(data_file("pacing_settings.json"));
  // Puts version 7 on the entries for "play" alone. 7 differs from the shipped 1 and from the 0
  // sent for no valid settings, so the URL shows which copy was used.
  for (auto& [name, e] : saved["s"]["play"].items()) e["v"] = 7;
  struct Case {
    const char* platform;
    std::optional<std::string> saved;  // the documents copy
    const char* version;
  };
  for (const Case& c : std::vector<Case>{{"play", std::nullopt, "1"},           // the shipped copy
                                         {"unknown_store", std::nullopt, "0"},  // shipped, not for this target
                                         {"play", saved.dump(), "7"},
                                         {"play", "{\"a\": ", "1"}}) {  // unreadable: the shipped copy
    // A fresh directory for each case: no state file exists, so the request goes out whatever the
    // settings are, and no saved copy leaks in from the case before.
    GameRun run(fresh_dir("version"));
    run.settings().targetPlatform = c.platform;
    run.settings().derive();
    // The platform and the saved copy must be in place before the manager is built, since its
    // constructor picks the settings and sends the version. With nullopt no file is written and
    // the shipped copy is used.
    if (c.saved) write_text(run.doc(kAdSettingsFile), *c.saved);
    // The request does not depend on a plug-in, so none is given.
    LibAds ads(nullptr);
    const auto asked = run.requests(tavimo::kAdSettingsPath);
    ASSERT_EQ(asked.size(), 1u) << c.platform;
    EXPECT_EQ(asked[0].url,
              std::string(kNoServer) + "/ads/get_settings.php?app=tavimo&store=" + c.platform + "&version=" + c.version)
        << c.platform << " " << c.saved.value_or("-");
  }
}

TEST(LibAdsStart, FilesThatHoldNoJsonCountAsAbsent) {
  const fs::path dir = fresh_dir("corrupt");
  GameRun run(dir);
  // Cut off before the closing brace, so the whole file is dropped, including the readable 17.
  write_text(run.doc(kAdStateFile), "{\"last_update\": 17");
  write_text(run.doc(kAdSettingsFile), "<html>not settings</html>");
  LibAds ads(std::make_shared<RecordingPlugin>());
  // The broken state is replaced on disk during construction, before any answer arrives.
  EXPECT_EQ(read_text(run.doc(kAdStateFile)), "{}");
  EXPECT_EQ(run.requests(tavimo::kAdSettingsPath).size(), 1u);
  // Checked without settle(): the shipped copy is in use while the request is still out.
  EXPECT_EQ(ads.settings, json::parse(read_text(fs::path(TAVIMO_RESOURCE_DIR) / kAdSettingsFile)));
}

TEST(LibAdsStart, WithAdsOffNothingIsLoadedRequestedOrCreated) {
  const fs::path dir = fresh_dir("off");
  GameRun run(dir);
  run.settings().showAds = false;
  LibAds ads(std::make_shared<RecordingPlugin>());
  // With ads on, this event creates the banner; sending it makes the missing banner below mean
  // something.
  run.e().send_app_event(eng::AppEvent::Start);
  run.frames(2);
  EXPECT_FALSE(ads.initialized);
  // The force argument does not override the setting.
  EXPECT_FALSE(ads.show_interstitial("bootup", true));
  EXPECT_FALSE(fs::exists(run.doc(kAdStateFile)));
  EXPECT_TRUE(run.e().http->records().empty());
  EXPECT_FALSE(ads.banner_bg);
  EXPECT_THAT(run.calls(), IsEmpty());
}

TEST(LibAdsStart, WithoutAPluginTheCallsAndAdEventsAreSkippedButPacingWorks) {
  const fs::path dir = fresh_dir("noplugin");
  GameRun run(dir);
  write_text(run.doc(kAdSettingsFile), data_file("pacing_settings.json"));
  // "last_update" equals the run's clock, so the settings count as fresh, no request is sent and
  // they are ready at once.
  write_text(run.doc(kAdStateFile), json{{"last_update", kEpoch}}.dump());
  LibAds ads(nullptr);
  ASSERT_TRUE(ads.settings_ready());
  EXPECT_FALSE(ads.show_interstitial("eager"));  // nothing can be cached without a plug-in
  // The request was allowed by pacing and then found nothing to show. The clock moves at the first
  // step, so it is set although the result is false.
  EXPECT_EQ(ads.state()["clocks"]["eager"], kEpoch);
  EXPECT_EQ(state_file(run)["last_suspend"], kEpoch);
  // rfind returns 0 only for an event that begins with "ads:", so any such event fails here.
  for (const auto& e : run.events()) EXPECT_NE(e.rfind("ads:", 0), 0u) << e;
}

// Settings fresh on disk: no request, so the settings are ready as soon as the manager loads.
class Paced : public ::testing::Test {
 protected:
  void SetUp() override { make(); }
  // Builds the whole fixture from nothing. Tests call it again for another platform, which
  // replaces the run, the directory and the plug-in made by SetUp(), so counts or pointers taken
  // earlier no longer apply.
  void make(const std::string& platform = "play") {
    // The old manager goes before its run, and both before the directory is made fresh, so nothing
    // of theirs is still in use.
    ads_.reset();
    run_.reset();
    dir_ = fresh_dir("paced");
    run_ = std::make_unique<GameRun>(dir_);
    run_->settings().targetPlatform = platform;
    run_->settings().derive();
    // Both files must exist before the manager is built, because it reads them in its constructor.
    // "last_update" at the run's own time keeps it from asking the server.
    write_text(run_->doc(kAdSettingsFile), data_file("pacing_settings.json"));
    write_text(run_->doc(kAdStateFile), json{{"last_update", kEpoch}}.dump());
    plugin_ = std::make_shared<RecordingPlugin>();
    ads_ = std::make_unique<LibAds>(plugin_);
    ASSERT_TRUE(ads_->settings_ready());
  }
  // Ends the manager while its run still exists. A manager that outlives its run has its own test
  // at the end.
  void TearDown() override {
    ads_.reset();
    run_.reset();
  }
  // Marks both known networks as holding an ad. Without it show() refuses for lack of an ad, and a
  // test could not tell that from a pacing refusal.
  void cache_all() {
    plugin_->report(interstitial("admob", "loaded"));
    plugin_->report(interstitial("chartboost", "loaded"));
  }
  bool show(const std::string& placement) { return ads_->show_interstitial(placement); }
  // Moves the wall clock, which pacing and settings age are measured by. The Amazon reload runs on
  // a timer instead, so those tests use wait_ms().
  void later(int64_t seconds) { run_->jump_wall(seconds); }

  fs::path dir_;
  std::unique_ptr<GameRun> run_;
  std::shared_ptr<RecordingPlugin> plugin_;
  std::unique_ptr<LibAds> ads_;
};

TEST_F(Paced, ASecondAdWithin60SecondsIsRefused) {
  cache_all();
  ASSERT_TRUE(show("free"));
  EXPECT_EQ(state_file(*run_)["last_suspend"], kEpoch);
  later(59);
  // Taken before the refused request and used again after the allowed one: the single call found
  // at the end shows that the refusal made none.
  const size_t before = run_->call_count();
  EXPECT_FALSE(show("board"));
  EXPECT_THAT(run_->calls_since(before), IsEmpty());
  // 59 + 1 = 60 seconds since the first ad. The limit is inclusive: 59 is refused and 60 is
  // allowed.
  later(1);
  EXPECT_TRUE(show("board"));
  EXPECT_THAT(run_->calls_since(before), ElementsAre("loadChartboost(cb-board, cb-board-sig, no)"));
  EXPECT_EQ(state_file(*run_)["last_suspend"], kEpoch + 60);
}

TEST_F(Paced, APlacementWithAnIntervalAndNoInitialShowStartsItsClockFirst) {
  cache_all();
  // The first request only starts the clock. It is refused although an ad is loaded and no other
  // ad was shown.
  EXPECT_FALSE(show("slow"));
  EXPECT_EQ(ads_->state()["clocks"]["slow"], kEpoch);
  // Starting a placement's clock is not showing an ad, so the pacing across placements stays
  // untouched.
  EXPECT_FALSE(state_file(*run_).contains("last_suspend"));
  later(299);
  // A refusal must not restart the clock. If it did, the request one second later would be 1
  // second old instead of 300 and would be refused too.
  EXPECT_FALSE(show("slow"));
  later(1);
  EXPECT_TRUE(show("slow"));
  EXPECT_THAT(run_->calls(), Contains("loadAdmobInterstitial(unit-slow, production, no)"));
  EXPECT_EQ(ads_->state()["clocks"]["slow"], kEpoch + 300);
}

TEST_F(Paced, APlacementWithInitialShowIsAllowedAtItsFirstRequest) {
  cache_all();
  EXPECT_TRUE(show("eager"));
  // 120 seconds is past the 60 between any two ads but short of the placement's 300, so the
  // refusal below comes from its own interval.
  later(120);
  EXPECT_FALSE(show("eager")) << "its own 300 s have not passed";
}

TEST_F(Paced, NothingCachedPreloadsThePlacementAndTriesBackupAtOnce) {
  const size_t before = run_->call_count();
  EXPECT_FALSE(show("eager"));
  // The order matters: the placement's own network is asked first, then "backup".
  EXPECT_THAT(run_->calls_since(before), ElementsAre("loadAdmobInterstitial(unit-eager, production, preload_only)",
                                                     "loadChartboost(cb-app, cb-sig, preload_only)"));
  // The pacing clocks moved all the same.
  EXPECT_EQ(ads_->state()["clocks"]["eager"], kEpoch);
  EXPECT_EQ(ads_->state()["last_ad_time"], kEpoch);
  cache_all();
  // Both networks have an ad by now, but the request for "eager" moved the shared clock at this
  // same second: 0 of the 60 seconds have passed.
  EXPECT_FALSE(show("free"));
}

TEST_F(Paced, BackupIsShownWithoutPacingWhenThePlacementHasNothingLoaded) {
  plugin_->report(interstitial("chartboost", "loaded"));
  const size_t before = run_->call_count();
  // The result speaks for the placement's own ad. It is false here even though the "backup" ad is
  // shown, as the "no" in the second call tells.
  EXPECT_FALSE(show("free"));
  EXPECT_THAT(run_->calls_since(before), ElementsAre("loadAdmobInterstitial(unit-free, production, preload_only)",
                                                     "loadChartboost(cb-app, cb-sig, no)"));
}

TEST_F(Paced, AProviderOfNoKnownNetworkIsTrackedButNeverCalled) {
  // The settings name "othernet", so it gets a flag like the others, although there is no plug-in
  // call for it.
  EXPECT_EQ(ads_->state()["cached"], json({{"admob", false}, {"chartboost", false}, {"othernet", false}}));
  const size_t before = run_->call_count();
  plugin_->report(interstitial("chartboost", "loaded"));
  EXPECT_FALSE(show("odd"));
  // No load is made for the placement's own provider; the request goes straight on to "backup".
  EXPECT_THAT(run_->calls_since(before), ElementsAre("loadChartboost(cb-app, cb-sig, no)"));
}

TEST_F(Paced, AnOpenedAdUsesItsProvidersCacheUp) {
  cache_all();
  plugin_->report(interstitial("admob", "opened"));
  // A loaded ad can be shown once, so opening it clears the flag. The other network's ad is still
  // there.
  EXPECT_FALSE(ads_->state()["cached"]["admob"].get<bool>());
  EXPECT_TRUE(ads_->state()["cached"]["chartboost"].get<bool>());
}

TEST_F(Paced, TheBannerHidesWhileAnAdIsOpenAndKeepBannerHiddenKeepsItHidden) {
  // The banner is created by this event, not by the manager's constructor.
  run_->e().send_app_event(eng::AppEvent::Start);
  ASSERT_TRUE(ads_->banner_bg);
  EXPECT_EQ(ads_->banner_bg->file, "border1.png");
  EXPECT_FLOAT_EQ(ads_->banner_bg->width, 570);
  EXPECT_FLOAT_EQ(ads_->banner_bg->height, 60);
  // The strip sits on the lower edge of the visible area, which is not assumed to be at 0.
  EXPECT_FLOAT_EQ(ads_->banner_bg->content_bounds().y_min, run_->e().visible().y_min);
  EXPECT_THAT(run_->calls(), Contains("loadAdmob(ca-app-pub-3741840494836694/6723440107, production)"));

  size_t before = run_->call_count();
  plugin_->report(interstitial("admob", "opened"));
  EXPECT_FALSE(ads_->banner_bg->visible);
  plugin_->report(interstitial("admob", "closed"));
  EXPECT_TRUE(ads_->banner_bg->visible);
  // An open ad affects two things together: the strip drawn by the game and the network's own
  // banner, hidden and shown by calls.
  EXPECT_THAT(run_->calls_since(before), ElementsAre("loadAdmob(hide)", "loadAdmob(show)"));

  // The flag takes effect when the ad closes. The open still sends the hide, and the close then
  // sends no show and leaves the strip invisible.
  ads_->keep_banner_hidden = true;
  before = run_->call_count();
  plugin_->report(interstitial("admob", "opened"));
  plugin_->report(interstitial("admob", "closed"));
  EXPECT_FALSE(ads_->banner_bg->visible);
  EXPECT_THAT(run_->calls_since(before), ElementsAre("loadAdmob(hide)"));
}

TEST_F(Paced, TheBannerSwallowsTouchesAndStaysInFrontOfScenes) {
  run_->e().send_app_event(eng::AppEvent::Start);
  auto scene_view = eng::Group::create();
  // Inserted after the banner, so it is the last child and in front of it at this point.
  run_->e().stage->insert(scene_view);
  // The manager puts the banner back at the end of the stage's children during a frame; without
  // one the check below would find the scene.
  run_->frame();
  EXPECT_EQ(run_->e().stage->children().back(), ads_->banner_bg);
  // A touch low on the screen, where the strip lies. The result is true because the banner took
  // it, so it does not reach the scene behind.
  EXPECT_TRUE(run_->e().touch.deliver(*run_->e().stage, {0, eng::TouchPhase::Began, 160, 10}));
}

// One absence: what caused it, how long it lasted, and whether the return should preload "bootup".
struct SuspendCase {
  const char* name;
  bool caused_by_admob_ad;
  int64_t seconds;
  bool preloads_bootup;
};

class Suspension : public Paced, public ::testing::WithParamInterface<SuspendCase> {};

TEST_P(Suspension, ResumePreloadsBootupAfterALongAbsenceTheUserCaused) {
  const SuspendCase& c = GetParam();
  cache_all();
  if (c.caused_by_admob_ad) {
    // An AdMob ad shown just before the suspend makes the absence the ad's doing, not the user's.
    ASSERT_TRUE(show("free"));
  }
  // Counted after the ad above, so its own call stays out of the expected list.
  const size_t before = run_->call_count();
  run_->e().send_app_event(eng::AppEvent::Suspend);
  // The suspend itself withdraws readiness, so even a forced request is refused until the resume.
  EXPECT_FALSE(ads_->settings_ready());
  EXPECT_FALSE(ads_->show_interstitial("free", true));
  later(c.seconds);
  run_->e().send_app_event(eng::AppEvent::Resume);
  EXPECT_TRUE(ads_->settings_ready()) << "settings are a day fresh: no request";
  // In both directions Chartboost is told before AdMob. These four calls come in each case; only
  // the preload after them depends on the length and the cause.
  std::vector<std::string> expected = {"loadChartboost(on_pause)", "loadAdmob(on_pause)", "loadChartboost(on_resume)",
                                       "loadAdmob(on_resume)"};
  if (c.preloads_bootup) expected.push_back("loadAdmobInterstitial(unit-bootup, production, preload_only)");
  EXPECT_EQ(run_->calls_since(before), expected);
}

// The limit lies above 600 seconds: 601 preloads and 600 does not. The third case has the length
// of the first and differs only in the cause, which alone stops the preload.
INSTANTIATE_TEST_SUITE_P(Cases, Suspension,
                         ::testing::Values(SuspendCase{"user_long", false, 601, true},
                                           SuspendCase{"user_short", false, 600, false},
                                           SuspendCase{"admob_ad_long", true, 601, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Paced, ResumeAfterADayAsksForSettingsAndServesNothingUntilTheAnswer) {
  cache_all();
  run_->e().send_app_event(eng::AppEvent::Suspend);
  // Exactly one day is enough to make the settings due.
  later(86400);
  run_->e().send_app_event(eng::AppEvent::Resume);
  EXPECT_EQ(run_->requests(tavimo::kAdSettingsPath).size(), 1u);
  EXPECT_EQ(run_->requests(tavimo::kAdSettingsPath)[0].url,
            std::string(kNoServer) + "/ads/get_settings.php?app=tavimo&store=play&version=1");
  // Both networks hold an ad, so the refusal comes from the request still being out.
  EXPECT_FALSE(show("free"));
  run_->settle();
  EXPECT_TRUE(ads_->settings_ready());
  EXPECT_EQ(state_file(*run_)["last_update"], kEpoch) << "a failed request leaves last_update";
  EXPECT_THAT(run_->calls(), Contains("loadAdmobInterstitial(unit-bootup, production, preload_only)"));
}

// Whether the probe gets an answer, and the event that must be logged for it.
struct ProbeCase {
  const char* name;
  bool probe_answers;
  const char* event;
};

class NoAds : public Paced, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(NoAds, TheProbeNamesTheCauseAndBackupIsPreloaded) {
  TestServer probe;
  probe.server().Post("/ping.txt",
                      [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
  probe.start();
  // The server runs in both cases, but only here is the manager pointed at it. Otherwise the probe
  // goes to the address already set, with the same path, and fails.
  if (GetParam().probe_answers) run_->settings().connection_probe_url = probe.url() + "/ping.txt";
  const size_t before = run_->call_count();
  plugin_->report(interstitial("admob", "noads"));
  // Checked before settle(): the "backup" preload does not wait for the probe.
  EXPECT_THAT(run_->calls_since(before), ElementsAre("loadChartboost(cb-app, cb-sig, preload_only)"));
  // The cause is known once the probe has ended, so the event is logged only after this.
  run_->settle();
  const auto probes = run_->requests("/ping.txt");
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].method, "POST");
  EXPECT_TRUE(run_->logged(GetParam().event));
  // The bare status must not be logged next to the cause, or one failure would count twice.
  EXPECT_FALSE(run_->logged("ads:interstital:provider:admob:noads"));
  // "backup" itself has none: no further preload.
  const size_t after = run_->call_count();
  plugin_->report(interstitial("chartboost", "noads"));
  EXPECT_EQ(run_->call_count(), after);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoAds,
                         ::testing::Values(ProbeCase{"fill", true, "ads:interstital:provider:admob:no_fill"},
                                           ProbeCase{"net", false, "ads:interstital:provider:admob:no_net"}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Paced, TheAmazonBannerReloadsEvery45SecondsAndFallsBackToAdMob) {
  // Replaces the "play" fixture from SetUp(), so the list below holds the calls of this platform
  // alone.
  make("amazon");
  run_->e().send_app_event(eng::AppEvent::Start);
  EXPECT_THAT(run_->calls(), ElementsAre("loadAdmobInterstitial(unit-bootup, production, preload_only)",
                                         "loadAmazonAds(793cf4220c917b853860886599b2ac75, production)"));
  plugin_->report({tavimo::kAmazonAdsEvent, {{"result", "success"}}});
  EXPECT_TRUE(run_->logged("ads:banner:amazon"));
  size_t before = run_->call_count();
  // 44.9 s is just short of the interval; the 200 ms after it bring the total to 45.1 s, enough
  // for exactly one reload.
  run_->wait_ms(44900);
  EXPECT_THAT(run_->calls_since(before), IsEmpty());
  run_->wait_ms(200);
  EXPECT_THAT(run_->calls_since(before), ElementsAre("loadAmazonAds(load)"));
  // A second success does not log again; a failure loads AdMob and stops the reloads.
  plugin_->report({tavimo::kAmazonAdsEvent, {{"result", "success"}}});
  plugin_->report({tavimo::kAmazonAdsEvent, {{"result", "timeout"}}});
  // Taken after the failure, so the AdMob load it causes is not in the list; the next test checks
  // that load.
  before = run_->call_count();
  const auto events = run_->events();
  EXPECT_EQ(std::count(events.begin(), events.end(), "ads:banner:amazon"), 1);
  // A success schedules one reload and the failure does not cancel it. It comes due 45 s later,
  // inside these 46 s, and no other follows because nothing reported success again.
  run_->wait_ms(46000);
  EXPECT_THAT(run_->calls_since(before), ElementsAre("loadAmazonAds(load)"))
      << "the success before the failure scheduled one more reload";
  ads_->remove_banner();
  // Both networks were loaded in this test, so both are told to destroy their banner. The reload
  // from above is still in the list, since before has not moved.
  EXPECT_THAT(run_->calls_since(before),
              ElementsAre("loadAmazonAds(load)", "loadAmazonAds(destroy)", "loadAdmob(destroy)"));
  EXPECT_FALSE(ads_->banner_bg);
}

TEST_F(Paced, AFailedAmazonBannerLoadsAdMob) {
  make("amazon");
  run_->e().send_app_event(eng::AppEvent::Start);
  const size_t before = run_->call_count();
  plugin_->report({tavimo::kAmazonAdsEvent, {{"result", "failed"}}});
  EXPECT_THAT(run_->calls_since(before), ElementsAre("loadAdmob(ca-app-pub-3741840494836694/6723440107, production)"));
  run_->wait_ms(46000);
  // No success came first, so no reload is pending: in 46 s the AdMob load remains the one new
  // call.
  EXPECT_EQ(run_->call_count(), before + 1);
}

TEST_F(Paced, OnItunesTheBannerCallsDifferAndNoPauseCallsAreMade) {
  make("itunes");
  run_->e().send_app_event(eng::AppEvent::Start);
  EXPECT_THAT(run_->calls(), Contains("loadAdmob(ca-app-pub-3741840494836694/4887523163, smart_p, false, 0, 0)"));
  const size_t before = run_->call_count();
  run_->e().send_app_event(eng::AppEvent::Suspend);
  run_->e().send_app_event(eng::AppEvent::Resume);
  // Reported after the resume, so the list below would also show any call the suspend or resume
  // had made.
  cache_all();
  ASSERT_TRUE(show("free"));
  ads_->remove_banner();
  EXPECT_THAT(run_->calls_since(before),
              ElementsAre("loadAdmobInterstitial(unit-free, production, no)", "unloadAdmob()"));
}

TEST_F(Paced, TestModeAsksForTestAds) {
  // The mode must be set before the manager is built, so that its "bootup" preload asks for a test
  // ad too.
  ads_.reset();
  run_->settings().ads_test_mode = true;
  ads_ = std::make_unique<LibAds>(plugin_);
  run_->e().send_app_event(eng::AppEvent::Start);
  // The recorder also holds calls of the first, production manager, hence Contains and not an
  // exact list.
  EXPECT_THAT(run_->calls(), Contains("loadAdmobInterstitial(unit-bootup, test, preload_only)"));
  EXPECT_THAT(run_->calls(), Contains("loadAdmob(ca-app-pub-3741840494836694/6723440107, test)"));
}

TEST_F(Paced, DebugOutputNamesEachRefusal) {
  ads_.reset();
  run_->settings().debug = true;
  ::testing::internal::CaptureStdout();
  // Built after the capture has started, because the first expected line is printed while it
  // loads.
  ads_ = std::make_unique<LibAds>(plugin_);
  EXPECT_FALSE(show("free"));  // debug asks the server at every start
  // The request fails here, which prints the download error and leaves the settings on disk in
  // use.
  run_->settle();
  cache_all();
  EXPECT_FALSE(show(""));
  EXPECT_FALSE(show("nowhere"));
  // Starts this placement's clock at kEpoch, the base for the 280 seconds measured below.
  EXPECT_FALSE(show("slow"));
  EXPECT_TRUE(show("free"));
  later(30);
  EXPECT_FALSE(show("free"));
  // 30 + 250 = 280 seconds since both "slow" and "free" were asked for. That passes the shared 60,
  // so the refusal names the placement's 300.
  later(250);
  EXPECT_FALSE(show("slow"));
  const std::string out = ::testing::internal::GetCapturedStdout();
  // The clock stands at kEpoch for the first six messages. The last two come 30 and 280 seconds
  // later, so they are matched without the prefix.
  const std::string prefix = "LIB_ADS (" + std::to_string(kEpoch) + "): ";
  for (const std::string& line : std::vector<std::string>{
           prefix + "Remote settings file loaded!", prefix + "Settings file not updated yet - cant serve interstitals!",
           prefix + "Remote settings download error!", prefix + "No hookname provided!",
           prefix + "Hook 'nowhere' doesn't exist!", prefix + "Not displaying: initial show is false",
           "Not displaying: too small GLOBAL time difference: 30 / 60",
           "Not displaying: too small HOOK time difference: 280 / 300"})
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n--- output:\n" << out;
}

TEST(LibAdsLoad, TheLoadedManagerIsTheRunsGlobalService) {
  const fs::path dir = fresh_dir("global");
  GameRun run(dir);
  write_text(run.doc(kAdSettingsFile), data_file("pacing_settings.json"));
  write_text(run.doc(kAdStateFile), json{{"last_update", kEpoch}}.dump());
  // Must come before load(), which takes the registered plug-in and leaves none behind.
  tavimo::register_recording_plugin();
  auto ads = tavimo::lib_ads::load();
  EXPECT_FALSE(tavimo::mirovak_registered()) << "the run took the registered plug-in";
  ASSERT_EQ(tavimo::run_ads(), ads.get());
  ASSERT_NE(dynamic_cast<RecordingPlugin*>(ads->plugin()), nullptr);
  EXPECT_TRUE(tavimo::ad_report({"interstitial", "admob", "loaded"}));
  EXPECT_TRUE(tavimo::ad_report({"amazon", "success"}));
  // A report needs all its parts: an interstitial without its status is turned down, as is a kind
  // that is not known.
  EXPECT_FALSE(tavimo::ad_report({"interstitial", "admob"}));
  EXPECT_FALSE(tavimo::ad_report({"banner", "x"}));
  EXPECT_TRUE(tavimo::lib_ads::show_interstitial("free"));
  tavimo::lib_ads::set_keep_banner_hidden(true);
  EXPECT_TRUE(ads->keep_banner_hidden);
  // "free" has no interval of its own, so showing it adds no clock; only the shared time moves.
  EXPECT_EQ(run.app->state()["lib_ads"]["clocks"], json::object());
  EXPECT_EQ(run.app->state()["lib_ads"]["last_ad_time"], kEpoch);
  EXPECT_TRUE(run.app->state()["lib_ads"]["cached"]["admob"].get<bool>());
  ads.reset();
  // Destroying the manager clears the run's pointer and its part of the app state, so later calls
  // return false instead of reaching a dead object.
  EXPECT_EQ(tavimo::run_ads(), nullptr);
  EXPECT_FALSE(tavimo::lib_ads::show_interstitial("free"));
  EXPECT_FALSE(run.app->state().contains("lib_ads"));
}

// Each run starts with no manager and no registered plug-in, whatever the run before it left.
TEST(LibAdsLoad, NothingOfAManagerOrAPlugInReachesTheNextRun) {
  // Declared outside both scopes so that it outlives the run it was loaded in.
  std::unique_ptr<LibAds> outlived;
  {
    GameRun first(fresh_dir("run-one"));
    outlived = tavimo::lib_ads::load();
    ASSERT_EQ(tavimo::run_ads(), outlived.get());
    // Registered but never taken: no manager of this run loads after it.
    tavimo::register_recording_plugin();
    ASSERT_TRUE(tavimo::mirovak_registered());
  }
  EXPECT_EQ(tavimo::run_ads(), nullptr) << "no run, no manager";
  {
    GameRun second(fresh_dir("run-two"));
    EXPECT_EQ(tavimo::run_ads(), nullptr) << "the first run's manager is not this run's";
    EXPECT_FALSE(tavimo::mirovak_registered()) << "the first run's plug-in went with it";
    EXPECT_FALSE(tavimo::lib_ads::show_interstitial("free"));
    auto ads = tavimo::lib_ads::load();
    // Nothing was registered in this run, so the cast finds no recording plug-in; a null pointer
    // gives null as well.
    EXPECT_EQ(dynamic_cast<RecordingPlugin*>(ads->plugin()), nullptr);
  }
  // Destroyed long after its run has ended, which must neither fail nor bring a manager back.
  outlived.reset();
  EXPECT_EQ(tavimo::run_ads(), nullptr);
}

}  // namespace
