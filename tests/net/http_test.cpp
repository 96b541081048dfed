// HTTP client against a loopback server that this test starts on 127.0.0.1.
#include "engine/net/http.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

#include "engine/core/errors.h"
#include "tests/support/param_name.h"

#include <httplib.h>
#include <map>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using eng::Clock;
using eng::Http;
using eng::HttpRequest;
using eng::HttpResponse;

// Runs the HTTP client against a real server on a thread of its own, whose routes each bring about
// one situation: a plain answer, a stall, an oversized body or a redirect. The simple cases go
// through fetch(), which sends one request in Replay mode and moves a clock on by one frame to
// collect the answer. The tests of order, cancelling and owners drive Clock and Http themselves,
// because there the frame on which something happens is the point. Downloads add a folder per
// test, and the origin and encoding tests need no server at all.
constexpr int kShortTimeoutMs = 300;
// Size of the body on both big routes. The cases set their limits around it: 2000 passes, 1999 and
// 1000 do not.
constexpr size_t kBigBytes = 2000;

// Handlers run on the server's threads while the test thread may already be shutting down, so the
// stalling routes wait through hold(), which the destructor can cut short.
class LoopbackServer {
 public:
  // Registers the routes before listening starts, and returns once the server is running, so a
  // test can send its first request straight away.
  LoopbackServer() {
    server_.Get("/ok",
                [](const httplib::Request&, httplib::Response& res) { res.set_content("hello tavimo", "text/plain"); });
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("nope", "text/plain");
    });
    server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      // Ten times kShortTimeoutMs, so the client gives up long before an answer exists.
      hold(std::chrono::seconds(3));
      res.set_content("late", "text/plain");
    });
    // Headers at once, then a byte now and then: the body never finishes in time.
    server_.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
      // The provider runs after the handler has returned, so it captures the server object and
      // none of the handler's locals.
      res.set_chunked_content_provider("text/plain", [this](size_t, httplib::DataSink& sink) {
        // At most 60 bytes, 50 ms apart, which is about 3 seconds. The loop ends sooner when the
        // client hangs up or hold() reports the shutdown.
        for (int i = 0; i < 60 && sink.is_writable(); ++i) {
          if (!sink.write("x", 1) || hold(std::chrono::milliseconds(50))) break;
        }
        // Ends the chunked body; without it the provider would be called again for more.
        sink.done();
        return true;
      });
    });
    server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(kBigBytes, 'a'), "text/plain");
    });
    // No length announced: only counting the bytes as they come can refuse it.
    server_.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
        const std::string chunk(200, 'b');
        // The sending happens in the loop's condition: ten chunks of 200 bytes make 2000, and a
        // failed write, as when the client has hung up, stops it early.
        for (size_t sent = 0; sent < kBigBytes && sink.write(chunk.data(), chunk.size()); sent += chunk.size()) {
        }
        sink.done();
        return true;
      });
    });
    server_.Get("/to-ftp", [this](const httplib::Request&, httplib::Response& res) {
      // Host and port are this server's own, so the scheme alone is what the client can object to.
      res.set_redirect("ftp://127.0.0.1:" + std::to_string(port_) + "/ok");
    });
    server_.Get("/to-file",
                [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });
    server_.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      // The number in the path is how many redirects are still to come: /hop/3 leads to 2, 1 and
      // 0, which is three redirects before "landed".
      const int n = std::stoi(req.matches[1]);
      if (n == 0) {
        res.set_content("landed", "text/plain");
      } else {
        res.set_redirect("/hop/" + std::to_string(n - 1));
      }
    });
    // Redirects that stay on this server, or try to leave it (another host name for the same
    // socket, another port, another scheme).
    server_.Get("/to-same-server",
                [this](const httplib::Request&, httplib::Response& res) { res.set_redirect(url("/ok")); });
    server_.Get("/to-other-host", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("http://localhost:" + std::to_string(port_) + "/ok");
    });
    server_.Get("/to-other-port", [this](const httplib::Request&, httplib::Response& res) {
      // Nothing needs to listen on that port, since the client is expected to refuse the address
      // before connecting.
      res.set_redirect("http://127.0.0.1:" + std::to_string(port_ + 1) + "/ok");
    });
    server_.Get("/to-https", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("https://127.0.0.1:" + std::to_string(port_) + "/ok");
    });
    server_.Get("/to-user-part", [this](const httplib::Request&, httplib::Response& res) {
      // Everything before the "@" is a user part, so the real host is example.invalid. A check
      // that merely compared the start of the address would take it for this server.
      res.set_redirect("http://127.0.0.1:" + std::to_string(port_) + "@example.invalid/ok");
    });
    server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      // Method, body and header go into one string, so a single comparison covers all three.
      res.set_content(req.method + " " + req.body + " " + req.get_header_value("X-Test"), "text/plain");
    });

    // Binding comes before the thread starts, so the port is known to whoever asks for a URL. A
    // failed bind leaves no positive port, and the wait below is then skipped instead of spinning
    // forever.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // listen_after_bind() blocks until stop(), hence the thread.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() only works on a running server.
    while (port_ > 0 && !server_.is_running()) std::this_thread::yield();
  }

  // The order matters: stalled handlers are released first, then the server is stopped, then its
  // thread is joined. Without the release, the shutdown could wait up to 3 seconds for a handler
  // still in hold().
  ~LoopbackServer() {
    {
      std::lock_guard lock(mutex_);
      // Set under the lock, so a handler that has just checked the flag and is about to sleep
      // cannot miss the wake-up.
      released_ = true;
    }
    wake_.notify_all();
    server_.stop();
    thread_.join();
  }

  int port() const { return port_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  // Waits up to `most`, or until the server shuts down; true when it is shutting down.
  template <typename Duration>
  bool hold(Duration most) {
    std::unique_lock lock(mutex_);
    // Returns the flag's value, so a timeout gives false. A handler that arrives after the release
    // does not wait at all.
    return wake_.wait_for(lock, most, [this] { return released_; });
  }

  httplib::Server server_;
  // Written before the server's thread starts and not changed after, so the handlers read it
  // without the lock.
  int port_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  // Guarded by mutex_; it goes to true once and never back.
  bool released_ = false;
};

