#include "engine/net/http.h"

#include <curl/curl.h>

#include "engine/core/errors.h"
#include "engine/net/curl_handles.h"
#include "engine/platform/files.h"
#include "engine/platform/system.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <system_error>

namespace eng {

namespace {

constexpr const char* kProtocols = "http,https";
constexpr long kMaxRedirects = 3;
// A server that trickles below this many bytes a second for this long is cut off,
// even before the overall time-out.
constexpr long kLowSpeedBytes = 64;
constexpr long kLowSpeedSeconds = 10;
// Longest single wait in Replay mode; curl's own time-outs end every transfer.
constexpr int kReplayWaitSliceMs = 100;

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

CURLM* as_multi(void* p) { return static_cast<CURLM*>(p); }

// The list keeps its old lines when a line cannot be added.
void append_header(CurlListPtr& list, const std::string& line) {
  if (curl_slist* head = curl_slist_append(list.get(), line.c_str())) {
    (void)list.release();
    list.reset(head);
  }
}

}  // namespace

struct Http::Transfer {
  uint64_t id = 0;
  size_t record = 0;
  OwnerId owner = 0;
  int64_t frame = 0;
  HttpRequest req;
  Callback cb;
  // Answered by a stand-in transport, on the clock, from this time.
  std::shared_ptr<HttpTransport> transport;
  double since_ms = 0;

  CurlEasyPtr easy;
  CurlListPtr headers;
  char errbuf[CURL_ERROR_SIZE] = {};
  std::string body;
  bool too_large = false;
  int redirects = 0;
  std::string url;  // the address being fetched (moves with each redirect)

  bool done = false;
  HttpResponse response;

  static size_t on_write(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (bytes > t->req.max_body_bytes - std::min(t->body.size(), t->req.max_body_bytes)) {
      t->too_large = true;
      return 0;  // short count: curl aborts the transfer
    }
    t->body.append(data, bytes);
    return bytes;
  }

  void fail(std::string why) {
    done = true;
    response.status = 0;
    response.error = std::move(why);
  }

  bool start(CURLM* multi, bool ignore_proxy) {
    easy.reset(curl_easy_init());
    if (!easy.get()) return false;
    url = req.url;
    curl_easy_setopt(easy.get(), CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(easy.get(), CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
    // Redirects are followed by Http itself, which checks where each one leads.
    curl_easy_setopt(easy.get(), CURLOPT_FOLLOWLOCATION, 0L);
    // An empty proxy is curl's way to say "none", whatever http_proxy and the like say.
    if (ignore_proxy) curl_easy_setopt(easy.get(), CURLOPT_PROXY, "");
    // Zero would mean "never" to curl.
    const long timeout = std::max(1, req.timeout_ms);
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, timeout);
    curl_easy_setopt(easy.get(), CURLOPT_CONNECTTIMEOUT_MS, timeout);
    curl_easy_setopt(easy.get(), CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
    curl_easy_setopt(easy.get(), CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    // Refuses early when the announced length is too big; on_write catches the rest.
    if (req.max_body_bytes > 0) {
      curl_easy_setopt(easy.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(req.max_body_bytes));
    }
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &Transfer::on_write);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(easy.get(), CURLOPT_USERAGENT, "Tavimo");

    if (req.method == "GET") {
      curl_easy_setopt(easy.get(), CURLOPT_HTTPGET, 1L);
    } else if (req.method == "HEAD") {
      curl_easy_setopt(easy.get(), CURLOPT_NOBODY, 1L);
    } else {
      if (req.method != "POST") curl_easy_setopt(easy.get(), CURLOPT_CUSTOMREQUEST, req.method.c_str());
      // Set even when empty, or curl would read the body from standard input.
      curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, req.body.c_str());
      curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
    }
    for (const auto& [name, value] : req.headers) {
      append_header(headers, name + ": " + value);
    }
    // No "100-continue" round trip: our servers answer small posts directly.
    if (!req.body.empty()) append_header(headers, "Expect:");
    if (headers) curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());

    return curl_multi_add_handle(multi, easy.get()) == CURLM_OK;
  }

  // The same transfer again at another address of the same origin.
  bool restart(CURLM* multi, const std::string& next, long status) {
    curl_multi_remove_handle(multi, easy.get());
    url = next;
    body.clear();
    too_large = false;
    errbuf[0] = '\0';
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    // As browsers do: a moved or found POST is asked for again with GET.
    if ((status == 301 || status == 302 || status == 303) && req.method != "GET" && req.method != "HEAD") {
      curl_easy_setopt(easy.get(), CURLOPT_CUSTOMREQUEST, nullptr);
      curl_easy_setopt(easy.get(), CURLOPT_HTTPGET, 1L);
    }
    return curl_multi_add_handle(multi, easy.get()) == CURLM_OK;
  }

  void release(CURLM* multi) {
    if (easy.get()) curl_multi_remove_handle(multi, easy.get());
    easy.reset();
    headers.reset();
  }

