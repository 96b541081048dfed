// A hostile or broken server: the ad manager and the promotion strip ask it for settings, the
// games list and icons while holding good saved files. Whatever it answers, the game keeps
// running, nothing is written outside the documents folder, and the saved files stay readable.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ads/crosspromo.h"
#include "ads/lib_ads.h"
#include "ads/recording_plugin.h"
#include "engine/net/http.h"
#include "shell/load_save.h"
#include "shell/utils.h"
#include "tests/ads/ads_harness.h"

namespace {

using namespace ads_test;
using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
using tavimo::CrossPromo;

const std::string kPng = read_text(fs::path(TAVIMO_RESOURCE_DIR) / "cross/pizza.png");

Handler body(const std::string& text, int status = 200, const std::string& type = "application/json") {
  return [=](const httplib::Request&, httplib::Response& res) {
    res.status = status;
    res.set_content(text, type.c_str());
  };
}

Handler redirect(const std::string& to) {
  return [=](const httplib::Request&, httplib::Response& res) { res.set_redirect(to.c_str()); };
}

// A redirect to the same server under another name ("HOST" becomes its port): only the name
// leaves the configured server.
Handler redirect_off_host(const std::string& path) {
  return [=](const httplib::Request& req, httplib::Response& res) {
    res.set_redirect("http://localhost:" + std::to_string(req.local_port) + path);
  };
}

// Arrays nested `depth` deep.
std::string nested(int depth) {
  return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}
constexpr int kDeep = 70000;

// A PNG signature and header that declare a picture of w x h, followed by nothing that decodes.
std::string png_header(uint32_t w, uint32_t h) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  out += std::string("\0\0\0\x0dIHDR", 8);
  for (uint32_t v : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
  out += std::string("\x08\x06\0\0\0", 5);
  out += std::string(4, '\0');  // a CRC that does not match
  out += std::string(249 << 10, 'z');
  return out;
}

// Settings valid in every way but the one field a case spoils.
json good_settings() { return json::parse(data_file("pacing_settings.json")); }

// A list of one game whose icon lies at the given name on the server ("HOST" is replaced).
std::string list_with_icon(const std::string& icon_name, const std::string& app_name = "Game One") {
  json game = {{"app_id", "g1"},
               {"app_name", app_name},
               {"url_store", "HOST/store/g1"},
               {"url_icon", "HOST/icons/" + icon_name},
               {"url_icon_hd", "HOST/icons/" + icon_name},
               {"url_icon_xhd", "HOST/icons/" + icon_name},
               {"cross_dialog", 0}};
  return json{{"version", 9}, {"cross_dialog", 0}, {"games", json::array({game})}}.dump();
}

struct HostileCase {
  std::string name;
  Handler settings;            // null: an answer with nothing new ("{}")
  Handler list;                // null: an answer with nothing new
  Handler icons;               // null: a small picture for any name
  bool list_accepted = false;  // the list is of the right shape: it replaces the saved one
  double run_ms = 16000;       // long enough for the strip's 30 refreshes
  int icons_shown = 2;         // the saved list's two games; 4: the shipped list; -1: not checked
  json version_after = 3;      // the stored list version when the list is not accepted
  int saved_games = -1;        // games of the saved list afterwards; -1: not checked
  std::string icon_absent;     // an icon name that must not be stored
};

// The server never answers: every request times out on the run's clock.
struct NeverAnswers : eng::HttpTransport {
  std::optional<eng::HttpResponse> answer(const eng::HttpRequest&) override { return std::nullopt; }
};

std::vector<HostileCase> cases() {
  std::vector<HostileCase> c;
  const std::string html = "<!doctype html><html><body>502 Bad Gateway</body></html>";
  const std::string valid = good_settings().dump();
  auto both = [&](const std::string& name, Handler h) { c.push_back({name, h, h, nullptr}); };
  both("html", body(html, 200, "text/html"));
  both("empty", body(""));
  both("truncated_json", body(valid.substr(0, valid.size() / 2)));
  both("json_array", body("[1, 2, 3]"));
  both("json_null", body("null"));
  both("json_number", body("42"));
  both("huge_body", body(std::string(3 << 20, ' ') + "{}"));
  both("redirect_to_file", redirect("file:///etc/passwd"));
  both("redirect_to_ftp", redirect("ftp://127.0.0.1/settings.json"));
  both("server_error", body(html, 500, "text/html"));

  json s = good_settings();
  s["a"] = "someone_else";
  c.push_back({"settings_for_another_app", body(s.dump()), nullptr, nullptr});
  s = good_settings();
  s["s"] = "everything";
  c.push_back({"settings_platforms_not_a_map", body(s.dump()), nullptr, nullptr});
  s = good_settings();
  s["s"]["play"]["slow"]["t"] = "300";
  c.push_back({"settings_interval_as_text", body(s.dump()), nullptr, nullptr});
  s = good_settings();
  s["s"]["play"]["free"]["p"] = 5;
  c.push_back({"settings_provider_as_number", body(s.dump()), nullptr, nullptr});
  s = good_settings();
  s["s"]["play"]["free"] = "admob";
  c.push_back({"settings_entry_not_a_record", body(s.dump()), nullptr, nullptr});
  s = good_settings();
  s["s"]["play"]["extra"] = {{"p", "admob"}, {"pid", "unit-extra"}, {"v", 5}};
  c.push_back({"valid_settings_on_an_error_status", body(s.dump(), 503), nullptr, nullptr});

  c.push_back({"games_not_a_list", nullptr, body(R"({"version": 9, "cross_dialog": 1, "games": "many"})"), nullptr});
  c.push_back({"game_not_a_record", nullptr, body(R"({"version": 9, "games": [5]})"), nullptr});
  c.push_back({"icon_address_as_number", nullptr, body(R"({"version": 9, "games": [{"app_id": "g", "url_icon": 7}]})"),
               nullptr});
  c.push_back(
      {"version_as_record", nullptr, body(R"({"version": {"v": 1}, "games": []})"), nullptr, false, 16000, 2, 0});
  c.push_back(
      {"texts_the_list_file_cannot_hold", nullptr, body(list_with_icon("g1.png", "Pizza: the ~ game")), nullptr});

  // Icon names that try to leave the folder or replace the game's own files.
  struct Name {
    std::string name, icon;
  };
  for (const Name& n : std::vector<Name>{{"icon_dot_dot", ".."},
                                         {"icon_empty_name", ""},
                                         {"icon_percent_escape", "..%2F..%2Foutside.png"},
                                         {"icon_backslashes", "..\\..\\outside.png"},
                                         {"icon_over_the_list_file", "crossPromo.data"},
                                         {"icon_over_the_ad_settings", "lib_ads_settings.json"},
                                         {"icon_name_too_long", std::string(200, 'a') + ".png"}}) {
    c.push_back({n.name, nullptr, body(list_with_icon(n.icon)), nullptr});
  }
  // A text with a NUL could not be read back from the list file: the whole answer is refused.
  c.push_back({"icon_with_nul", nullptr, body(list_with_icon(std::string("x.png\0.data", 11))), nullptr});
  // "../../outside.png" ends in a plain name: it may only land inside the documents folder.
  c.push_back({"icon_climbing_path", nullptr, body(list_with_icon("../../outside.png")), nullptr, true, 16000, -1});
  c.push_back({"icon_too_big", nullptr, body(list_with_icon("big.png")),
               body(std::string(3 << 20, 'x'), 200, "image/png"), true, 16000, 4});
  c.push_back(
      {"icon_missing", nullptr, body(list_with_icon("gone.png")), body("nope", 404, "text/plain"), true, 16000, 4});

  // Nesting deep enough to overflow any recursive reader, inside answers that are valid outside.
  s = good_settings();
  std::string deep_settings = s.dump();
  deep_settings.insert(deep_settings.size() - 1, ",\"x\":" + nested(kDeep));
  c.push_back({"settings_nested_deep", body(deep_settings), nullptr, nullptr});
  std::string deep_list = list_with_icon("g1.png");
  deep_list.insert(deep_list.find("\"app_id\""), "\"x\":" + nested(kDeep) + ",");
  c.push_back({"list_record_nested_deep", nullptr, body(deep_list), nullptr});
  // Pictures that must not be stored: a header declaring 16000 x 16000, an error page.
  c.push_back({"icon_huge_dimensions", nullptr, body(list_with_icon("huge.png")),
               body(png_header(16000, 16000), 200, "image/png"), true, 16000, 4, 3, 1, "huge.png"});
  c.push_back({"icon_that_does_not_decode", nullptr, body(list_with_icon("broken.png")),
               body(png_header(64, 64), 200, "image/png"), true, 16000, 4, 3, 1, "broken.png"});
  c.push_back({"icon_html_page", nullptr, body(list_with_icon("page.png")), body(html, 200, "image/png"), true, 16000,
               4, 3, 1, "page.png"});
  // Redirects that leave the configured server: what they lead to is never used.
  {
    c.push_back(
        {"redirect_off_host", redirect_off_host("/elsewhere/settings"), redirect_off_host("/elsewhere/list"), nullptr});
  }
  // One bad game among good ones: it is dropped, the others are kept.
  {
    json list = json::parse(list_with_icon("g1.png"));
    json bad = list["games"][0];
    bad["app_id"] = "g2";
    bad["app_name"] = "Colon: here";
    json non_ascii = list["games"][0];
    non_ascii["app_id"] = "g3";
    non_ascii["url_icon"] = "HOST/icons/caf\u00e9.png";
    json long_name = list["games"][0];
    long_name["app_id"] = "g4";
    long_name["url_icon"] = "HOST/icons/" + std::string(200, 'a') + ".png";
    list["games"] = json::array({bad, list["games"][0], non_ascii, long_name, 5});
    c.push_back({"one_bad_record_among_good", nullptr, body(list.dump()), nullptr, true, 16000, 1, 9, 1});
  }
  // A version that is not a plain count could tag the install: it is stored and sent as 0.
  for (const json& v : {json("device-7f3a9c21-uuid"), json(-4), json(2147483648LL), json(2.5), json(true)}) {
    HostileCase one{"version_" + std::string(v.type_name()) + "_" + std::to_string(c.size()), nullptr,
                    body(json{{"version", v}, {"cross_dialog", 0}, {"games", json::array()}}.dump()), nullptr};
    one.version_after = 0;
    c.push_back(one);
  }
  c.push_back({"never_answers", nullptr, nullptr, nullptr, false, 16000, -1});
  return c;
}

class Hostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, TheGameKeepsRunningAndItsFilesStayWhole) {
  const HostileCase& c = GetParam();
  TestServer server;
  auto& srv = server.server();
  srv.Get(tavimo::kAdSettingsPath, c.settings ? c.settings : body("{}"));
  srv.Get(tavimo::kCrossPromoListPath, [&](const httplib::Request& req, httplib::Response& res) {
    if (!c.list) {
      res.set_content(R"({"version": 3, "cross_dialog": 1, "games": []})", "application/json");
      return;
    }
    c.list(req, res);
    std::string b = res.body;
    for (size_t at = b.find("HOST"); at != std::string::npos; at = b.find("HOST", at)) b.replace(at, 4, server.host());
    res.body = b;
  });
  srv.Get(R"(/new_icons/(.*))", c.icons ? c.icons : body(kPng, 200, "image/png"));
  // What an off-host redirect leads to: new settings and a new list, which must not be used.
  json elsewhere = good_settings();
  elsewhere["s"]["play"]["extra"] = {{"p", "admob"}, {"pid", "unit-extra"}, {"v", 5}};
  srv.Get("/elsewhere/settings", body(elsewhere.dump()));
  srv.Get("/elsewhere/list", [&](const httplib::Request&, httplib::Response& res) {
    std::string b = list_with_icon("g1.png");
    for (size_t at = b.find("HOST"); at != std::string::npos; at = b.find("HOST", at)) b.replace(at, 4, server.host());
    res.set_content(b, "application/json");
  });
  server.start();

