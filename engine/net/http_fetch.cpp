// Http in a web page: the browser's fetch (Emscripten's fetch API) in place of libcurl. The
// browser answers on its own event loop; answers wait in their transfer and are delivered by
// poll(), in the frame, like the native build's. Time-outs, body limits, the scheme check and the
// address restriction are the same; redirects are the browser's own to follow.
#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/core/errors.h"
#include "engine/net/http.h"
#include "engine/platform/files.h"

namespace eng {

namespace {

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

// Emscripten's close only forgets a request still in flight: its browser request would go on and
// write its events into the freed fetch. Aborted first, it sends none.
EM_JS(void, abort_browser_request, (unsigned id), {
  var xhr = Fetch.xhrs[id - 1];
  if (xhr) xhr.abort();
});

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace

struct Http::Transfer {
  uint64_t id = 0;
  size_t record = 0;
  OwnerId owner = 0;
  int64_t frame = 0;
  HttpRequest req;
  Callback cb;
  std::shared_ptr<HttpTransport> transport;
  double since_ms = 0;  // on the engine's clock, for a stand-in transport

  emscripten_fetch_t* fetch = nullptr;
  double started_wall_ms = 0;  // real time: the browser's fetch runs on it
  std::vector<std::string> header_text;
  std::vector<const char*> header_list;

  bool done = false;
  HttpResponse response;

  void fail(std::string why) {
    done = true;
    response.status = 0;
    response.body.clear();
    response.error = std::move(why);
  }

  // Ends the browser's side; its callbacks no longer find this transfer.
  void release() {
    if (!fetch) return;
    fetch->userData = nullptr;
    abort_browser_request(fetch->id);
    emscripten_fetch_close(fetch);
    fetch = nullptr;
  }

  static Transfer* of(emscripten_fetch_t* f) { return f ? static_cast<Transfer*>(f->userData) : nullptr; }

  static void on_success(emscripten_fetch_t* f) {
    Transfer* t = of(f);
    if (!t) return;
    if (static_cast<uint64_t>(f->numBytes) > t->req.max_body_bytes) {
      t->fail("body too large");
    } else {
      t->done = true;
      t->response.status = f->status;
      t->response.body.assign(f->data, static_cast<size_t>(f->numBytes));
      if (f->status == 0) t->response.error = "no answer";
    }
    t->release();
  }

  static void on_error(emscripten_fetch_t* f) {
    Transfer* t = of(f);
    if (!t) return;
    // An HTTP error status is an answer; status 0 is the browser saying there was none.
    if (f->status > 0) {
      t->done = true;
      t->response.status = f->status;
      if (f->data && static_cast<uint64_t>(f->numBytes) <= t->req.max_body_bytes)
        t->response.body.assign(f->data, static_cast<size_t>(f->numBytes));
    } else {
      const double elapsed = emscripten_get_now() - t->started_wall_ms;
      t->fail(elapsed >= std::max(1, t->req.timeout_ms) ? "timed out" : "no answer");
    }
    t->release();
  }

  static void on_progress(emscripten_fetch_t* f) {
    Transfer* t = of(f);
    if (!t) return;
    // The announced length, or what has come so far, already past the limit.
    const uint64_t limit = t->req.max_body_bytes;
    if (static_cast<uint64_t>(f->totalBytes) > limit || static_cast<uint64_t>(f->dataOffset + f->numBytes) > limit) {
      t->fail("body too large");
      t->release();
    }
  }

