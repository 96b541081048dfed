// Every address on the maker's server follows the server setting: the privacy pages and the
// connection probe move with --server or a scenario's server line unless a build names them.
#include <gtest/gtest.h>

#include "ads/eu_policy.h"
#include "ads/lib_ads.h"
#include "ads/recording_plugin.h"
#include "shell/settings.h"
#include "tests/ads/ads_harness.h"

namespace {

using namespace ads_test;

TEST(ServerAddresses, TheShippedBuildDerivesThemFromTheServer) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> overrides;
    std::string privacy_site, probe;
  };
  for (const Case& c : std::vector<Case>{
           {{}, "https://games.mirovak.com", "https://games.mirovak.com/ping.txt"},
           {{{"server_url", "http://127.0.0.1:8080"}}, "http://127.0.0.1:8080", "http://127.0.0.1:8080/ping.txt"},
           {{{"server_url", "http://127.0.0.1:8080"}, {"privacy_site", "https://legal.example"}},
            "https://legal.example",
            "http://127.0.0.1:8080/ping.txt"},
           {{{"connection_probe_url", "https://probe.example/up"}, {"server_url", "http://10.0.0.2"}},
            "http://10.0.0.2",
            "https://probe.example/up"},
           {{{"server_url", ""}}, "", ""},
       }) {
    tavimo::Settings s = tavimo::load_settings(TAVIMO_RESOURCE_DIR);
    for (const auto& [key, value] : c.overrides) ASSERT_TRUE(s.apply(key, value)) << key;
    s.derive();
    EXPECT_EQ(s.privacy_site, c.privacy_site);
    EXPECT_EQ(s.connection_probe_url, c.probe);
  }
}

// A run pointed at a server (as --server and a scenario's server line do) asks that server
// whether the network is up, and the privacy notice's page lies there too.
TEST(ServerAddresses, AMovedServerTakesTheProbeAndThePrivacyPagesAlong) {
  TestServer server;
  server.server().Get(tavimo::kAdSettingsPath, [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{}", "application/json");
  });
  server.server().Post("/ping.txt",
                       [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
  server.start();
  GameRun run(fresh_dir("moved-server"));
  run.app->settings = tavimo::load_settings(TAVIMO_RESOURCE_DIR);
  run.app->set_server(server.url() + "/");
  run.settings().derive();
  EXPECT_EQ(tavimo::eu_policy::details_url(), server.url() + "/eu-policy.shtml");
  write_text(run.doc(tavimo::kAdSettingsFile), read_text(fs::path(TAVIMO_TEST_DATA_DIR) / "pacing_settings.json"));
  auto plugin = std::make_shared<tavimo::RecordingPlugin>();
  tavimo::LibAds ads(plugin);
  run.settle();
  plugin->events.dispatch(
      tavimo::PluginEvent{tavimo::kInterstitialEvent, {{"provider", "admob"}, {"status", "noads"}}});
  run.settle();
  const auto probes = run.requests("/ping.txt");
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].url, server.url() + "/ping.txt");
  EXPECT_TRUE(run.logged("ads:interstital:provider:admob:no_fill"));
}

}  // namespace