  const fs::path root = fresh_dir("hostile");
  write_text(root / "outside_sentinel.txt", "keep");
  GameRun run(root);
  run.settings().server_url = server.url();
  // Good saved state, due for a refresh: ad settings two days old, the list eight days old.
  write_text(run.doc(tavimo::kAdSettingsFile), good_settings().dump());
  write_text(run.doc(tavimo::kAdStateFile), json{{"last_update", kEpoch - 2 * 86400}}.dump());
  const std::vector<tavimo::CrossPromoGame> saved = {
      {"a", "Game A", "x.example/a", "x.example/icons/a.png", "x.example/icons/a-hd.png", "", true},
      {"b", "Game B", "x.example/b", "x.example/icons/b.png", "x.example/icons/b-hd.png", "", false}};
  ASSERT_TRUE(tavimo::Save(CrossPromo::games_record(saved), tavimo::kCrossPromoFile));
  ASSERT_TRUE(tavimo::Save({{"version", 3}, {"cross_dialog", 1}, {"last_update", kEpoch - 8 * 86400}},
                           tavimo::kCrossPromoVersionFile));
  write_text(run.doc("a.png"), kPng);
  write_text(run.doc("b.png"), kPng);
  const auto outside_before = snapshot(root);
  const std::string settings_before = read_text(run.doc(tavimo::kAdSettingsFile));
  const std::string list_before = read_text(run.doc(tavimo::kCrossPromoFile));