  bool start() {
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    if (req.method.size() >= sizeof attr.requestMethod) return false;
    std::strcpy(attr.requestMethod, req.method.c_str());
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(std::max(1, req.timeout_ms));
    attr.onsuccess = &Transfer::on_success;
    attr.onerror = &Transfer::on_error;
    attr.onprogress = &Transfer::on_progress;
    attr.userData = this;
    for (const auto& [name, value] : req.headers) {
      header_text.push_back(name);
      header_text.push_back(value);
    }
    for (const auto& text : header_text) header_list.push_back(text.c_str());
    header_list.push_back(nullptr);
    attr.requestHeaders = header_list.data();
    if (req.method != "GET" && req.method != "HEAD") {
      attr.requestData = req.body.data();
      attr.requestDataSize = req.body.size();
    }
    started_wall_ms = emscripten_get_now();
    fetch = emscripten_fetch(&attr, req.url.c_str());
    return fetch != nullptr;
  }
};

Http::Http(const Clock& clock, Mode mode) : clock_(clock), mode_(mode) {
  lifetime_token_ = Lifetimes::instance().subscribe([this](OwnerId owner) { cancel_owner(owner); });
}

Http::~Http() {
  Lifetimes::instance().unsubscribe(lifetime_token_);
  for (auto& [id, t] : transfers_) t->release();
  transfers_.clear();
}

// No curl in a page: the handle is never set.
void Http::MultiFree::operator()(void*) const {}

void Http::restrict_to(std::vector<std::string> prefixes) {
  restricted_ = true;
  allowed_prefixes_ = std::move(prefixes);
}

bool Http::reachable(const std::string& url) const {
  if (!restricted_) return true;
  for (const auto& prefix : allowed_prefixes_) {
    if (url.starts_with(prefix) && (url.size() == prefix.size() || prefix.back() == '/' || prefix.back() == ':' ||
                                    url[prefix.size()] == '/' || url[prefix.size()] == '?'))
      return true;
  }
  return false;
}

uint64_t Http::request(HttpRequest req, Callback cb, OwnerId owner) {
  if (!Lifetimes::instance().alive(owner)) return 0;
  auto t = std::make_unique<Transfer>();
  t->id = ++last_id_;
  t->owner = owner;
  t->frame = clock_.frame();
  t->cb = std::move(cb);
  t->req = std::move(req);
  t->record = records_.size();
  records_.push_back({clock_.now_ms(), t->req.method, t->req.url, -1});
  // Refusals too are answered through poll(), never from here.
  if (!has_web_scheme(t->req.url)) {
    t->fail("unsupported scheme");
  } else if (!reachable(t->req.url)) {
    t->fail("offline");
  } else if (transport_) {
    t->transport = transport_;
    t->since_ms = clock_.now_ms();
  } else if (!t->start()) {
    t->release();
    t->fail("cannot start request");
  }
  const uint64_t id = t->id;
  transfers_.emplace(id, std::move(t));
  return id;
}

void Http::cancel(uint64_t id) {
  auto it = transfers_.find(id);
  if (it == transfers_.end()) return;
  it->second->release();
  transfers_.erase(it);
}

void Http::cancel_owner(OwnerId owner) {
  if (owner == 0) return;
  std::vector<uint64_t> ids;
  for (const auto& [id, t] : transfers_) {
    if (t->owner == owner) ids.push_back(id);
  }
  for (uint64_t id : ids) cancel(id);
}

// The browser's own time-out is the XHR's; this one also covers a server that trickles.
void Http::drive() {
  const double now = emscripten_get_now();
  for (auto& [id, t] : transfers_) {
    if (t->done || !t->fetch) continue;
    if (now - t->started_wall_ms >= std::max(1, t->req.timeout_ms)) {
      t->release();
      t->fail("timed out");
    }
  }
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
  if (polling_) return;
  polling_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{polling_};

  const int64_t frame = clock_.frame();
  ask_transport();
  drive();
  // A page cannot wait for the network inside a frame: a replay's answer comes on the first
  // frame after its request that finds it done.
  std::vector<uint64_t> ready;
  for (const auto& [id, t] : transfers_) {
    if (t->done && (mode_ == Mode::Async || t->frame < frame)) ready.push_back(id);
  }
  for (uint64_t id : ready) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) continue;
    std::unique_ptr<Transfer> t = std::move(it->second);
    transfers_.erase(it);
    deliver(std::move(t));
  }
}

void Http::deliver(std::unique_ptr<Transfer> t) {
  HttpResponse& r = t->response;
  if (!t->req.download_path.empty() && r.status == 200 && r.error.empty()) {
    bool accepted = !t->req.accept_download;
    if (t->req.accept_download) guarded("http", [&] { accepted = t->req.accept_download(r.body); });
    if (!accepted) {
      r.error = "download refused";
    } else if (!files::write_file_atomic(t->req.download_path, r.body)) {
      r.error = "cannot write " + t->req.download_path;
    }
    r.body.clear();
  }
  records_[t->record].status = r.status;
  if (t->cb) guarded("http", [&] { t->cb(r); });
}

std::string Http::origin(const std::string& url) {
  if (!has_web_scheme(url)) return "";
  const size_t colon = url.find("://");
  const std::string scheme = lower(url.substr(0, colon));
  const size_t start = colon + 3;
  const size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  std::string host = authority, port;
  const size_t bracket = authority.rfind(']');
  const size_t port_colon = authority.rfind(':');
  if (port_colon != std::string::npos && (bracket == std::string::npos || port_colon > bracket)) {
    host = authority.substr(0, port_colon);
    port = authority.substr(port_colon + 1);
  }
  if (host.empty()) return "";
  for (char c : port) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return "";
  }
  if (port.empty()) port = scheme == "https" ? "443" : "80";
  return scheme + "://" + lower(host) + ":" + port;
}

std::string Http::url_encode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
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
