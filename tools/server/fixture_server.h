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
// Header-only: the tests run the same server in their own process.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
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
};

class FixtureServer {
 public:
  explicit FixtureServer(ServerOptions options) : options_(std::move(options)) {
    // One request per connection: stopping never waits on a client's idle connection.
    server_.set_keep_alive_max_count(1);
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
  // Binds and serves on the calling thread until stopped.
  bool run() { return bind() && server_.listen_after_bind(); }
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
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

}  // namespace tavimo_server
