// Requests answered by a stand-in transport on simulated time: no socket, no wall time.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/core/clock.h"
#include "engine/net/http.h"
#include "engine/platform/files.h"

namespace {

using eng::Clock;
using eng::Http;
using eng::HttpRequest;
using eng::HttpResponse;

// Never answers; counts how often it was asked.
struct Silent : eng::HttpTransport {
  int asked = 0;
  std::optional<HttpResponse> answer(const HttpRequest&) override {
    ++asked;
    return std::nullopt;
  }
};

// Answers every request with `response` once it has been asked `after` times.
struct Late : eng::HttpTransport {
  int after = 0;
  HttpResponse response;
  std::vector<std::string> urls;
  std::optional<HttpResponse> answer(const HttpRequest& req) override {
    urls.push_back(req.url);
    if (--after > 0) return std::nullopt;
    return response;
  }
};

struct Case {
  const char* name;
  Http::Mode mode;
  int timeout_ms;
};

class SilentServer : public ::testing::TestWithParam<Case> {};

TEST_P(SilentServer, TimesOutOnTheSimulatedClockAndCostsNoWallTime) {
  const Case& c = GetParam();
  Clock clock;
  Http http(clock, c.mode);
  auto silent = std::make_shared<Silent>();
  http.use_transport(silent);
  std::optional<HttpResponse> got;
  double answered_ms = -1;
  HttpRequest req;
  req.url = "http://server.example/list";
  req.timeout_ms = c.timeout_ms;
  http.request(req, [&](const HttpResponse& r) {
    got = r;
    answered_ms = clock.now_ms();
  });
  const auto wall = std::chrono::steady_clock::now();
  while (!got && clock.now_ms() < c.timeout_ms + 1000) {
    clock.advance_frame();
    http.poll();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - wall, std::chrono::seconds(1));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->status, 0);
  EXPECT_EQ(got->error, "timed out");
  EXPECT_TRUE(got->is_error());
  // On the first frame at or after the time-out, never before it.
  EXPECT_GE(answered_ms, c.timeout_ms);
  EXPECT_LT(answered_ms, c.timeout_ms + 17);
  EXPECT_GT(silent->asked, 0);
  EXPECT_EQ(http.pending(), 0u);
  ASSERT_EQ(http.records().size(), 1u);
  EXPECT_EQ(http.records()[0].status, 0);
}

INSTANTIATE_TEST_SUITE_P(Http, SilentServer,
                         ::testing::Values(Case{"replay_default", Http::Mode::Replay, 15000},
                                           Case{"replay_short", Http::Mode::Replay, 250},
                                           Case{"async", Http::Mode::Async, 2000}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(HttpTransport, AnAnswerArrivesOnTheFrameAfterTheTransportGivesIt) {
  Clock clock;
  Http http(clock, Http::Mode::Replay);
  auto late = std::make_shared<Late>();
  late->after = 3;
  late->response.status = 200;
  late->response.body = "{}";
  http.use_transport(late);
  int calls = 0;
  HttpResponse got;
  http.request({.url = "http://server.example/a"}, [&](const HttpResponse& r) {
    ++calls;
    got = r;
  });
  http.poll();  // the frame of the request: never answered there
  EXPECT_EQ(calls, 0);
  for (int i = 0; i < 5 && calls == 0; ++i) {
    clock.advance_frame();
    http.poll();
  }
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, "{}");
  EXPECT_FALSE(got.is_error());
  EXPECT_EQ(late->urls, std::vector<std::string>(3, "http://server.example/a"));
}

TEST(HttpTransport, RefusalsComeFirstAndCancelledRequestsStayUnanswered) {
  Clock clock;
  Http http(clock, Http::Mode::Replay);
  auto late = std::make_shared<Late>();
  late->response.status = 200;
  http.use_transport(late);
  http.restrict_to({"http://server.example/"});
  std::vector<std::string> errors;
  auto note = [&](const HttpResponse& r) { errors.push_back(r.error); };
  http.request({.url = "ftp://server.example/a"}, note);
  http.request({.url = "http://elsewhere.example/a"}, note);
  const eng::RequestId cancelled = http.request({.url = "http://server.example/a"}, note);
  http.cancel(cancelled);
  clock.advance_frame();
  http.poll();
  EXPECT_EQ(errors, (std::vector<std::string>{"unsupported scheme", "offline"}));
  EXPECT_TRUE(late->urls.empty());
}

TEST(HttpTransport, ADownloadIsStoredFromTheStandInsAnswer) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("tavimo-transport-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  Clock clock;
  Http http(clock, Http::Mode::Replay);
  auto late = std::make_shared<Late>();
  late->response.status = 200;
  late->response.body = "icon bytes";
  http.use_transport(late);
  HttpRequest req;
  req.url = "http://server.example/icon.png";
  req.download_path = (dir / "icon.png").string();
  HttpResponse got;
  http.request(req, [&](const HttpResponse& r) { got = r; });
  clock.advance_frame();
  http.poll();
  EXPECT_EQ(got.status, 200);
  EXPECT_TRUE(got.body.empty());
  EXPECT_EQ(eng::files::read_file(req.download_path), "icon bytes");
  fs::remove_all(dir);
}

}  // namespace