  if (c.name == "never_answers") run.e().http->use_transport(std::make_shared<NeverAnswers>());
  auto ads = std::make_unique<tavimo::LibAds>(std::make_shared<tavimo::RecordingPlugin>());
  auto strip_group = eng::Group::create();
  run.e().stage->insert(strip_group);
  auto strip = std::make_unique<CrossPromo>();
  ASSERT_TRUE(strip->init(tavimo::CrossPromoParams{
      .size_x = 58.5f, .size_y = 81, .parent_group = strip_group, .item_callback = [](int) {}, .start_x = 29}));
  run.wait_ms(c.run_ms);

  if (c.name == "never_answers") {
    // The requests were made and timed out on the clock; none was answered.
    const auto& records = run.e().http->records();
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const eng::HttpRecord& r) { return r.status == 0; }));
    EXPECT_TRUE(std::none_of(records.begin(), records.end(), [](const eng::HttpRecord& r) { return r.status > 0; }));
  }
  // The manager still serves the settings it had.
  EXPECT_TRUE(ads->settings_ready() || c.name == "never_answers");
  EXPECT_EQ(ads->settings, good_settings());
  EXPECT_EQ(read_text(run.doc(tavimo::kAdSettingsFile)), settings_before);
  auto state = tavimo::loadTable(tavimo::kAdStateFile);
  ASSERT_TRUE(state && state->is_object());

  // The saved list is whole, and replaced only by a list of the right shape.
  auto list = tavimo::Load(tavimo::kCrossPromoFile);
  ASSERT_TRUE(list);
  auto games = CrossPromo::parse_games(*list);
  ASSERT_TRUE(games && !games->empty());
  if (!c.list_accepted) {
    EXPECT_EQ(read_text(run.doc(tavimo::kCrossPromoFile)), list_before);
  }
  auto version = tavimo::Load(tavimo::kCrossPromoVersionFile);
  ASSERT_TRUE(version && version->is_object());
  if (!c.list_accepted) {
    EXPECT_EQ((*version)["version"], c.version_after);
  }
  if (c.saved_games >= 0) {
    EXPECT_EQ(games->size(), static_cast<size_t>(c.saved_games));
  }
  if (!c.icon_absent.empty()) {
    EXPECT_FALSE(fs::exists(run.doc(c.icon_absent))) << c.icon_absent;
  }
  // What was asked for again never carries a version the server made up.
  for (const auto& r : run.requests(tavimo::kCrossPromoListPath)) {
    const std::string v = r.url.substr(r.url.find("version=") + 8);
    EXPECT_TRUE(!v.empty() && v.find_first_not_of("0123456789") == std::string::npos) << r.url;
  }
  if (c.icons_shown >= 0) {
    EXPECT_EQ(strip->icons().size(), static_cast<size_t>(c.icons_shown));
  }

  strip.reset();
  ads.reset();
  run.frames(2);
  // Nothing outside the documents folder changed; inside it only the data files and pictures.
  auto outside_after = snapshot(root);
  for (auto it = outside_after.begin(); it != outside_after.end();)
    it = it->first.rfind("documents/", 0) == 0 ? outside_after.erase(it) : std::next(it);
  for (auto it = outside_before.begin(); it != outside_before.end(); ++it) {
    if (it->first.rfind("documents/", 0) != 0) {
      EXPECT_EQ(outside_after[it->first], it->second) << it->first;
    }
  }
  EXPECT_EQ(outside_after.size(), 1u) << "only the sentinel lies outside the documents folder";
  const std::set<std::string> data_files = {tavimo::kAdSettingsFile, tavimo::kAdStateFile, tavimo::kCrossPromoFile,
                                            tavimo::kCrossPromoVersionFile, tavimo::kCrossPromoUsedFile};
  for (const auto& entry : fs::directory_iterator(run.documents())) {
    const std::string name = entry.path().filename().string();
    if (data_files.count(name)) continue;
    EXPECT_TRUE(CrossPromo::safe_icon_name(name)) << name;
    EXPECT_LE(fs::file_size(entry.path()), 2u << 20) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, Hostile, ::testing::ValuesIn(cases()),
                         [](const auto& param_info) { return param_info.param.name; });

}  // namespace

