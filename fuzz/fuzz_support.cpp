/*
 * Gives the fuzz harnesses a shared engine, a loopback HTTP server and a private folder on disk.
 * Each input passes through reset(), which restores the state that earlier inputs may have
 * changed, and finish(), which lets requests drain and turns a recorded run-time error into an
 * abort. The server answers on threads of its own, so the table of answers is shared under a
 * mutex, while the engine is stepped frame by frame by the caller.
 */
#include "fuzz/fuzz_support.h"

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "app/app.h"
#include "engine/context/engine.h"
#include "engine/core/errors.h"

namespace fuzz {

namespace fs = std::filesystem;

// Makes at most count - 1 cuts. With count 4, "a\n====\nb" gives "a", "b" and two empty parts; a
// fourth separator would stay inside the last part.
std::vector<std::string> parts(const uint8_t* data, size_t size, size_t count) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kCut = "\n====\n";
  std::vector<std::string> out;
  size_t begin = 0;
  while (out.size() + 1 < count) {
    const size_t at = all.find(kCut, begin);
    if (at == std::string_view::npos) break;
    out.emplace_back(all.substr(begin, at - begin));
    begin = at + kCut.size();
  }
  out.emplace_back(begin <= all.size() ? all.substr(begin) : std::string_view());
  while (out.size() < count) out.emplace_back();
  return out;
}

void fail(const std::string& what, const nlohmann::json& detail) {
  std::fprintf(stderr, "property failed: %s\n", what.c_str());
  if (!detail.is_null()) std::fprintf(stderr, "%s\n", detail.dump(1, ' ', true).c_str());
  std::abort();
}

namespace {
// Rebuilding the engine costs a few milliseconds; this keeps its request and event records small.
constexpr int kInputsPerEngine = 2000;
constexpr int64_t kEpoch = 1767225600;  // 2026-01-01
}  // namespace

// The root folder and port must be set before make_engine() runs, because the engine's options and
// its HTTP restriction are built from them. The Run constructor sees to both.
struct Run::Impl {
  fs::path root;
  std::unique_ptr<eng::Engine> engine;
  std::unique_ptr<tavimo::App> app;
  int inputs = 0;

  httplib::Server server;
  std::thread server_thread;
  int port = 0;
  std::mutex mutex;
  // Request path to response body; touched by the harness and by server threads, so hold the mutex
  // for every access.
  std::map<std::string, std::string> answers;

  void make_engine() {
    // The App goes before the engine it runs on, and both are gone before a new engine is made.
    app.reset();
    engine.reset();
    eng::EngineOptions eo;
    eo.simulated = true;
    eo.wallclock = kEpoch;
    eo.letterbox.window_width = 320;
    eo.letterbox.window_height = 480;
    eo.documents_dir = (root / "documents").string();
    eo.temp_dir = (root / "tmp").string();
    eo.photos_dir = (root / "photos").string();
    engine = std::make_unique<eng::Engine>(eo);
    // Server data names hosts of its own: only the loopback server is ever asked.
    engine->http->restrict_to({"http://127.0.0.1:" + std::to_string(port)});
  }
};

Run& Run::get() {
  // Never destroyed: the engine's services outlive the process's static objects otherwise.
  static Run* run = new Run;
  return *run;
}

