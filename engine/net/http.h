#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/lifetime.h"
#include "engine/platform/file_writer.h"

namespace eng {

using RequestId = Id<struct RequestTag>;  // the default names none

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  int timeout_ms = 15000;
  size_t max_body_bytes = 4 << 20;
  // When set, the body goes to this file: written to a temporary file in the same
  // folder, flushed to disk and renamed over it only on status 200, so a failed download
  // never damages an older copy. The answer comes once the file is written (or is not).
  std::string download_path;
  // For a download: the body is stored only when this accepts it (unset: any body).
  std::function<bool(const std::string& body)> accept_download;
};

struct HttpResponse {
  // 0: no answer (network error, time-out, refused, too large, bad scheme).
  int status = 0;
  // Empty for a successful download: the body is in the file.
  std::string body;
  // Why there is no usable answer; empty for any real HTTP answer that was handled.
  std::string error;
  // No answer, an error status, or an answer that could not be stored.
  bool is_error() const { return status < 200 || status >= 300 || !error.empty(); }
};

struct HttpRecord {
  double t_ms;  // when the request was made
  std::string method;
  std::string url;
  int status;             // -1 until answered; stays -1 when cancelled
  std::string final_url;  // where the answer came from, when a redirect moved the request
};

// A stand-in for the network that lives on the engine's simulated time: it answers a request
// when it chooses, or never. A request it leaves unanswered fails with "timed out" once its
// time-out has passed on the clock, so a server that never answers costs no wall time.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // Asked at every poll while the request waits; nullopt: no answer yet.
  virtual std::optional<HttpResponse> answer(const HttpRequest& request) = 0;
};

// HTTP on the main thread: libcurl's multi interface (the browser's fetch in a page), driven
// from the frame loop, so answers arrive as callbacks inside poll() and no other thread touches
// game state.
class Http {
 public:
  // Async: an answer is delivered by the first poll() that finds it done.
  // Replay: a request made during frame k is answered inside poll() on frame k+1
  // (poll waits for the transfer up to its time-out), so runs repeat exactly; proxy
  // variables of the environment are ignored, so a replay talks only to its server.
  // Redirects are followed (at most 3) only within the request's own scheme, host and port;
  // any other redirect ends the request as a transport error (status 0).
  enum class Mode { Async, Replay };

  Http(const Clock& clock, Mode mode);
  ~Http();
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;

  using Callback = std::function<void(const HttpResponse&)>;

  // Never answers inside this call, not even a request refused up front.
  // Releasing `owner` (eng::Lifetimes) cancels the request.
  RequestId request(HttpRequest req, Callback cb, OwnerId owner = {});
  // The callback never runs. Unknown or finished ids are ignored.
  void cancel(RequestId id);
  // Once a frame on the main thread. Callbacks may request or cancel freely.
  void poll();
  // Requests whose callback has not run yet and that are not cancelled.
  size_t pending() const { return transfers_.size(); }
  // Every request in the order made, with its final status.
  const std::vector<HttpRecord>& records() const { return records_; }

  // From now on only addresses under these prefixes are fetched; others fail at once with
  // status 0, error "offline" (a replay must not depend on whatever the network answers).
  void restrict_to(std::vector<std::string> prefixes);

  // Requests made from now on go to `transport` instead of the network (nullptr: the network
  // again); restrict_to and the scheme check still apply first.
  void use_transport(std::shared_ptr<HttpTransport> transport) { transport_ = std::move(transport); }

  // Replay: a wait for answers ends within a frame once this says so (the run is being
  // stopped); what was waited for stays pending.
  void stop_waiting_when(std::function<bool()> stop) { stop_waiting_ = std::move(stop); }

  // Downloads are written by `writer` (nullptr: at once, inside poll()); their answers then come
  // from its poll(). A download cancelled while its file is being written is still written.
  void write_downloads_with(FileWriter* writer) { writer_ = writer; }

  // Percent-encodes all but RFC 3986's unreserved characters, for query strings.
  static std::string url_encode(const std::string& text);
  // "scheme://host[:port]" of an absolute http(s) address, lower-cased, with the scheme's
  // default port written out; empty for anything else.
  static std::string origin(const std::string& url);

 private:
  struct Transfer;
  // The backend's side of one transfer (a curl easy handle, or the browser's fetch).
  struct Wire;

  // Backend: puts the request on the wire; false (and no wire) when it cannot.
  bool start(Transfer& t);
  // Backend: moves the transfers on the wire along; in Replay mode natively, until every
  // request made before `frame` is done.
  void drive(int64_t frame);

  void ask_transport();
  void deliver(std::unique_ptr<Transfer> t);
  // Hands an accepted download's body to the writer; the transfer waits for its answer.
  void store(std::unique_ptr<Transfer> t);
  void answer(Transfer& t);
  void cancel_owner(OwnerId owner);
  bool reachable(const std::string& url) const;
  // Whether an answer from `to` may stand for a request to `from`: the same scheme, host and
  // port, and an address the restriction lets through.
  bool stays_on_server(const std::string& from, const std::string& to) const;

  // libcurl only: Http follows redirects itself there.
  void finish(Transfer& t, int code);
  bool follow_redirect(Transfer& t);
  bool waiting_for_replay(int64_t frame) const;

  const Clock& clock_;
  Mode mode_;
  struct MultiFree {
    void operator()(void* multi) const;
  };
  std::unique_ptr<void, MultiFree> multi_;  // CURLM*, kept out of this header; unset in a page
  uint64_t last_id_ = 0;
  SubscriptionId lifetime_token_;
  bool polling_ = false;
  std::map<RequestId, std::unique_ptr<Transfer>> transfers_;
  std::vector<HttpRecord> records_;
  std::shared_ptr<HttpTransport> transport_;
  std::function<bool()> stop_waiting_;
  FileWriter* writer_ = nullptr;
  // Keys the writer's answers, so that none reaches an Http that has gone.
  Owner writes_;
  bool restricted_ = false;
  std::vector<std::string> allowed_prefixes_;
};

}  // namespace eng