class HttpTest : public ::testing::Test {
 protected:
  // GoogleTest calls this once per test suite, so each suite derived from this fixture starts a
  // server of its own and the tests within it share that one.
  static void SetUpTestSuite() { server_ = new LoopbackServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  static std::string url(const std::string& path) { return server_->url(path); }

  // One request in Replay mode: nothing on its own frame, exactly one answer on the next.
  static HttpResponse fetch(HttpRequest req) {
    Clock clock;
    Http http(clock, Http::Mode::Replay);
    int calls = 0;
    HttpResponse got;
    http.request(std::move(req), [&](const HttpResponse& r) {
      ++calls;
      got = r;
    });
    // Polling twice on the request's own frame shows that neither the first nor a repeated poll
    // lets the answer out early.
    http.poll();
    http.poll();
    EXPECT_EQ(calls, 0) << "answered on the frame of its request";
    clock.advance_frame();
    // One poll has to be enough even for a route that runs into its timeout, so in Replay mode
    // poll() must wait for the transfer to end.
    http.poll();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(http.pending(), 0u);
    // The record has to agree with what the callback was given, for failures as well as for
    // successes.
    EXPECT_EQ(http.records().at(0).status, got.status);
    return got;
  }

  static LoopbackServer* server_;
};

LoopbackServer* HttpTest::server_ = nullptr;

// Reports a failed bind by itself, so it is not mistaken for a fault in the client.
TEST_F(HttpTest, ServerIsUp) { ASSERT_GT(server_->port(), 0); }

// --- Outcomes of one GET -------------------------------------------------------------

struct OutcomeCase {
  const char* name;
  const char* path;
  int timeout_ms;
  size_t max_body_bytes;
  // 0 stands for a request that ended without an accepted answer, and error then says why. A 404
  // is an answer, so it keeps its status and body and has no error text.
  int status;
  std::string body;
  const char* error;
};

// Taking the parameter through WithParamInterface leaves HttpTest as the base, and with it the
// shared server and fetch().
class HttpOutcome : public HttpTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(HttpOutcome, AnswersAsExpected) {
  const OutcomeCase& c = GetParam();
  HttpRequest req;
  req.url = url(c.path);
  req.timeout_ms = c.timeout_ms;
  req.max_body_bytes = c.max_body_bytes;
  const HttpResponse r = fetch(req);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.body, c.body);
  EXPECT_EQ(r.error, c.error);
  // A 404 counts as an error although its error text is empty, so callers cannot go by the text
  // alone.
  EXPECT_EQ(r.is_error(), c.status != 200);
}

