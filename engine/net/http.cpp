// Http's backend on libcurl: each request is an easy handle on one multi handle, driven from
// poll(). Redirects are followed here, hop by hop, so each one is checked before it is taken.
#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include "engine/core/identity.h"
#include "engine/net/curl_handles.h"
#include "engine/net/http.h"
#include "engine/net/http_transfer.h"

namespace eng {

namespace {

constexpr const char* kProtocols = "http,https";
constexpr long kMaxRedirects = 3;
// A server that trickles below this many bytes a second for this long is cut off,
// even before the overall time-out.
constexpr long kLowSpeedBytes = 64;
constexpr long kLowSpeedSeconds = 10;
// Longest single wait in Replay mode, shorter than a frame so that a stop is seen in time;
// curl's own time-outs end every transfer.
constexpr int kReplayWaitSliceMs = 10;

CURLM* as_multi(void* p) { return static_cast<CURLM*>(p); }

// The list keeps its old lines when a line cannot be added.
void append_header(CurlListPtr& list, const std::string& line) {
  if (curl_slist* head = curl_slist_append(list.get(), line.c_str())) {
    (void)list.release();
    list.reset(head);
  }
}

}  // namespace

struct Http::Wire {
  Transfer& t;
  CURLM* multi;
  CurlListPtr headers;  // declared first: it outlives the handle that uses it
  CurlEasyPtr easy;
  char errbuf[CURL_ERROR_SIZE] = {};
  std::string body;
  bool too_large = false;
  int redirects = 0;
  std::string url;  // the address being fetched (moves with each redirect)
  bool added = false;

  Wire(Transfer& transfer, CURLM* m) : t(transfer), multi(m) {}
  Wire(const Wire&) = delete;
  Wire& operator=(const Wire&) = delete;
  // An easy handle leaves its multi handle before it is freed.
  ~Wire() {
    if (added) curl_multi_remove_handle(multi, easy.get());
  }

  static size_t on_write(char* data, size_t size, size_t count, void* user) {
    auto* w = static_cast<Wire*>(user);
    const size_t bytes = size * count;
    const size_t max = w->t.req.max_body_bytes;
    if (bytes > max - std::min(w->body.size(), max)) {
      w->too_large = true;
      return 0;  // short count: curl aborts the transfer
    }
    w->body.append(data, bytes);
    return bytes;
  }

  bool add() {
    added = curl_multi_add_handle(multi, easy.get()) == CURLM_OK;
    return added;
  }

  void remove() {
    if (added) curl_multi_remove_handle(multi, easy.get());
    added = false;
  }

  bool start(bool ignore_proxy) {
    const HttpRequest& req = t.req;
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
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &Wire::on_write);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(easy.get(), CURLOPT_USERAGENT, identity().user_agent.c_str());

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

    return add();
  }

  // The same transfer again at another address of the same origin.
  bool restart(const std::string& next, long status) {
    remove();
    url = next;
    body.clear();
    too_large = false;
    errbuf[0] = '\0';
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    // As browsers do: a moved or found POST is asked for again with GET.
    if ((status == 301 || status == 302 || status == 303) && t.req.method != "GET" && t.req.method != "HEAD") {
      curl_easy_setopt(easy.get(), CURLOPT_CUSTOMREQUEST, nullptr);
      curl_easy_setopt(easy.get(), CURLOPT_HTTPGET, 1L);
    }
    return add();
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

// Here, where Wire is complete.
Http::Transfer::Transfer() = default;
Http::Transfer::~Transfer() = default;

Http::Http(const Clock& clock, Mode mode) : clock_(clock), mode_(mode) {
  // Global set-up is not thread-safe and must happen once; it is never undone,
  // since another part of the process may still use curl.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  multi_.reset(curl_multi_init());
  lifetime_token_ = Lifetimes::instance().subscribe([this](OwnerId owner) { cancel_owner(owner); });
}

void Http::MultiFree::operator()(void* multi) const { curl_multi_cleanup(as_multi(multi)); }

bool Http::start(Transfer& t) {
  if (!multi_) return false;
  t.wire = std::make_unique<Wire>(t, as_multi(multi_.get()));
  if (t.wire->start(mode_ == Mode::Replay)) return true;
  t.wire.reset();
  return false;
}

void Http::drive(int64_t frame) {
  if (!multi_) return;
  auto perform = [this] {
    int running = 0;
    curl_multi_perform(as_multi(multi_.get()), &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(as_multi(multi_.get()), &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      char* p = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &p);
      if (p) finish(reinterpret_cast<Wire*>(p)->t, msg->data.result);
    }
  };
  perform();
  if (mode_ != Mode::Replay) return;
  while (waiting_for_replay(frame) && !(stop_waiting_ && stop_waiting_())) {
    curl_multi_poll(as_multi(multi_.get()), nullptr, 0, kReplayWaitSliceMs, nullptr);
    perform();
  }
}

bool Http::follow_redirect(Transfer& t) {
  Wire& w = *t.wire;
  char* location = nullptr;
  if (curl_easy_getinfo(w.easy.get(), CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location) return false;
  const std::string next(location);
  long status = 0;
  curl_easy_getinfo(w.easy.get(), CURLINFO_RESPONSE_CODE, &status);
  if (!has_web_scheme(next)) {
    t.response.error = "unsupported scheme";
  } else if (!stays_on_server(w.url, next)) {
    t.response.error = "redirect leaves the server";
  } else if (w.redirects >= kMaxRedirects) {
    t.response.error = "too many redirects";
  } else {
    ++w.redirects;
    records_[t.record].final_url = next;
    if (w.restart(next, status)) return true;
    t.response.error = "cannot start request";
  }
  t.response.status = 0;
  t.wire.reset();
  t.done = true;
  return true;
}

void Http::finish(Transfer& t, int code) {
  const auto result = static_cast<CURLcode>(code);
  if (result == CURLE_OK && follow_redirect(t)) return;
  Wire& w = *t.wire;
  if (result == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(w.easy.get(), CURLINFO_RESPONSE_CODE, &status);
    t.response.status = static_cast<int>(status);
    t.response.body = std::move(w.body);
    if (status == 0) t.response.error = "no answer";
  } else {
    t.response.status = 0;
    t.response.error = w.describe(result);
  }
  t.wire.reset();
  t.done = true;
}

bool Http::waiting_for_replay(int64_t frame) const {
  for (const auto& [id, t] : transfers_) {
    // A stand-in transport answers on the clock; waiting for it would never end.
    if (!t->done && !t->transport && t->frame < frame) return true;
  }
  return false;
}

}  // namespace eng
