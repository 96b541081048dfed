// Http's rules, whichever way its requests travel: the scheme check, the address restriction,
// the stand-in transport, cancelling, delivery in poll() and downloads. The backend (http.cpp
// with libcurl, http_fetch.cpp with the browser's fetch) only starts and drives transfers.
#include <algorithm>
#include <cctype>

#include "engine/core/errors.h"
#include "engine/net/http.h"
#include "engine/net/http_transfer.h"
#include "engine/platform/files.h"

namespace eng {

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Letters, digits and "-._~": all a host name or an IPv4 address is made of. Anything else
// (percent escapes, a backslash a browser reads as "/", spaces) gets no origin, so it matches none.
bool plain_host(const std::string& host) {
  return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
  });
}

bool ipv6_literal(const std::string& host) {
  return host.size() > 2 && host.front() == '[' && host.back() == ']' &&
         std::all_of(host.begin() + 1, host.end() - 1,
                     [](unsigned char c) { return std::isxdigit(c) || c == ':' || c == '.'; });
}

}  // namespace

bool has_web_scheme(const std::string& url) {
  auto starts = [&url](const char* prefix) {
    const std::string p(prefix);
    if (url.size() < p.size()) return false;
    for (size_t i = 0; i < p.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(url[i])) != p[i]) return false;
    }
    return true;
  };
  return starts("http://") || starts("https://");
}

Http::~Http() {
  Lifetimes::instance().unsubscribe(lifetime_token_);
  // Each transfer ends its wire's side while the backend is still there.
  transfers_.clear();
}

void Http::restrict_to(std::vector<std::string> prefixes) {
  restricted_ = true;
  allowed_prefixes_ = std::move(prefixes);
}

bool Http::reachable(const std::string& url) const {
  if (!restricted_) return true;
  for (const auto& prefix : allowed_prefixes_) {
    // The prefix must end where the address's host, port or path does ("http://host:" takes any port).
    if (url.starts_with(prefix) && (url.size() == prefix.size() || prefix.back() == '/' || prefix.back() == ':' ||
                                    url[prefix.size()] == '/' || url[prefix.size()] == '?'))
      return true;
  }
  return false;
}

bool Http::stays_on_server(const std::string& from, const std::string& to) const {
  const std::string home = origin(from);
  return !home.empty() && origin(to) == home && reachable(to);
}

RequestId Http::request(HttpRequest req, Callback cb, OwnerId owner) {
  // No answer may ever reach an owner that is already gone.
  if (!Lifetimes::instance().alive(owner)) return {};
  auto t = std::make_unique<Transfer>();
  t->id = RequestId{++last_id_};
  t->owner = owner;
  t->frame = clock_.frame();
  t->cb = std::move(cb);
  t->req = std::move(req);
  t->record = records_.size();
  records_.push_back({clock_.now_ms(), t->req.method, t->req.url, -1});

  // Refusals are answered through poll() like any other outcome, never from here:
  // the caller may not be ready for its callback yet.
  if (!has_web_scheme(t->req.url)) {
    t->fail("unsupported scheme");
  } else if (!reachable(t->req.url)) {
    t->fail("offline");
  } else if (transport_) {
    t->transport = transport_;
    t->since_ms = clock_.now_ms();
  } else if (!start(*t)) {
    t->fail("cannot start request");
  }
  const RequestId id = t->id;
  transfers_.emplace(id, std::move(t));
  return id;
}

void Http::cancel(RequestId id) {
  // The transfer takes its wire's side with it.
  transfers_.erase(id);
}

void Http::cancel_owner(OwnerId owner) {
  if (!owner) return;
  std::vector<RequestId> ids;
  for (const auto& [id, t] : transfers_) {
    if (t->owner == owner) ids.push_back(id);
  }
  for (RequestId id : ids) cancel(id);
}