// 4194304 bytes, far above the bodies of the routes it is used with, so the size limit plays no
// part in those cases.
constexpr size_t kDefaultMax = 4 << 20;

// The cases sit on both sides of each limit: a body of exactly 2000 bytes passes a limit of 2000
// and fails 1999, and three redirects pass where four fail. The trickling route sends a byte every
// 50 ms, so a timeout that restarted with each byte would not end it at 300 ms; the limit has to
// cover the whole transfer.
INSTANTIATE_TEST_SUITE_P(
    Loopback, HttpOutcome,
    ::testing::Values(
        OutcomeCase{"Good", "/ok", 5000, kDefaultMax, 200, "hello tavimo", ""},
        OutcomeCase{"NotFound", "/missing", 5000, kDefaultMax, 404, "nope", ""},
        OutcomeCase{"SleepingServerTimesOut", "/slow", kShortTimeoutMs, kDefaultMax, 0, "", "timed out"},
        OutcomeCase{"TricklingServerCutOff", "/trickle", kShortTimeoutMs, kDefaultMax, 0, "", "timed out"},
        OutcomeCase{"BodyAtLimit", "/big", 5000, kBigBytes, 200, std::string(kBigBytes, 'a'), ""},
        OutcomeCase{"AnnouncedBodyTooLarge", "/big", 5000, kBigBytes - 1, 0, "", "body too large"},
        OutcomeCase{"StreamedBodyTooLarge", "/big-chunked", 5000, 1000, 0, "", "body too large"},
        OutcomeCase{"RedirectToFtpRefused", "/to-ftp", 5000, kDefaultMax, 0, "", "unsupported scheme"},
        OutcomeCase{"RedirectToFileRefused", "/to-file", 5000, kDefaultMax, 0, "", "unsupported scheme"},
        OutcomeCase{"ThreeRedirectsFollowed", "/hop/3", 5000, kDefaultMax, 200, "landed", ""},
        OutcomeCase{"FourRedirectsRefused", "/hop/4", 5000, kDefaultMax, 0, "", "too many redirects"},
        OutcomeCase{"RedirectOnTheSameServerFollowed", "/to-same-server", 5000, kDefaultMax, 200, "hello tavimo", ""},
        OutcomeCase{"RedirectToAnotherHostRefused", "/to-other-host", 5000, kDefaultMax, 0, "",
                    "redirect leaves the server"},
        OutcomeCase{"RedirectToAnotherPortRefused", "/to-other-port", 5000, kDefaultMax, 0, "",
                    "redirect leaves the server"},
        OutcomeCase{"RedirectToAnotherSchemeRefused", "/to-https", 5000, kDefaultMax, 0, "",
                    "redirect leaves the server"},
        OutcomeCase{"RedirectThroughAUserPartRefused", "/to-user-part", 5000, kDefaultMax, 0, "",
                    "redirect leaves the server"}),
    [](const auto& p) { return std::string(p.param.name); });

// --- Refused without a transfer --------------------------------------------------------

class HttpBadScheme : public HttpTest, public ::testing::WithParamInterface<const char*> {};

// Even an address refused outright goes through fetch(), so the refusal too must arrive by
// callback on the next frame and not inside request(). "httpx" is there to catch a check that
// looks at the first four letters alone.
TEST_P(HttpBadScheme, FailsWithoutTransfer) {
  HttpRequest req;
  req.url = GetParam();
  const HttpResponse r = fetch(req);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.error, "unsupported scheme");
  EXPECT_TRUE(r.is_error());
}

INSTANTIATE_TEST_SUITE_P(Urls, HttpBadScheme,
                         ::testing::Values("ftp://127.0.0.1/x", "file:///etc/hostname", "gopher://127.0.0.1/",
                                           "127.0.0.1/ok", "", "httpx://127.0.0.1/"),
                         [](const auto& p) { return tavimo::testing::param_name(p.param); });