Run::Run() : impl_(std::make_unique<Impl>()) {
  // The last argument 0 keeps a driver already set in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // Every save is fsynced: in memory that costs nothing, so the folder lives there when it can.
  std::error_code ec;
  const fs::path base = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                            : fs::temp_directory_path();
  // The process id keeps parallel fuzz jobs out of each other's folders.
  impl_->root = base / ("tavimo-fuzz-" + std::to_string(::getpid()));
  // Process ids get reused, so a folder left under this name is cleared first.
  fs::remove_all(impl_->root);
  for (const char* d : {"documents", "tmp", "photos"}) fs::create_directories(impl_->root / d);
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(get().impl_->root, ec);
  });

  Impl& i = *impl_;
  // The engine's HTTP keeps its connections: no new connection per input.
  i.server.set_keep_alive_max_count(1 << 20);
  i.server.set_keep_alive_timeout(1);
  i.server.set_tcp_nodelay(true);  // headers and body go out in two writes: no wait for an ACK
  // Runs on a server thread. An exact path wins over a folder key; among folder keys the first in
  // map order is taken, so "/a/" is chosen before "/a/b/" for "/a/b/c".
  i.server.Get(".*", [&i](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(i.mutex);
    auto it = i.answers.find(req.path);
    // A key ending in "/" answers for every path under it.
    if (it == i.answers.end())
      for (auto f = i.answers.begin(); f != i.answers.end() && it == i.answers.end(); ++f)
        if (!f->first.empty() && f->first.back() == '/' && req.path.rfind(f->first, 0) == 0) it = f;
    if (it == i.answers.end()) {
      res.status = 404;
      return;
    }
    res.status = 200;
    res.set_content(it->second, "application/octet-stream");
  });
  // Binding comes before the thread starts, so the port the system picked is known to everything
  // built later.
  i.port = i.server.bind_to_any_port("127.0.0.1");
  i.server_thread = std::thread([&i] { i.server.listen_after_bind(); });
  // The thread is never joined; its reference to Impl stays valid because the Run is never
  // deleted.
  i.server_thread.detach();
  while (!i.server.is_running()) std::this_thread::yield();
}

void Run::reset() {
  Impl& i = *impl_;
  // The first call builds the engine without counting, so the rebuild falls on call 2001 and then
  // on every 2000th after it.
  if (!i.engine || ++i.inputs % kInputsPerEngine == 0) i.make_engine();
  // The old App is destroyed before the errors, documents and answers are cleared, so nothing it
  // does on the way out carries over into this input.
  i.app.reset();
  eng::Errors::instance().reset();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(i.root / "documents", ec)) fs::remove_all(entry.path(), ec);
  {
    std::lock_guard<std::mutex> lock(i.mutex);
    i.answers.clear();
  }
  i.engine->recorder = eng::Recorder{};
  // Jumps by the difference, so a clock that an input moved 900 seconds ahead goes back by 900 or
  // a little more.
  i.engine->clock.jump_wall_seconds(kEpoch - i.engine->clock.wall_seconds());
  while (i.engine->alerts.is_open()) i.engine->alerts.dismiss();
  i.app = std::make_unique<tavimo::App>();
  auto& s = i.app->settings;
  s.server_url = server_url();
  s.connection_probe_url = server_url() + "/ping.txt";
  s.privacy_site = server_url();
  s.debug = false;
  s.derive();
}

// A setup byte of 0x87 is 135, and 135 % 5 picks "play" with debug on. With no choice bytes left,
// setup is 0: "play" with debug off. Call derive() again afterwards, since the one in reset() ran
// before these changes.
uint8_t Run::start_input(Choices& choose) {
  reset();
  auto& s = impl_->app->settings;
  const uint8_t setup = choose.next();
  s.targetPlatform = pick(kPlatforms, setup);
  s.debug = (setup & 0x80) != 0;
  return setup;
}

void Run::finish() {
  Impl& i = *impl_;
  // Anything left waiting belongs to a module that is gone: its answer must not arrive.
  settle();
  // Checked after settling, so errors raised while handling late answers count too.
  if (eng::Errors::instance().failed()) fail("a run-time error reached the guard", eng::Errors::instance().failure());
  i.app.reset();
}

void Run::frame() {
  impl_->engine->clock.advance_frame();
  impl_->engine->run_frame(1.0 / 60.0);
}

void Run::frames(int n) {
  for (int k = 0; k < n; ++k) frame();
}

// Returns at once when nothing is pending, and gives up after most_frames even if a request is
// still open.
void Run::settle(int most_frames) {
  for (int k = 0; k < most_frames && impl_->engine->http->pending() > 0; ++k) frame();
}

void Run::write_document(const std::string& name, const std::string& content) const {
  std::ofstream out(impl_->root / "documents" / name, std::ios::binary | std::ios::trunc);
  out << content;
}

std::string Run::documents() const { return (impl_->root / "documents").string(); }

void Run::answer(const std::string& path, const std::string& body) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->answers[path] = body;
}

std::string Run::server_url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

std::string Run::with_server(std::string text) const {
  const std::string host = "127.0.0.1:" + std::to_string(impl_->port);
  for (size_t at = text.find("SERVER"); at != std::string::npos; at = text.find("SERVER", at + host.size()))
    text.replace(at, 6, host);
  return text;
}

}  // namespace fuzz
