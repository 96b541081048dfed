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
#include "engine/platform/file_writer.h"
#include "engine/platform/files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/writer_gate.h"

namespace {

using eng::Clock;
using eng::Http;
using eng::HttpRequest;
using eng::HttpResponse;

// Never answers; counts how often it was asked.
struct Silent : eng::HttpTransport {
  int asked = 0;
  // An empty optional means "not yet", not a failure: the request stays open and only its own
  // time-out ends it.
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
    // Counts down before testing, so with `after` at 3 the askings leave 2, 1 and 0, and the third
    // one is answered. Left at 0, the first asking already gets the response. The url is noted
    // beforehand, so silent askings are listed too.
    if (--after > 0) return std::nullopt;
    return response;
  }
};

// `timeout_ms` is measured on the simulated clock, so a long one costs the test no waiting.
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
  // Runs inside `poll`, so the clock still shows the frame on which the answer was delivered.
  http.request(req, [&](const HttpResponse& r) {
    got = r;
    answered_ms = clock.now_ms();
  });
  const auto wall = std::chrono::steady_clock::now();
  // The extra simulated second ends the loop if the time-out never fires; the test then fails on
  // the missing answer instead of hanging.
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
  // Allows less than 17 ms of lateness, about one frame at 60 per second: a time-out of 250 must
  // be answered from 250 up to, but not including, 267.
  EXPECT_LT(answered_ms, c.timeout_ms + 17);
  // Shows that the request did reach the transport, so the time-out comes from its silence.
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
  // Stops at the first answer, and after five frames at the latest, so a lost answer fails the
  // count below.
  for (int i = 0; i < 5 && calls == 0; ++i) {
    clock.advance_frame();
    http.poll();
  }
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, "{}");
  EXPECT_FALSE(got.is_error());
  // Three equal entries: the same request was put to the transport again after each of its two
  // silent replies.
  EXPECT_EQ(late->urls, std::vector<std::string>(3, "http://server.example/a"));
}

// The ftp address is outside the allowed prefix as well, yet its error names the scheme, so that
// check wins over the restriction. All three requests share `note`, so an answer to the cancelled
// one would show up as a third error.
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
  // This `late` would answer at its first asking, so an empty list proves that neither the refused
  // nor the cancelled requests got as far as the transport.
  EXPECT_TRUE(late->urls.empty());
}

TEST(HttpTransport, ADownloadIsStoredFromTheStandInsAnswer) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's folder.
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
  // The bytes go to the file and the response carries none of them. With no writer handed over,
  // the file is complete by the time `poll` returns.
  EXPECT_TRUE(got.body.empty());
  EXPECT_EQ(eng::files::read_file(req.download_path), "icon bytes");
  fs::remove_all(dir);
}

// A download handed to a writer thread: the frame's poll does not write it, reads see it while
// it is on its way, and the answer comes only once it is on disk.
struct WrittenDownload : ::testing::Test {
  tavimo::testing::TempDir dir;
  Clock clock;
  tavimo::testing::WriterGate gate;  // outlives the writer it holds
  eng::FileWriter writer{eng::FileWriter::Mode::Thread};
  // Declared after the clock and the writer, so it is destroyed before both of the objects it was
  // given.
  Http http{clock, Http::Mode::Async};
  std::optional<HttpResponse> got;

  // A test that stopped early leaves no writer waiting for ever.
  ~WrittenDownload() override { gate.open(); }

  // Requests a download to PATH that the stand-in answers at once, with the writer held inside
  // an earlier save; returns the request's id.
  eng::RequestId download(const std::string& path) {
    writer.save_made(dir.file("held.data"), gate.make("held"));
    // Waits until the writer thread is inside the held save; the icon's write then has to queue
    // behind it and cannot start before the gate opens.
    gate.wait_entered();
    http.write_downloads_with(&writer);
    auto late = std::make_shared<Late>();
    late->response.status = 200;
    late->response.body = "icon bytes";
    http.use_transport(late);
    HttpRequest req;
    req.url = "http://server.example/icon.png";
    req.download_path = path;
    const eng::RequestId id = http.request(req, [this](const HttpResponse& r) { got = r; });
    // One poll takes the answer and passes the bytes to the writer, without the clock moving.
    http.poll();
    return id;
  }
  // Lets the writer go, and polls as the frame does.
  void write() {
    // The gate has to open before the flush, which would otherwise wait on the held save for ever.
    // Flushing before the polls means the write has ended, well or badly, when they run.
    gate.open();
    writer.flush();
    http.poll();
    writer.poll();
  }
};

TEST_F(WrittenDownload, IsWrittenOffThePollAndAnsweredOnceOnDisk) {
  const std::string path = dir.file("icon.png");
  download(path);
  EXPECT_FALSE(got) << "answered before the file was written";
  EXPECT_FALSE(eng::files::exists(path)) << "written inside the frame's poll";
  EXPECT_EQ(http.pending(), 1u);
  // The disk has no such file yet, but the writer already answers for the bytes queued with it, so
  // readers should ask the writer.
  EXPECT_TRUE(writer.exists(path));
  EXPECT_EQ(writer.read(path), "icon bytes");
  write();
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->is_error()) << got->error;
  EXPECT_TRUE(got->body.empty());
  EXPECT_EQ(eng::files::read_file(path), "icon bytes");
  EXPECT_EQ(http.pending(), 0u);
  EXPECT_EQ(http.records().back().status, 200);
}

// The folder is missing, so the write fails. The status keeps the server's 200 and only the error
// tells of the failure, so a caller has to check `is_error()` and not the status alone.
TEST_F(WrittenDownload, AFailedWriteIsAFailedDownload) {
  const std::string path = dir.file("no-such-folder/icon.png");
  download(path);
  write();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->status, 200);
  EXPECT_TRUE(got->is_error());
  EXPECT_EQ(got->error, "cannot write " + path);
}

// Cancelling after the hand-over drops the request from the pending count at once and silences its
// callback, but does not call back the queued write.
TEST_F(WrittenDownload, CancelledWhileWrittenIsNeverAnswered) {
  const std::string path = dir.file("icon.png");
  http.cancel(download(path));
  EXPECT_EQ(http.pending(), 0u);
  write();
  EXPECT_FALSE(got);
  EXPECT_EQ(eng::files::read_file(path), "icon bytes") << "the bytes it was given are written all the same";
}

}  // namespace