TEST_F(HttpTest, SchemeIsCaseInsensitive) {
  HttpRequest req;
  req.url = "HTTP" + url("/ok").substr(4);
  const HttpResponse r = fetch(req);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "hello tavimo");
}

TEST_F(HttpTest, ARestrictedClientFetchesOnlyUnderItsPrefixes) {
  Clock clock;
  Http http(clock, Http::Mode::Replay);
  const std::string base = url("");  // "http://127.0.0.1:PORT"
  // The prefix ends right after the port, with no slash. Compared as plain text, a port of 4000
  // would also let 40009 through, which is what the third address tries.
  http.restrict_to({base});
  std::map<std::string, HttpResponse> got;
  for (const std::string& u : {url("/ok"), std::string("http://games.example.com/ads/get_settings.php"),
                               base + "9/ok"}) {  // a longer port is another server
    // The address is captured by value because the callback runs in poll(), when the loop's
    // variable is gone.
    http.request({.url = u}, [&got, u](const HttpResponse& r) { got[u] = r; });
  }
  clock.advance_frame();
  http.poll();
  // Refused requests are answered too; a caller that waits for its callback is not left hanging.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[url("/ok")].status, 200);
  EXPECT_EQ(got["http://games.example.com/ads/get_settings.php"].error, "offline");
  EXPECT_EQ(got[base + "9/ok"].error, "offline");
}

TEST_F(HttpTest, TheRecordNamesWhereARedirectLed) {
  Clock clock;
  Http http(clock, Http::Mode::Replay);
  // No callback is given: the request still runs and still leaves its record.
  http.request({.url = url("/hop/2")}, nullptr);
  http.request({.url = url("/ok")}, nullptr);
  clock.advance_frame();
  http.poll();
  ASSERT_EQ(http.records().size(), 2u);
  EXPECT_EQ(http.records()[0].url, url("/hop/2"));
  // The last address reached is kept, not the step through /hop/1.
  EXPECT_EQ(http.records()[0].final_url, url("/hop/0"));
  EXPECT_EQ(http.records()[0].status, 200);
  EXPECT_EQ(http.records()[1].final_url, "") << "not redirected";
}

// The expected origin is in normal form, with a lower-case scheme and host and the port always
// written out. It is empty when the address has no usable one.
struct OriginCase {
  const char* url;
  const char* origin;
};

class Origin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(Origin, IsSchemeHostAndPort) { EXPECT_EQ(Http::origin(GetParam().url), GetParam().origin) << GetParam().url; }

