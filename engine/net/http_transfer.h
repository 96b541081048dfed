#pragma once
// What every build keeps of one request. How it travels (libcurl natively, the browser's fetch in
// a page) is the backend's own Http::Wire, defined beside that backend; so are Transfer's
// constructor and destructor, which ends the wire's side when the transfer goes.
#include <memory>
#include <string>

#include "engine/net/http.h"

namespace eng {

struct Http::Transfer {
  RequestId id;
  size_t record = 0;
  OwnerId owner;
  int64_t frame = 0;
  HttpRequest req;
  Callback cb;
  // Answered by a stand-in transport, on the clock, from this time.
  std::shared_ptr<HttpTransport> transport;
  double since_ms = 0;
  // Set while the backend carries the request.
  std::unique_ptr<Wire> wire;

  bool done = false;
  // Answered by the transfer, waiting for the writer to store the download.
  bool writing = false;
  HttpResponse response;

  Transfer();
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  void fail(std::string why) {
    done = true;
    response.status = 0;
    response.body.clear();
    response.error = std::move(why);
  }
};

// "http://" or "https://", in any case.
bool has_web_scheme(const std::string& url);

}  // namespace eng