  std::string describe(CURLcode code) const {
    if (too_large || code == CURLE_FILESIZE_EXCEEDED) return "body too large";
    switch (code) {
      case CURLE_OPERATION_TIMEDOUT:
        return "timed out";
      case CURLE_UNSUPPORTED_PROTOCOL:
        return "unsupported scheme";
      case CURLE_TOO_MANY_REDIRECTS:
        return "too many redirects";
      default:
        break;
    }
    return errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(code));
  }
};

Http::Http(const Clock& clock, Mode mode) : clock_(clock), mode_(mode) {
  // Global set-up is not thread-safe and must happen once; it is never undone,
  // since another part of the process may still use curl.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  multi_.reset(curl_multi_init());
  lifetime_token_ = Lifetimes::instance().subscribe([this](OwnerId owner) { cancel_owner(owner); });
}

Http::~Http() {
  Lifetimes::instance().unsubscribe(lifetime_token_);
  for (auto& [id, t] : transfers_) t->release(as_multi(multi_.get()));
  transfers_.clear();
}

void Http::MultiFree::operator()(void* multi) const { curl_multi_cleanup(as_multi(multi)); }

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

uint64_t Http::request(HttpRequest req, Callback cb, OwnerId owner) {
  // No answer may ever reach an owner that is already gone.
  if (!Lifetimes::instance().alive(owner)) return 0;
  auto t = std::make_unique<Transfer>();
  t->id = ++last_id_;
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
  } else if (!multi_ || !t->start(as_multi(multi_.get()), mode_ == Mode::Replay)) {
    t->release(as_multi(multi_.get()));
    t->fail("cannot start request");
  }
  const uint64_t id = t->id;
  transfers_.emplace(id, std::move(t));
  return id;
}

void Http::cancel(uint64_t id) {
  auto it = transfers_.find(id);
  if (it == transfers_.end()) return;
  it->second->release(as_multi(multi_.get()));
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

void Http::drive() {
  if (!multi_) return;
  int running = 0;
  curl_multi_perform(as_multi(multi_.get()), &running);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(as_multi(multi_.get()), &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    char* p = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &p);
    if (p) finish(*reinterpret_cast<Transfer*>(p), msg->data.result);
  }
}

bool Http::follow_redirect(Transfer& t) {
  char* location = nullptr;
  if (curl_easy_getinfo(t.easy.get(), CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location) return false;
  const std::string next(location);
  long status = 0;
  curl_easy_getinfo(t.easy.get(), CURLINFO_RESPONSE_CODE, &status);
  const std::string from = origin(t.url);
  if (!has_web_scheme(next)) {
    t.response.error = "unsupported scheme";
  } else if (from.empty() || origin(next) != from || !reachable(next)) {
    t.response.error = "redirect leaves the server";
  } else if (t.redirects >= kMaxRedirects) {
    t.response.error = "too many redirects";
  } else {
    ++t.redirects;
    records_[t.record].final_url = next;
    if (t.restart(as_multi(multi_.get()), next, status)) return true;
    t.response.error = "cannot start request";
  }
  t.response.status = 0;
  t.body.clear();
  t.release(as_multi(multi_.get()));
  t.done = true;
  return true;
}

void Http::finish(Transfer& t, int code) {
  const auto result = static_cast<CURLcode>(code);
  if (result == CURLE_OK && follow_redirect(t)) return;
  if (result == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(t.easy.get(), CURLINFO_RESPONSE_CODE, &status);
    t.response.status = static_cast<int>(status);
    t.response.body = std::move(t.body);
    if (status == 0) t.response.error = "no answer";
  } else {
    t.response.status = 0;
    t.response.error = t.describe(result);
  }
  t.body.clear();
  t.release(as_multi(multi_.get()));
  t.done = true;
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

bool Http::waiting_for_replay(int64_t frame) const {
  for (const auto& [id, t] : transfers_) {
    // A stand-in transport answers on the clock; waiting for it would never end.
    if (!t->done && !t->transport && t->frame < frame) return true;
  }
  return false;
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
  drive();
  if (mode_ == Mode::Replay) {
    while (waiting_for_replay(frame)) {
      curl_multi_poll(as_multi(multi_.get()), nullptr, 0, kReplayWaitSliceMs, nullptr);
      drive();
    }
  }

  // In id order, so one run's callbacks always come in the same order.
  std::vector<uint64_t> ready;
  for (const auto& [id, t] : transfers_) {
    if (t->done && (mode_ == Mode::Async || t->frame < frame)) ready.push_back(id);
  }
  for (uint64_t id : ready) {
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
  const CurlUrlPtr u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return "";
  auto part = [&u](CURLUPart which, unsigned int flags) {
    char* text = nullptr;
    const bool ok = curl_url_get(u.get(), which, &text, flags) == CURLUE_OK;
    CurlText owned(text);
    return ok ? std::move(owned) : CurlText();
  };
  const CurlText scheme = part(CURLUPART_SCHEME, 0), host = part(CURLUPART_HOST, 0),
                 port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port) return "";
  std::string out = std::string(scheme.get()) + "://" + host.get() + ":" + port.get();
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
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