namespace {

// Saved ad files that hold a value nested far too deep (a crash at every start once) are
// treated as absent: the state is written afresh and the shipped settings serve.
TEST(HostileSavedFiles, DeeplyNestedAdFilesCountAsAbsent) {
  GameRun run(fresh_dir("deep-saved"));
  json settings = good_settings();
  std::string deep_settings = settings.dump();
  deep_settings.insert(deep_settings.size() - 1, ",\"x\":" + nested(kDeep));
  write_text(run.doc(tavimo::kAdSettingsFile), deep_settings);
  // Far deeper than the parser takes, yet within the state file's cap (a larger one is unreadable
  // and left as it is).
  const int deep_state = static_cast<int>(tavimo::saved_file_cap(tavimo::kAdStateFile) / 2) - 100;
  write_text(run.doc(tavimo::kAdStateFile), "{\"last_update\": 5, \"x\": " + nested(deep_state) + "}");
  auto ads = std::make_unique<tavimo::LibAds>(std::make_shared<tavimo::RecordingPlugin>());
  run.settle();
  EXPECT_FALSE(ads->data.contains("x"));
  EXPECT_FALSE(ads->settings.contains("x"));
  EXPECT_EQ(ads->settings, *tavimo::loadTable(tavimo::kAdSettingsFile, tavimo::Folder::Resources));
  EXPECT_LT(read_text(run.doc(tavimo::kAdStateFile)).size(), 200u);
}

// The version of the ad settings is kept and sent only as a plain count.
TEST(HostileVersions, AdSettingsKeepOnlyAWholeVersionNumber) {
  struct Case {
    json v;
    const char* sent;
  };
  for (const Case& c : std::vector<Case>{{json(8), "8"},
                                         {json(2147483647), "2147483647"},
                                         {json(2147483648LL), "0"},
                                         {json(-3), "0"},
                                         {json(7.5), "0"},
                                         {json(1e300), "0"}}) {
    TestServer server;
    json answer = good_settings();
    for (auto& [platform, entries] : answer["s"].items())
      for (auto& [name, e] : entries.items()) e["v"] = c.v;
    server.server().Get(tavimo::kAdSettingsPath, body(answer.dump()));
    server.start();
    const fs::path root = fresh_dir("ad-version");
    {
      GameRun run(root);
      run.settings().server_url = server.url();
      tavimo::LibAds ads(nullptr);
      run.settle();
      ASSERT_TRUE(ads.settings_ready());
      const json saved = *tavimo::loadTable(tavimo::kAdSettingsFile);
      for (const auto& [platform, entries] : saved["s"].items())
        for (const auto& [name, e] : entries.items()) {
          EXPECT_TRUE(e["v"].is_number_integer()) << c.v << " " << platform << "/" << name;
          EXPECT_EQ(e["v"].dump(), c.sent) << c.v;
        }
    }
    // The next start sends what was kept.
    GameRun again(root);
    again.settings().server_url = server.url();
    write_text(again.doc(tavimo::kAdStateFile), "{}");
    tavimo::LibAds ads(nullptr);
    const auto asked = again.requests(tavimo::kAdSettingsPath);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].url.substr(asked[0].url.find("version=")), std::string("version=") + c.sent) << c.v;
  }
}

