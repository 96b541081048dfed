#pragma once
// A stand-in for the maker's web server, answering from a folder of fixture files:
//   GET /ads/get_settings.php?app=&store=&version=     ads/lib_ads_settings.json
//   GET /cooking_games/list_new.php?store=&app=&version= cross/games_<store>.json or cross/games.json
//   GET /icons/NAME, /new_icons/NAME                   icons/NAME
//   GET /privacy-policy.shtml, /eu-policy.shtml        pages/...
//   GET /store/ID                                      pages/store.html
//   GET|POST /ping.txt                                 "ok" (the connection probe)
//   OPTIONS any                                        204 (a browser's CORS preflight)
// Every answer carries CORS headers that let a page on any origin read it.
// Settings and lists are sent only when newer than the version asked for; otherwise the answer
// holds nothing new ("{}" for settings, an empty "games" list for lists). "{host}" in a list
// stands for the server's own address (host and port), so its icons are fetched from it.
// Held up under abuse: each connection carries one request, which must arrive and be answered
// within a deadline counted from the connection's accept (a client trickling bytes, or one that
// never reads the answer, holds a worker for that long at most); a connection reads at most a
// little more than the payload limit (announced or chunked); a fixed pool of workers serves.
// Header-only: the tests run the same server in their own process.
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace tavimo_server {

struct ServerOptions {
  std::string fixtures;  // the fixture folder
  std::string bind = "127.0.0.1";
  int port = 0;             // 0: any free port
  std::string public_host;  // what "{host}" becomes; empty: bind:port
  int connection_deadline_ms = 10000;  // from accept to the end of the answer
};

// The game posts nothing bigger than its connection probe.
inline constexpr size_t kPayloadMaxBytes = 64 << 10;
// Request line and headers on top of the payload.
inline constexpr size_t kConnectionMaxBytes = kPayloadMaxBytes + (32 << 10);
inline constexpr size_t kWorkers = 16;
inline constexpr time_t kReadTimeoutSeconds = 5;
inline constexpr time_t kWriteTimeoutSeconds = 5;

namespace detail {

using Clock = std::chrono::steady_clock;

// When the connection being served on this thread was accepted.
inline thread_local Clock::time_point accepted_at;

// The pool of workers; each connection keeps the time it was accepted, so one that waited in
// the queue past its deadline is closed at once.
class StampedPool : public httplib::TaskQueue {
 public:
  explicit StampedPool(size_t workers) : pool_(workers) {}
  void enqueue(std::function<void()> fn) override {
    pool_.enqueue([fn = std::move(fn), at = Clock::now()] {
      accepted_at = at;
      fn();
    });
  }
  void shutdown() override { pool_.shutdown(); }

 private:
  httplib::ThreadPool pool_;
};

// A connection's socket as httplib reads and writes it, with a deadline over both and a cap on
// the bytes read.
class DeadlineStream : public httplib::Stream {
 public:
  DeadlineStream(int sock, Clock::time_point deadline, time_t read_timeout, time_t write_timeout)
      : sock_(sock), deadline_(deadline), read_timeout_(read_timeout), write_timeout_(write_timeout) {}

  bool is_readable() const override { return wait(POLLIN, read_timeout_); }
  bool is_writable() const override { return wait(POLLOUT, write_timeout_); }
  ssize_t read(char* ptr, size_t size) override {
    if (read_ >= kConnectionMaxBytes || !is_readable()) return -1;
    const ssize_t n = recv(sock_, ptr, std::min(size, kConnectionMaxBytes - read_), 0);
    if (n > 0) read_ += static_cast<size_t>(n);
    return n;
  }
  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    return send(sock_, ptr, size, MSG_NOSIGNAL);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    address(getpeername, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    address(getsockname, ip, port);
  }
  socket_t socket() const override { return sock_; }

 private:
  bool wait(short events, time_t timeout_s) const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    const auto ms = std::min<long long>(left, static_cast<long long>(timeout_s) * 1000);
    if (ms <= 0) return false;
    pollfd p{sock_, events, 0};
    int rc;
    do {
      rc = poll(&p, 1, static_cast<int>(ms));
    } while (rc < 0 && errno == EINTR);
    return rc > 0 && (p.revents & events) != 0;
  }
  void address(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    ip.clear();
    port = 0;
    if (get(sock_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return;
    char text[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) {
      const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
      inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
      port = ntohs(v4->sin_port);
    } else if (a.ss_family == AF_INET6) {
      const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
      inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
      port = ntohs(v6->sin6_port);
    }
    ip = text;
  }

  int sock_;
  Clock::time_point deadline_;
  time_t read_timeout_, write_timeout_;
  size_t read_ = 0;
};

// httplib's server with one request per connection, read and answered through a DeadlineStream.
class GuardedServer : public httplib::Server {
 public:
  explicit GuardedServer(int deadline_ms) : deadline_(std::chrono::milliseconds(deadline_ms)) {
    new_task_queue = [] { return new StampedPool(kWorkers); };
    set_payload_max_length(kPayloadMaxBytes);
    set_read_timeout(kReadTimeoutSeconds);
    set_write_timeout(kWriteTimeoutSeconds);
    // No connection waits for a second request: stopping never waits on an idle client.
    set_keep_alive_max_count(1);
  }

 private:
  bool process_and_close_socket(socket_t sock) override {
    DeadlineStream stream(sock, accepted_at + deadline_, read_timeout_sec_, write_timeout_sec_);
    bool closed = false;
    const bool ok = process_request(stream, true, closed, nullptr);
    shutdown(sock, SHUT_RDWR);
    close(sock);
    return ok;
  }

  Clock::duration deadline_;
};

}  // namespace detail

class FixtureServer {
 public:
  explicit FixtureServer(ServerOptions options)
      : options_(std::move(options)), server_(options_.connection_deadline_ms) {
    routes();
  }
  ~FixtureServer() { stop(); }
  FixtureServer(const FixtureServer&) = delete;
  FixtureServer& operator=(const FixtureServer&) = delete;

  // Binds and serves on a thread of its own; false when the address cannot be bound.
  bool start() {
    if (!bind()) return false;
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
    return true;
  }
  // Serves on the calling thread until stopped, after start_bound().
  bool bind_port() { return bind(); }
  bool serve() { return server_.listen_after_bind(); }
  void stop() {
    if (server_.is_running()) server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  int port() const { return port_; }
  std::string host() const {
    return options_.public_host.empty() ? options_.bind + ":" + std::to_string(port_) : options_.public_host;
  }
  std::string url() const { return "http://" + host(); }
  // Every request served so far, as "METHOD /path?query".
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

  // A file name the server may answer with: one plain path segment.
  static bool plain_name(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 128) return false;
    return std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '-' || c == '_'; });
  }

 private:
  bool bind() {
    if (options_.port == 0) {
      port_ = server_.bind_to_any_port(options_.bind);
      return port_ > 0;
    }
    port_ = options_.port;
    return server_.bind_to_port(options_.bind, options_.port);
  }

  std::optional<std::string> read(const std::string& relative) const {
    std::ifstream in(std::filesystem::path(options_.fixtures) / relative, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  static double number_param(const httplib::Request& req, const char* key) {
    const std::string v = req.get_param_value(key);
    char* end = nullptr;
    const double d = std::strtod(v.c_str(), &end);
    return (v.empty() || *end != '\0') ? 0 : d;
  }

  void note(const httplib::Request& req) {
    std::string line = req.method + " " + req.path;
    std::string query;
    for (const auto& [k, v] : req.params) query += (query.empty() ? "?" : "&") + k + "=" + v;
    std::lock_guard lock(mutex_);
    requests_.push_back(line + query);
  }

  void routes() {
    using httplib::Request;
    using httplib::Response;
    server_.set_logger([this](const Request& req, const Response&) { note(req); });
    // A page on another origin (the browser build) may read every answer; a preflight gets
    // the headers and no body.
    server_.set_default_headers({{"Access-Control-Allow-Origin", "*"},
                                 {"Access-Control-Allow-Methods", "GET, POST, OPTIONS"},
                                 {"Access-Control-Allow-Headers", "Content-Type"},
                                 {"Access-Control-Max-Age", "600"}});
    server_.Options(R"(.*)", [](const Request&, Response& res) { res.status = 204; });

    server_.Get("/ads/get_settings.php", [this](const Request& req, Response& res) {
      const std::string app = req.get_param_value("app"), store = req.get_param_value("store");
      auto text = read("ads/lib_ads_settings.json");
      nlohmann::json s = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
      bool newer = false;
      if (s.is_object() && s.value("a", "") == app && s.contains("s") && s["s"].contains(store) &&
          s["s"][store].is_object() && !s["s"][store].empty()) {
        const auto& first = s["s"][store].begin().value();
        const double v = first.contains("v") && first["v"].is_number() ? first["v"].get<double>() : 0;
        newer = v > number_param(req, "version");
      }
      res.set_content(newer ? *text : "{}", "application/json");
    });

    server_.Get("/cooking_games/list_new.php", [this](const Request& req, Response& res) {
      const std::string store = req.get_param_value("store");
      std::optional<std::string> text;
      if (plain_name(store)) text = read("cross/games_" + store + ".json");
      if (!text) text = read("cross/games.json");
      if (!text) {
        res.status = 404;
        return;
      }
      std::string body = *text;
      const std::string self = host();
      // Searching on past each replacement: a public host that itself reads "{host}" cannot loop.
      for (size_t at = body.find("{host}"); at != std::string::npos; at = body.find("{host}", at + self.size()))
        body.replace(at, 6, self);
      nlohmann::json list = nlohmann::json::parse(body, nullptr, false);
      if (list.is_object() && list.contains("version") && list["version"].is_number() &&
          list["version"].get<double>() <= number_param(req, "version")) {
        list["games"] = nlohmann::json::array();
        body = list.dump();
      }
      res.set_content(body, "application/json");
    });

    auto icon = [this](const Request& req, Response& res) {
      const std::string name = req.matches[1];
      auto data = plain_name(name) ? read("icons/" + name) : std::nullopt;
      if (!data) {
        res.status = 404;
        return;
      }
      res.set_content(*data, "image/png");
    };
    server_.Get(R"(/icons/([^/]+))", icon);
    server_.Get(R"(/new_icons/([^/]+))", icon);

    auto page = [this](const std::string& file) {
      return [this, file](const Request&, Response& res) {
        if (auto text = read("pages/" + file)) {
          res.set_content(*text, "text/html");
        } else {
          res.status = 404;
        }
      };
    };
    server_.Get("/privacy-policy.shtml", page("privacy-policy.shtml"));
    server_.Get("/eu-policy.shtml", page("eu-policy.shtml"));
    server_.Get(R"(/store/([^/]+))", page("store.html"));
    server_.Get("/nook/redirect.php", page("store.html"));

    auto ping = [](const Request&, Response& res) { res.set_content("ok", "text/plain"); };
    server_.Get("/ping.txt", ping);
    server_.Post("/ping.txt", ping);
  }

  ServerOptions options_;
  detail::GuardedServer server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

}  // namespace tavimo_server
