// The server stand-in answers pages on other origins (the browser build): every answer carries
// the CORS headers, and a preflight is answered without a body.
#include <httplib.h>

#include <gtest/gtest.h>

#include <string>

#include "tools/server/fixture_server.h"

namespace {

// The macro has to expand to a string literal, since plain literal concatenation joins it to the
// rest of the path.
std::string fixtures() { return TAVIMO_SOURCE_DIR "/tools/server/fixtures"; }

struct Ask {
  // Becomes the last part of the test's name, so it must be unique in the list and hold just
  // letters, digits or underscores.
  const char* name;
  const char* method;
  const char* path;
};

class ServerCors : public ::testing::TestWithParam<Ask> {};

TEST_P(ServerCors, TheAnswerLetsAnyOriginReadIt) {
  tavimo_server::FixtureServer server({.fixtures = fixtures()});
  ASSERT_TRUE(server.start());
  // The port is read from the server rather than fixed here, so the client is built after start()
  // has succeeded.
  httplib::Client client("127.0.0.1", server.port());
  const httplib::Headers origin = {{"Origin", "http://127.0.0.1:9"}};
  const Ask& ask = GetParam();
  // Anything but "POST" is sent as a GET, so a route with another method would need its own
  // branch.
  auto res = std::string(ask.method) == "POST" ? client.Post(ask.path, origin, "", "text/plain")
                                               : client.Get(ask.path, origin);
  ASSERT_TRUE(res) << ask.path;
  EXPECT_EQ(res->status, 200) << ask.path;
  EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "*") << ask.path;
}

INSTANTIATE_TEST_SUITE_P(
    Routes, ServerCors,
    ::testing::Values(Ask{"Settings", "GET", "/ads/get_settings.php?app=tavimo&store=play&version=0"},
                      Ask{"List", "GET", "/cooking_games/list_new.php?store=play&app=tavimo&version=0"},
                      Ask{"Icon", "GET", "/icons/cupcakes.png"}, Ask{"Privacy", "GET", "/privacy-policy.shtml"},
                      Ask{"PingGet", "GET", "/ping.txt"}, Ask{"PingPost", "POST", "/ping.txt"}),
    [](const ::testing::TestParamInfo<Ask>& p) { return std::string(p.param.name); });

TEST(ServerCorsPreflight, AnOptionsRequestIsAnsweredWithTheAllowedMethodsAndNoBody) {
  tavimo_server::FixtureServer server({.fixtures = fixtures()});
  ASSERT_TRUE(server.start());
  httplib::Client client("127.0.0.1", server.port());
  auto res = client.Options("/ping.txt", {{"Origin", "http://127.0.0.1:9"},
                                          {"Access-Control-Request-Method", "POST"},
                                          {"Access-Control-Request-Headers", "content-type"}});
  // A request without a response converts to false, and there would be nothing to read through it,
  // so the test stops here.
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 204);
  EXPECT_TRUE(res->body.empty());
  EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "*");
  const std::string methods = res->get_header_value("Access-Control-Allow-Methods");
  EXPECT_NE(methods.find("GET"), std::string::npos) << methods;
  EXPECT_NE(methods.find("POST"), std::string::npos) << methods;
  // The search is case-sensitive: the request spells content-type in lower case, so merely echoing
  // it back would not pass.
  EXPECT_NE(res->get_header_value("Access-Control-Allow-Headers").find("Content-Type"), std::string::npos);
}

}  // namespace