// A replay's requests never go through a proxy named by the environment.
TEST(HostileNetwork, AProxyVariableIsIgnored) {
  TestServer proxy;
  std::atomic<int> proxied{0};
  json other = good_settings();
  other["s"]["play"]["extra"] = {{"p", "admob"}, {"pid", "unit-extra"}, {"v", 5}};
  proxy.server().Get(".*", [&](const httplib::Request&, httplib::Response& res) {
    ++proxied;
    res.set_content(other.dump(), "application/json");
  });
  proxy.start();
  TestServer server;
  server.server().Get(tavimo::kAdSettingsPath, body("{}"));
  server.start();
  for (const char* var : {"no_proxy", "NO_PROXY"}) ::unsetenv(var);
  for (const char* var : {"http_proxy", "all_proxy"}) ::setenv(var, proxy.url().c_str(), 1);
  GameRun run(fresh_dir("proxy"));
  run.settings().server_url = server.url();
  write_text(run.doc(tavimo::kAdSettingsFile), good_settings().dump());
  auto ads = std::make_unique<tavimo::LibAds>(nullptr);
  run.settle();
  for (const char* var : {"http_proxy", "all_proxy"}) ::unsetenv(var);
  EXPECT_EQ(proxied.load(), 0);
  EXPECT_EQ(ads->settings, good_settings());
  ASSERT_EQ(run.requests(tavimo::kAdSettingsPath).size(), 1u);
  EXPECT_EQ(run.requests(tavimo::kAdSettingsPath)[0].status, 200);
}

// A redirect may not leave the configured server's scheme and host: an https server that
// sends the game to plain http on the same host (a downgrade) is refused like any other host.
TEST(HostileNetwork, RedirectsMayNotLeaveTheServersSchemeAndHost) {
  struct Case {
    const char* from;
    const char* to;
    bool allowed;
  };
  for (const Case& c : std::vector<Case>{
           {"https://games.example.com/ads", "https://games.example.com/ads2", true},
           {"https://games.example.com/ads", "https://GAMES.example.com:443/ads2", true},
           {"https://games.example.com/ads", "http://games.example.com/ads", false},
           {"https://games.example.com/ads", "http://games.example.com:443/ads", false},
           {"http://games.example.com/ads", "https://games.example.com/ads", false},
           {"http://games.example.com/ads", "http://cdn.example.com/ads", false},
           {"http://games.example.com/ads", "http://games.example.com.evil.example/ads", false},
           {"http://games.example.com/ads", "http://games.example.com:8080/ads", false},
       }) {
    const std::string from = eng::Http::origin(c.from);
    EXPECT_FALSE(from.empty()) << c.from;
    EXPECT_EQ(eng::Http::origin(c.to) == from, c.allowed) << c.from << " -> " << c.to;
  }
}

}  // namespace