void Http::ask_transport() {
  for (auto& [id, t] : transfers_) {
    if (t->done || !t->transport) continue;
    if (auto answer = t->transport->answer(t->req)) {
      t->response = std::move(*answer);
      t->done = true;
    } else if (clock_.now_ms() - t->since_ms >= std::max(1, t->req.timeout_ms)) {
      t->fail("timed out");
    }
  }
}

void Http::poll() {
  // A callback that polls again would deliver out of order.
  if (polling_) return;
  polling_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{polling_};

  const int64_t frame = clock_.frame();
  ask_transport();
  drive(frame);

  // In id order, so one run's callbacks always come in the same order.
  std::vector<RequestId> ready;
  for (const auto& [id, t] : transfers_) {
    if (t->done && !t->writing && (mode_ == Mode::Async || t->frame < frame)) ready.push_back(id);
  }
  for (RequestId id : ready) {
    // An earlier callback may have cancelled this one.
    auto it = transfers_.find(id);
    if (it == transfers_.end()) continue;
    std::unique_ptr<Transfer> t = std::move(it->second);
    transfers_.erase(it);
    deliver(std::move(t));
  }
}

void Http::deliver(std::unique_ptr<Transfer> t) {
  HttpResponse& r = t->response;
  // The file is written here rather than when the transfer ends, so that in Replay
  // mode it appears on the same frame as the answer.
  if (!t->req.download_path.empty() && r.status == 200 && r.error.empty()) {
    // A check that throws refuses the body.
    bool accepted = !t->req.accept_download;
    if (t->req.accept_download) guarded("http", [&] { accepted = t->req.accept_download(r.body); });
    if (!accepted) {
      r.error = "download refused";
    } else if (writer_) {
      store(std::move(t));
      return;
    } else if (!files::write_file_atomic(t->req.download_path, r.body)) {
      r.error = "cannot write " + t->req.download_path;
    }
    r.body.clear();
  }
  answer(*t);
}

void Http::store(std::unique_ptr<Transfer> t) {
  const RequestId id = t->id;
  const std::string path = t->req.download_path;
  std::string body = std::move(t->response.body);
  t->response.body.clear();
  t->writing = true;
  transfers_.emplace(id, std::move(t));
  // A writer that writes at once answers from inside save(), in this poll.
  writer_->save(path, std::move(body), writes_.id(), [this, id, path](bool saved) {
    // Cancelled while it was written.
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    std::unique_ptr<Transfer> done = std::move(it->second);
    transfers_.erase(it);
    if (!saved) done->response.error = "cannot write " + path;
    answer(*done);
  });
}

void Http::answer(Transfer& t) {
  records_[t.record].status = t.response.status;
  if (t.cb) guarded("http", [&] { t.cb(t.response); });
}

std::string Http::origin(const std::string& url) {
  if (!has_web_scheme(url)) return "";
  const size_t colon = url.find("://");
  const std::string scheme = lower(url.substr(0, colon));
  const size_t start = colon + 3;
  const size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  // Whatever precedes the last "@" is a user name and password, not the host.
  if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  std::string host = lower(authority), port;
  const size_t bracket = authority.rfind(']');
  const size_t port_colon = authority.rfind(':');
  if (port_colon != std::string::npos && (bracket == std::string::npos || port_colon > bracket)) {
    host = lower(authority.substr(0, port_colon));
    port = authority.substr(port_colon + 1);
  }
  if (!plain_host(host) && !ipv6_literal(host)) return "";
  if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
    return "";
  if (port.empty()) {
    port = scheme == "https" ? "443" : "80";
  } else {
    // Written without leading zeros, so ":080" is port 80.
    const int number = std::stoi(port);
    if (number > 65535) return "";
    port = std::to_string(number);
  }
  return scheme + "://" + host + ":" + port;
}

std::string Http::url_encode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    // Explicit ranges: std::isalnum would follow the process locale.
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '_' || c == '.' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

}  // namespace eng