// A missing or empty port becomes 80 or 443 by the scheme, ":080" is read as the number 80, and a
// user part before "@" is dropped. 99999 is above the highest port, 65535, so that address has no
// origin.
INSTANTIATE_TEST_SUITE_P(
    Addresses, Origin,
    ::testing::Values(OriginCase{"http://games.example.com/ads", "http://games.example.com:80"},
                      OriginCase{"HTTP://Games.Example.COM:80/x?y", "http://games.example.com:80"},
                      OriginCase{"https://games.example.com/x", "https://games.example.com:443"},
                      OriginCase{"http://games.example.com:443/x", "http://games.example.com:443"},
                      OriginCase{"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
                      OriginCase{"http://games.example.com:80@evil.example/x", "http://evil.example:80"},
                      OriginCase{"http://games.example.com:080/x", "http://games.example.com:80"},
                      OriginCase{"http://games.example.com:/x", "http://games.example.com:80"},
                      OriginCase{"http://[::1]:8080/x", "http://[::1]:8080"},
                      OriginCase{"http://games.example.com:99999/x", ""}, OriginCase{"http://bad host/x", ""},
                      OriginCase{"http://@/x", ""}, OriginCase{"ftp://games.example.com/x", ""},
                      OriginCase{"/relative/path", ""}, OriginCase{"", ""}),
    [](const auto& p) { return tavimo::testing::param_name(p.param.url); });

// An https server's redirect to the same host over http is a downgrade: it leaves the origin.
TEST(RedirectRule, ADowngradeIsAnotherOrigin) {
  EXPECT_NE(Http::origin("https://games.example.com/ads"), Http::origin("http://games.example.com/ads"));
  // With port 443 on both sides the scheme is the sole difference, and it has to be enough.
  EXPECT_NE(Http::origin("https://games.example.com/ads"), Http::origin("http://games.example.com:443/ads"));
}

// A replay must not depend on the machine's proxy: with http_proxy naming a proxy that answers
// everything itself, the request still reaches its own server.
TEST_F(HttpTest, ReplaysIgnoreProxyVariables) {
  httplib::Server proxy;
  // Counted on the proxy's thread and read on the test's, hence atomic.
  std::atomic<int> proxied{0};
  proxy.Get(".*", [&proxied](const httplib::Request&, httplib::Response& res) {
    ++proxied;
    res.set_content("from the proxy", "text/plain");
  });
  const int port = proxy.bind_to_any_port("127.0.0.1");
  std::thread thread([&proxy] { proxy.listen_after_bind(); });
  while (!proxy.is_running()) std::this_thread::yield();
  const std::string address = "http://127.0.0.1:" + std::to_string(port);
  for (const char* var : {"no_proxy", "NO_PROXY"}) ::unsetenv(var);
  // Set before fetch() creates its client, so the variables are in place however early the client
  // might read them.
  for (const char* var : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) ::setenv(var, address.c_str(), 1);

  HttpRequest req;
  req.url = url("/ok");
  const HttpResponse r = fetch(req);

  // Cleared before the checks, so the tests that follow do not run with a proxy that has gone
  // away.
  for (const char* var : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(var);
  proxy.stop();
  thread.join();
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "hello tavimo");
  // The right body alone would not show that the proxy was left out entirely; the count does.
  EXPECT_EQ(proxied.load(), 0);
}

// A callback that throws is reported like a throwing timer, and the other answers still arrive.
TEST_F(HttpTest, AThrowingCallbackGoesToTheErrorHandler) {
  // The error handler is shared by the whole process, so what earlier tests left behind is cleared
  // first.
  eng::Errors::instance().reset();
  std::vector<eng::RuntimeError> seen;
  eng::Errors::instance().set_handler([&seen](const eng::RuntimeError& e) {
    seen.push_back(e);
    // True reports the error as dealt with, which is why failed() is expected to be false at the
    // end.
    return true;
  });
  Clock clock;
  Http http(clock, Http::Mode::Replay);
  int later = 0;
  http.request({.url = url("/ok")}, [](const HttpResponse&) { throw std::runtime_error("bad answer handler"); });
  http.request({.url = url("/ok")}, [&later](const HttpResponse&) { ++later; });
  clock.advance_frame();
  EXPECT_NO_THROW(http.poll());
  // The handler refers to the local vector, so it must be gone before the test returns. It is
  // removed ahead of the ASSERT, which can return early.
  eng::Errors::instance().clear_handler();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, "bad answer handler");
  EXPECT_EQ(seen[0].stack, "http");
  // The second answer was due in the same poll, so the exception must not break off the delivery.
  EXPECT_EQ(later, 1);
  EXPECT_FALSE(eng::Errors::instance().failed());
}

TEST_F(HttpTest, PostSendsBodyAndHeaders) {
  HttpRequest req;
  req.method = "POST";
  req.url = url("/echo");
  req.body = "a=1&b=2";
  req.headers = {{"X-Test", "yes"}};
  const HttpResponse r = fetch(req);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "POST a=1&b=2 yes");
}

// --- Downloads ---------------------------------------------------------------------------

class DownloadTest : public HttpTest {
 protected:
  // Names of parameterised tests contain slashes, which would make nested folders, so they become
  // underscores. The folder is cleared first in case an earlier run broke off before TearDown().
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& ch : name) {
      if (ch == '/') ch = '_';
    }
    dir_ = fs::path(TAVIMO_BINARY_DIR) / "test_net_downloads" / name;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The order of a directory listing is not specified, so comparing the result with a fixed list
  // works for one name at most.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    return out;
  }

  fs::path dir_;
};

struct DownloadCase {
  const char* name;
  const char* path;
  int timeout_ms;
  size_t max_body_bytes;
  int status;
  const char* file_after;  // content of icon.png afterwards
};

class DownloadOutcome : public DownloadTest, public ::testing::WithParamInterface<DownloadCase> {};

