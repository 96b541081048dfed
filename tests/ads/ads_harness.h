#pragma once
// One simulated run for the ad and promotion tests: an engine on its own documents folder, an
// App whose settings the test sets (not started), and helpers to step time and read files.
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/app.h"
#include "engine/context/engine.h"
#include "engine/core/errors.h"
#include "engine/platform/system.h"
#include "tests/support/run.h"

namespace ads_test {

namespace fs = std::filesystem;
using nlohmann::json;

// 2026-01-01: runs start at a fixed wall clock.
inline constexpr int64_t kEpoch = tavimo::testing::kRunEpoch;
// Nothing listens here: a request is refused at once.
inline constexpr const char* kNoServer = "http://127.0.0.1:1";

// The test program's folders, removed when it ends.
struct Folders {
  std::vector<fs::path> made;
  ~Folders() {
    std::error_code ec;
    for (const auto& dir : made) fs::remove_all(dir, ec);
  }
};

inline fs::path fresh_dir(const std::string& tag) {
  static Folders folders;
  static std::atomic<int> n{0};
  const fs::path dir =
      fs::temp_directory_path() / ("tavimo-ads-" + std::to_string(::getpid()) + "-" + tag + "-" + std::to_string(n++));
  fs::remove_all(dir);
  fs::create_directories(dir / "documents");
  fs::create_directories(dir / "tmp");
  folders.made.push_back(dir);
  return dir;
}

inline std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_text(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// Every file under a folder with its content, for before/after comparisons.
inline std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  if (!fs::exists(dir)) return out;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) out[fs::relative(entry.path(), dir).string()] = read_text(entry.path());
  return out;
}

struct RunOptions {
  int64_t wallclock = kEpoch;
  int window_width = 320, window_height = 480;
  bool simulated = true;  // false: a live session's engine (its writer thread included)
};

class GameRun : public tavimo::testing::Run {
 public:
  explicit GameRun(const fs::path& root, RunOptions o = {}) : Run(run_setup(root, o)), root_(root) {}

  tavimo::Settings& settings() { return app->settings; }
  eng::Engine& e() { return *engine; }
  fs::path documents() const { return root_ / "documents"; }
  fs::path doc(const std::string& name) const { return documents() / name; }
  int64_t wall() const { return engine->clock.wall_seconds(); }

  void frame() {
    engine->clock.advance_frame();
    engine->run_frame(1.0 / 60.0);
    ASSERT_FALSE(eng::Errors::instance().failed()) << eng::Errors::instance().failure();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  void wait_ms(double ms) {
    const int64_t target = engine->clock.now_us() + static_cast<int64_t>(ms * 1000);
    while (engine->clock.now_us() < target) frame();
  }
  // Frames until every request made so far has its answer (each takes one frame here).
  void settle(int most_frames = 10) {
    for (int i = 0; i < most_frames && engine->http->pending() > 0; ++i) frame();
  }
  void jump_wall(int64_t seconds) { engine->clock.jump_wall_seconds(seconds); }

  // Requests whose address contains `part`.
  std::vector<eng::HttpRecord> requests(const std::string& part) const {
    std::vector<eng::HttpRecord> out;
    for (const auto& r : engine->http->records())
      if (r.url.find(part) != std::string::npos) out.push_back(r);
    return out;
  }
  // Usage events passed to log, in order.
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const auto& entry : engine->recorder.log) out.push_back(entry["event"].value("event_id", ""));
    return out;
  }
  bool logged(const std::string& id) const {
    for (const auto& e : events())
      if (e == id) return true;
    return false;
  }
  // Plug-in calls recorded by the recording plug-in: "call(arg, arg, ...)".
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    for (const auto& c : engine->recorder.ads) {
      std::string line = c["call"].get<std::string>() + "(";
      bool first = true;
      for (const auto& a : c["args"]) {
        line += (first ? "" : ", ") + (a.is_string() ? a.get<std::string>() : a.dump());
        first = false;
      }
      out.push_back(line + ")");
    }
    return out;
  }
  size_t call_count() const { return engine->recorder.ads.size(); }
  // The calls made since the given count.
  std::vector<std::string> calls_since(size_t from) const {
    auto all = calls();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
  }

 private:
  // The folders under the test's root, which outlives the run; no server but the test's own.
  static tavimo::testing::RunSetup run_setup(const fs::path& root, const RunOptions& o) {
    tavimo::testing::RunSetup s;
    s.simulated = o.simulated;
    s.wallclock = o.wallclock;
    s.window_width = o.window_width;
    s.window_height = o.window_height;
    s.root = root.string();
    s.configure = [](tavimo::App& a) {
      auto& st = a.settings;
      st.server_url = kNoServer;
      st.connection_probe_url = std::string(kNoServer) + "/ping.txt";
      st.privacy_site = kNoServer;
      st.debug = false;
      st.derive();
    };
    s.start = false;
    s.measure_text = false;
    return s;
  }
  fs::path root_;
};

// A cpp-httplib server of the test on 127.0.0.1 with handlers the test sets.
class TestServer {
 public:
  TestServer() = default;
  ~TestServer() { stop(); }
  httplib::Server& server() { return server_; }
  void start() {
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  void stop() {
    if (server_.is_running()) server_.stop();
    if (thread_.joinable()) thread_.join();
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string url() const { return "http://" + host(); }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

inline std::string data_file(const std::string& name) { return read_text(fs::path(TAVIMO_TEST_DATA_DIR) / name); }
inline std::string fixtures_dir() { return std::string(TAVIMO_SOURCE_DIR) + "/tools/server/fixtures"; }

}  // namespace ads_test
