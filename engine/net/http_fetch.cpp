// Http's backend in a web page: the browser's fetch (Emscripten's fetch API) in place of
// libcurl. The browser answers on its own event loop; answers wait in their transfer and are
// delivered by poll(), in the frame, like the native build's. The browser follows redirects
// itself, so where the answer finally came from is checked once it is there.
#include <emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/net/http.h"
#include "engine/net/http_transfer.h"

namespace eng {

namespace {

// Emscripten's close only forgets a request still in flight: its browser request would go on and
// write its events into the freed fetch. Aborted first, it sends none.
EM_JS(void, abort_browser_request, (unsigned id), {
  var xhr = Fetch.xhrs[id - 1];
  if (xhr) xhr.abort();
});

// The address the browser's answer came from, after any redirects it followed ("" if none).
EM_JS(int, browser_response_url_size, (unsigned id), {
  var xhr = Fetch.xhrs[id - 1];
  return xhr && xhr.responseURL ? lengthBytesUTF8(xhr.responseURL) : 0;
});

EM_JS(void, copy_browser_response_url, (unsigned id, char* out, int capacity), {
  var xhr = Fetch.xhrs[id - 1];
  stringToUTF8(xhr && xhr.responseURL ? xhr.responseURL : "", out, capacity);
});

std::string response_url(const emscripten_fetch_t* f) {
  const int size = browser_response_url_size(f->id);
  if (size <= 0) return "";
  std::vector<char> text(static_cast<size_t>(size) + 1);
  copy_browser_response_url(f->id, text.data(), static_cast<int>(text.size()));
  return std::string(text.data());
}

}  // namespace

struct Http::Wire {
  Http& http;
  Transfer& t;
  emscripten_fetch_t* fetch = nullptr;
  double started_wall_ms = 0;  // real time: the browser's fetch runs on it
  std::vector<std::string> header_text;
  std::vector<const char*> header_list;

  Wire(Http& owner, Transfer& transfer) : http(owner), t(transfer) {}
  Wire(const Wire&) = delete;
  Wire& operator=(const Wire&) = delete;
  // Ends the browser's side; its callbacks no longer find this transfer.
  ~Wire() {
    if (!fetch) return;
    fetch->userData = nullptr;
    abort_browser_request(fetch->id);
    emscripten_fetch_close(fetch);
  }

  static Wire* of(emscripten_fetch_t* f) { return f ? static_cast<Wire*>(f->userData) : nullptr; }

  // Whether the browser followed a redirect away from the server asked: natively that redirect
  // is refused, so here its answer is. A redirect that stayed is recorded as natively.
  bool left_server(const emscripten_fetch_t* f) {
    const std::string final_url = response_url(f);
    if (final_url.empty() || final_url == t.req.url) return false;
    if (!http.stays_on_server(t.req.url, final_url)) return true;
    http.records_[t.record].final_url = final_url;
    return false;
  }

  static void on_success(emscripten_fetch_t* f) {
    Wire* w = of(f);
    if (!w) return;
    Transfer& t = w->t;
    if (w->left_server(f)) {
      t.fail("redirect leaves the server");
    } else if (static_cast<uint64_t>(f->numBytes) > t.req.max_body_bytes) {
      t.fail("body too large");
    } else {
      t.done = true;
      t.response.status = f->status;
      t.response.body.assign(f->data, static_cast<size_t>(f->numBytes));
      if (f->status == 0) t.response.error = "no answer";
    }
    t.wire.reset();
  }

  static void on_error(emscripten_fetch_t* f) {
    Wire* w = of(f);
    if (!w) return;
    Transfer& t = w->t;
    // An HTTP error status is an answer; status 0 is the browser saying there was none.
    if (f->status > 0 && w->left_server(f)) {
      t.fail("redirect leaves the server");
    } else if (f->status > 0) {
      t.done = true;
      t.response.status = f->status;
      if (f->data && static_cast<uint64_t>(f->numBytes) <= t.req.max_body_bytes)
        t.response.body.assign(f->data, static_cast<size_t>(f->numBytes));
    } else {
      const double elapsed = emscripten_get_now() - w->started_wall_ms;
      t.fail(elapsed >= std::max(1, t.req.timeout_ms) ? "timed out" : "no answer");
    }
    t.wire.reset();
  }

  static void on_progress(emscripten_fetch_t* f) {
    Wire* w = of(f);
    if (!w) return;
    Transfer& t = w->t;
    // The announced length, or what has come so far, already past the limit.
    const uint64_t limit = t.req.max_body_bytes;
    if (static_cast<uint64_t>(f->totalBytes) > limit || static_cast<uint64_t>(f->dataOffset + f->numBytes) > limit) {
      t.fail("body too large");
      t.wire.reset();
    }
  }

  bool start() {
    const HttpRequest& req = t.req;
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    if (req.method.size() >= sizeof attr.requestMethod) return false;
    std::strcpy(attr.requestMethod, req.method.c_str());
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(std::max(1, req.timeout_ms));
    attr.onsuccess = &Wire::on_success;
    attr.onerror = &Wire::on_error;
    attr.onprogress = &Wire::on_progress;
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

// Here, where Wire is complete.
Http::Transfer::Transfer() = default;
Http::Transfer::~Transfer() = default;

Http::Http(const Clock& clock, Mode mode) : clock_(clock), mode_(mode) {
  lifetime_token_ = Lifetimes::instance().subscribe([this](OwnerId owner) { cancel_owner(owner); });
}

// No curl in a page: the handle is never set.
void Http::MultiFree::operator()(void*) const {}

bool Http::start(Transfer& t) {
  t.wire = std::make_unique<Wire>(*this, t);
  if (t.wire->start()) return true;
  t.wire.reset();
  return false;
}

// The browser's own time-out is the XHR's; this one also covers a server that trickles. A page
// cannot wait for the network inside a frame: a replay's answer comes on the first frame after
// its request that finds it done.
void Http::drive(int64_t) {
  const double now = emscripten_get_now();
  for (auto& [id, t] : transfers_) {
    if (t->done || !t->wire) continue;
    if (now - t->wire->started_wall_ms >= std::max(1, t->req.timeout_ms)) {
      t->wire.reset();
      t->fail("timed out");
    }
  }
}

}  // namespace eng