TEST_P(DownloadOutcome, ReplacesFileOnlyOnSuccess) {
  const DownloadCase& c = GetParam();
  const fs::path target = dir_ / "icon.png";
  // The file starts with content of its own, so a download that truncates the target before it has
  // succeeded is noticed.
  std::ofstream(target, std::ios::binary) << "old";

  HttpRequest req;
  req.url = url(c.path);
  req.timeout_ms = c.timeout_ms;
  req.max_body_bytes = c.max_body_bytes;
  req.download_path = target.string();
  const HttpResponse r = fetch(req);

  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(read(target), c.file_after);
  EXPECT_EQ(names(), std::vector<std::string>{"icon.png"}) << "a temporary file was left behind";
  if (c.status == 200) {
    EXPECT_FALSE(r.is_error());
    EXPECT_TRUE(r.body.empty()) << "a download's body belongs in its file";
  }
}

// The 404 route does send a body, "nope", and it must not end up in the file. The other failures
// break off at different points: before any byte, in the middle of the body, and at a redirect.
INSTANTIATE_TEST_SUITE_P(Loopback, DownloadOutcome,
                         ::testing::Values(DownloadCase{"Good", "/ok", 5000, kDefaultMax, 200, "hello tavimo"},
                                           DownloadCase{"NotFound", "/missing", 5000, kDefaultMax, 404, "old"},
                                           DownloadCase{"TimedOut", "/slow", kShortTimeoutMs, kDefaultMax, 0, "old"},
                                           DownloadCase{"TooLarge", "/big-chunked", 5000, 1000, 0, "old"},
                                           DownloadCase{"RedirectRefused", "/to-file", 5000, kDefaultMax, 0, "old"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(DownloadTest, NewFileCreated) {
  HttpRequest req;
  req.url = url("/ok");
  req.download_path = (dir_ / "fresh.png").string();
  EXPECT_EQ(fetch(req).status, 200);
  EXPECT_EQ(read(dir_ / "fresh.png"), "hello tavimo");
}

// A body the caller's check refuses is not stored, and an older copy stays.
TEST_F(DownloadTest, ARefusedBodyIsNotStored) {
  const fs::path target = dir_ / "icon.png";
  std::ofstream(target, std::ios::binary) << "old";
  std::string checked;
  HttpRequest req;
  req.url = url("/ok");
  req.download_path = target.string();
  // The check is given the body itself, not a path, and its false must keep the file untouched.
  req.accept_download = [&checked](const std::string& body) {
    checked = body;
    return false;
  };
  const HttpResponse r = fetch(req);
  EXPECT_EQ(checked, "hello tavimo");
  // The status stays the server's own 200 although the download failed, so a caller has to ask
  // is_error() and not compare the status.
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(r.is_error());
  EXPECT_EQ(r.error, "download refused");
  EXPECT_EQ(read(target), "old");
  EXPECT_EQ(names(), std::vector<std::string>{"icon.png"});
}

TEST_F(DownloadTest, UnwritableFolderIsAnError) {
  HttpRequest req;
  req.url = url("/ok");
  // The missing folder is not created for the download; the last check sees that the parent is
  // still empty.
  req.download_path = (dir_ / "no-such-folder" / "icon.png").string();
  const HttpResponse r = fetch(req);
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(r.is_error());
  EXPECT_NE(r.error.find("cannot write"), std::string::npos) << r.error;
  EXPECT_TRUE(names().empty());
}

// --- Frames, order and records ----------------------------------------------------------

TEST_F(HttpTest, ReplayAnswersOnTheFrameAfterItsRequest) {
  Clock clock;
  Http http(clock, Http::Mode::Replay);
  std::vector<std::pair<std::string, int64_t>> answers;  // which, on what frame

  // The clock is moved on before the first request, so a record that used frame 0 by mistake would
  // show.
  clock.advance_frame();
  clock.advance_frame();  // frame 2
  HttpRequest first;
  first.url = url("/ok");
  http.request(first, [&](const HttpResponse& r) {
    answers.emplace_back("first:" + std::to_string(r.status), clock.frame());
    // Made inside frame 3's poll: belongs to frame 3, answered on frame 4.
    HttpRequest second;
    second.url = url("/missing");
    http.request(second, [&](const HttpResponse& r2) {
      answers.emplace_back("second:" + std::to_string(r2.status), clock.frame());
    });
  });
  http.poll();
  EXPECT_TRUE(answers.empty());

  clock.advance_frame();  // frame 3
  http.poll();
  // Give the second transfer every chance to finish within frame 3: still no answer.
  for (int i = 0; i < 20; ++i) {
    // About 100 ms in all, far more than a loopback request needs, so an answer held back here is
    // held back by the frame and not by the network.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    http.poll();
  }
  ASSERT_EQ(answers.size(), 1u);
  // A request counts as pending until its callback has run, whether or not its transfer is over.
  EXPECT_EQ(http.pending(), 1u);

  clock.advance_frame();  // frame 4
  http.poll();
  const std::vector<std::pair<std::string, int64_t>> expected{{"first:200", 3}, {"second:404", 4}};
  EXPECT_EQ(answers, expected);
  EXPECT_EQ(http.pending(), 0u);

  ASSERT_EQ(http.records().size(), 2u);
  // A record carries the start of the frame its request was made on, here frames 2 and 3,
  // converted from microseconds to milliseconds. No wall time enters, so a replay gives the same
  // numbers.
  EXPECT_EQ(http.records()[0].t_ms, Clock::frame_start_us(2) / 1000.0);
  EXPECT_EQ(http.records()[0].method, "GET");
  EXPECT_EQ(http.records()[0].url, url("/ok"));
  EXPECT_EQ(http.records()[0].status, 200);
  EXPECT_EQ(http.records()[1].t_ms, Clock::frame_start_us(3) / 1000.0);
  EXPECT_EQ(http.records()[1].url, url("/missing"));
  EXPECT_EQ(http.records()[1].status, 404);
}

TEST_F(HttpTest, ReplayDeliversSameFrameAnswersInRequestOrder) {
  Clock clock;
  Http http(clock, Http::Mode::Replay);
  std::vector<int> order;
  // The slow one first: it finishes last but is still answered first.
  HttpRequest slow;
  slow.url = url("/slow");
  slow.timeout_ms = kShortTimeoutMs;
  http.request(slow, [&](const HttpResponse& r) { order.push_back(r.status); });
  HttpRequest fast;
  fast.url = url("/ok");
  http.request(fast, [&](const HttpResponse& r) { order.push_back(r.status); });
  clock.advance_frame();
  http.poll();
  // 0 is the slow request's timeout. It comes first although the other transfer was done long
  // before it.
  EXPECT_EQ(order, (std::vector<int>{0, 200}));
}

TEST_F(HttpTest, AsyncAnswersWhenDone) {
  Clock clock;
  Http http(clock, Http::Mode::Async);
  int calls = 0;
  HttpResponse got;
  HttpRequest req;
  req.url = url("/ok");
  http.request(req, [&](const HttpResponse& r) {
    ++calls;
    got = r;
  });
  EXPECT_EQ(calls, 0) << "never answered inside request()";
  // The clock never moves: Async does not wait for a new frame.
  for (int i = 0; i < 20000 && http.pending() > 0; ++i) {
    http.poll();
    // Up to 20000 rounds of at least 1 ms each, so a lost answer fails the checks below after some
    // 20 seconds instead of hanging the test.
    if (http.pending() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, "hello tavimo");
  EXPECT_EQ(http.records().at(0).status, 200);
}

// --- Cancelling ---------------------------------------------------------------------------

TEST_F(HttpTest, CancelledRequestNeverCalls) {
  Clock clock;
  Http http(clock, Http::Mode::Replay);
  bool called = false;
  HttpRequest req;
  req.url = url("/ok");
  const eng::RequestId id = http.request(req, [&](const HttpResponse&) { called = true; });
  HttpRequest refused;
  refused.url = "ftp://127.0.0.1/x";
  // An address that will be refused still gets an id, and its answer can be cancelled like any
  // other.
  const eng::RequestId refused_id = http.request(refused, [&](const HttpResponse&) { called = true; });
  http.poll();
  http.cancel(id);
  http.cancel(refused_id);
  http.cancel(eng::RequestId{9999});  // unknown: ignored
  EXPECT_EQ(http.pending(), 0u);
  clock.advance_frame();
  http.poll();
  EXPECT_FALSE(called);
  // The record of a cancelled request stays in the list; -1 means no answer was delivered, as
  // opposed to 0 for a failure.
  EXPECT_EQ(http.records().at(0).status, -1);
}

TEST_F(HttpTest, CallbackMayCancelALaterAnswer) {
  Clock clock;
  Http http(clock, Http::Mode::Replay);
  std::vector<std::string> calls;
  // Declared before the first request because that callback refers to it. It is filled in before
  // any poll, so the callback finds a valid id.
  eng::RequestId second;
  HttpRequest req;
  req.url = url("/ok");
  http.request(req, [&](const HttpResponse&) {
    calls.push_back("first");
    http.cancel(second);
  });
  second = http.request(req, [&](const HttpResponse&) { calls.push_back("second"); });
  clock.advance_frame();
  http.poll();
  // One more frame, so an answer that was merely put off and not dropped would still show up.
  clock.advance_frame();
  http.poll();
  EXPECT_EQ(calls, std::vector<std::string>{"first"});
  EXPECT_EQ(http.pending(), 0u);
}

TEST_F(HttpTest, ReleasedOwnerGetsNoAnswer) {
  Clock clock;
  Http http(clock, Http::Mode::Replay);
  std::vector<std::string> calls;
  HttpRequest req;
  req.url = url("/ok");
  {
    // Its destructor cancels what was requested under its id; the request made without an owner
    // must survive that.
    eng::Owner owner;
    http.request(
        req, [&](const HttpResponse&) { calls.push_back("owned"); }, owner.id());
    http.request(req, [&](const HttpResponse&) { calls.push_back("free"); });
    EXPECT_EQ(http.pending(), 2u);
  }  // the owner goes away with its request in flight
  EXPECT_EQ(http.pending(), 1u);
  clock.advance_frame();
  http.poll();
  EXPECT_EQ(calls, std::vector<std::string>{"free"});
}

TEST_F(HttpTest, OwnerReleasedInsideACallback) {
  Clock clock;
  Http http(clock, Http::Mode::Replay);
  std::vector<std::string> calls;
  eng::Owner owner;
  HttpRequest req;
  req.url = url("/ok");
  http.request(req, [&](const HttpResponse&) {
    calls.push_back("first");
    // Both answers are due in the same poll, so the delivery has to look again before each
    // callback whether its request still stands.
    owner.cancel_all();
  });
  http.request(
      req, [&](const HttpResponse&) { calls.push_back("owned"); }, owner.id());
  clock.advance_frame();
  http.poll();
  EXPECT_EQ(calls, std::vector<std::string>{"first"});
  EXPECT_EQ(http.pending(), 0u);
}

TEST_F(HttpTest, DestroyedClientDropsRequestsInFlight) {
  Clock clock;
  // Declared outside the client's scope, so a callback run during the client's destruction would
  // be caught by the check after it.
  bool called = false;
  {
    Http http(clock, Http::Mode::Async);
    HttpRequest req;
    req.url = url("/slow");
    // Bounds the transfer in case the destructor waits for it, as the route itself stalls for 3
    // seconds.
    req.timeout_ms = kShortTimeoutMs;
    http.request(req, [&](const HttpResponse&) { called = true; });
    http.poll();
  }
  EXPECT_FALSE(called);
}

// --- Query strings ------------------------------------------------------------------------

struct EncodeCase {
  const char* in;
  const char* out;
};

class UrlEncode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(UrlEncode, Encodes) { EXPECT_EQ(Http::url_encode(GetParam().in), GetParam().out); }

// Letters, digits and "-_.~" pass unchanged, and a space becomes %20, not "+". The last input is
// one character of two bytes in UTF-8, and each byte is encoded on its own.
INSTANTIATE_TEST_SUITE_P(Strings, UrlEncode,
                         ::testing::Values(EncodeCase{"", ""}, EncodeCase{"AZaz09", "AZaz09"},
                                           EncodeCase{"-_.~", "-_.~"}, EncodeCase{"a b&c=d", "a%20b%26c%3Dd"},
                                           EncodeCase{"/?#+%", "%2F%3F%23%2B%25"}, EncodeCase{"\xC3\xA4", "%C3%A4"}),
                         [](const auto& p) { return tavimo::testing::param_name_exact(p.param.in); });

}  // namespace
