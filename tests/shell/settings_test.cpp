/*
 * Follows the settings record from the shipped resource folder through text overrides and derived
 * keys to the record a running app uses. Overrides go in through apply, and derive then fills the
 * keys that depend on the platform, so the order of the two matters. The window keys have a reader
 * of their own, read_window_keys, which takes a folder and a list of overrides and is tested
 * against small files written for each row.
 */
#include <filesystem>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "shell/settings.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/temp_dir.h"

namespace tavimo {
namespace {

// Loads anew on each call, so a test may change its copy without touching another's.
Settings shipped() { return load_settings(TAVIMO_RESOURCE_DIR); }

// derive has to come after apply, since it chooses by the platform just set. The check is an
// EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
Settings for_platform(const std::string& platform) {
  Settings s = shipped();
  EXPECT_TRUE(s.apply("targetPlatform", platform));
  s.derive();
  return s;
}

TEST(Settings, DefaultsOfTheRecord) {
  const Settings s = shipped();
  EXPECT_EQ(s.app_version, "v. 1.07");
  EXPECT_EQ(s.targetPlatform, "play");
  EXPECT_TRUE(s.showAds);
  EXPECT_FALSE(s.ads_test_mode);
  EXPECT_TRUE(s.parental_gate) << "the shipped build asks the adult question before every way out";
  EXPECT_FALSE(Settings{}.parental_gate) << "the record's own default";
  EXPECT_FALSE(s.debug);
  EXPECT_TRUE(s.coppa);
  EXPECT_EQ(s.more_games_app_id, "tavimo");
  EXPECT_EQ(s.rate_after_days, 2);
  EXPECT_EQ(s.rate_dialog_title, "Rate Tavimo");
  EXPECT_FALSE(s.ads_offset);
}

TEST(Settings, DerivedKeysFollowTheTargetPlatform) {
  const Settings base = shipped();
  struct Case {
    const char* platform;
    // Expected values come from the shipped record itself, so the rows test which key is chosen
    // and not its text.
    std::string review, unit;
  };
  for (const Case& c : {
           Case{"play", base.AndroidURL, base.admob_unit_a},
           Case{"amazon", base.AmazonURL, base.admob_unit_a},
           Case{"itunes", base.IOSURL, base.admob_unit_b},
           Case{"windows", base.WindowsReviewURL, base.admob_unit_c},
           Case{"nook", base.NookURL, ""},
           Case{"web", "", ""},
       }) {
    const Settings s = for_platform(c.platform);
    EXPECT_EQ(s.ReviewURL, c.review) << c.platform;
    EXPECT_EQ(s.AdMobpublisherId, c.unit) << c.platform;
  }
  // If two units were equal, the table above could pass with the wrong one chosen.
  EXPECT_NE(base.admob_unit_a, base.admob_unit_b);
  EXPECT_NE(base.admob_unit_b, base.admob_unit_c);
  EXPECT_NE(base.admob_unit_a, base.admob_unit_c);
}

TEST(Settings, StoreIdsHaveTheirForms) {
  const Settings s = shipped();
  // The length checked below follows from this form: 11 characters of prefix, 16 digits, a slash
  // and 10 digits make 38.
  const std::regex admob("ca-app-pub-[0-9]{16}/[0-9]{10}");
  for (const auto& unit : {s.admob_unit_a, s.admob_unit_b, s.admob_unit_c}) {
    EXPECT_EQ(unit.size(), 38u) << unit;
    EXPECT_TRUE(std::regex_match(unit, admob)) << unit;
  }
  EXPECT_TRUE(std::regex_match(s.AmazonAdsAppId, std::regex("[0-9a-f]{32}"))) << s.AmazonAdsAppId;
  const std::string guid = "[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}";
  EXPECT_TRUE(std::regex_match(s.WindowsURL, std::regex("zune:navigate\\?appid=" + guid))) << s.WindowsURL;
  // Both Windows links must carry the same id, so the expected one is built from what follows the
  // first equals sign in WindowsURL.
  EXPECT_EQ(s.WindowsReviewURL, "zune:reviewapp?appid=" + s.WindowsURL.substr(s.WindowsURL.find('=') + 1));
  EXPECT_EQ(s.NookURL, s.server_url + "/nook/redirect.php?app_id=tavimo");
  // rfind from position 0 can match only at the start, so a result of 0 means the address begins
  // with the prefix.
  for (const auto& url : {s.server_url, s.privacy_site, s.connection_probe_url, s.AndroidURL, s.IOSURL})
    EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
}

TEST(Settings, OverridesTakeTheKeysType) {
  Settings s = shipped();
  EXPECT_TRUE(s.apply("debug", "true"));
  EXPECT_TRUE(s.debug);
  // The key holds fractions: half a day must not be cut to 0.
  EXPECT_TRUE(s.apply("rate_after_days", "0.5"));
  EXPECT_EQ(s.rate_after_days, 0.5);
  EXPECT_TRUE(s.apply("app_version", "2"));  // a text key keeps the text
  EXPECT_EQ(s.app_version, "2");
  EXPECT_TRUE(s.apply("ads_offset", "20"));
  EXPECT_EQ(s.ads_offset, 20);
  // A value that does not fit the key's type is refused and the earlier value stays, here and for
  // "soon" below.
  EXPECT_FALSE(s.apply("showAds", "yes"));
  EXPECT_TRUE(s.showAds);
  EXPECT_FALSE(s.apply("rate_after_days", "soon"));
  EXPECT_EQ(s.rate_after_days, 0.5);
  // The kept value is a JSON boolean, not the text "true".
  EXPECT_TRUE(s.apply("ad_simulator", "true"));  // unknown keys are kept for their readers
  EXPECT_EQ(s.extra["ad_simulator"], true);
}

TEST(Settings, AnExplicitDerivedKeyIsKept) {
  Settings s = shipped();
  // The shipped platform is play, so without this explicit value derive would give AndroidURL.
  ASSERT_TRUE(s.apply("ReviewURL", "https://example.org/rate"));
  s.derive();
  EXPECT_EQ(s.ReviewURL, "https://example.org/rate");
}

TEST(Settings, TheHostsOverridesAndServerReachTheRunsRecord) {
  // The app is built but not started, so the server can be set before start makes the run's
  // record.
  testing::AppRun run({.settings = {{"targetPlatform", "nook"}, {"coppa", "false"}}, .start = false});
  run.app->set_server("http://127.0.0.1:8080/");
  run.app->start();
  EXPECT_EQ(settings().targetPlatform, "nook");
  EXPECT_FALSE(settings().coppa);
  // The closing slash is dropped, which keeps the review link below from getting a double slash
  // where the path is joined on.
  EXPECT_EQ(settings().server_url, "http://127.0.0.1:8080");
  EXPECT_EQ(settings().ReviewURL, "http://127.0.0.1:8080/nook/redirect.php?app_id=tavimo");
}

TEST(WindowKeys, MakerAndKioskFromTheSettingsFileThenTheOverrides) {
  testing::TempDir tmp;
  struct Case {
    std::string file;
    std::vector<std::pair<std::string, std::string>> overrides;
    std::string maker;
    bool kiosk;
  };
  // An override wins over the file in both directions. A value of the wrong type, or a maker with
  // a slash in it, falls back to the default, and the last row shows that overrides work with no
  // file at all.
  const Case cases[] = {
      {R"({"maker": "Mirovak"})", {}, "Mirovak", false},
      {R"({"maker": "Mirovak", "kiosk": true})", {}, "Mirovak", true},
      {R"({"maker": "Mirovak", "kiosk": true})", {{"kiosk", "false"}}, "Mirovak", false},
      {R"({"maker": "Mirovak"})", {{"maker", "Other"}, {"kiosk", "true"}}, "Other", true},
      {R"({"kiosk": "yes"})", {}, "", false},
      {R"({"maker": 3})", {}, "", false},
      {R"({"maker": "../up"})", {}, "", false},
      {R"({"maker": "a/b"})", {}, "", false},
      {"not json", {}, "", false},
      {"", {{"kiosk", "true"}}, "", true},
  };
  for (const auto& c : cases) {
    // Clears the previous row's file, or the row without one would read it. Removing a file that
    // is not there is no error.
    std::filesystem::remove(tmp.file("settings.json"));
    if (!c.file.empty()) std::ofstream(tmp.file("settings.json")) << c.file;
    const auto s = read_window_keys(tmp.path(), c.overrides);
    EXPECT_EQ(s.maker, c.maker) << c.file;
    EXPECT_EQ(s.kiosk, c.kiosk) << c.file;
  }
}

// The shipped settings keep the saved files where earlier builds left them.
TEST(WindowKeys, TheShippedMakerIsTheOneTheSavedFilesHaveAlwaysUsed) {
  EXPECT_EQ(read_window_keys(TAVIMO_RESOURCE_DIR, {}).maker, "Mirovak");
}

}  // namespace
}  // namespace tavimo
