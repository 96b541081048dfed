// eng::Http as the browser build has it (the browser's fetch), driven from a page's animation
// frames for the browser tests: the page asks with tavimo_probe_request (and may take a request
// back with tavimo_probe_cancel), and reads every answer, with whether it arrived inside poll(),
// from tavimo_probe_results.
#include <emscripten.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/clock.h"
#include "engine/core/run_context.h"
#include "engine/net/http.h"

namespace {

eng::Clock clock_;
eng::Http* http = nullptr;
bool polling = false;
nlohmann::json results = nlohmann::json::object();
std::string text;

void frame() {
  clock_.advance_frame();
  polling = true;
  http->poll();
  polling = false;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int tavimo_probe_request(const char* method, const char* url, int max_body_bytes,
                                                         int timeout_ms) {
  eng::HttpRequest req;
  req.method = method;
  req.url = url;
  req.max_body_bytes = static_cast<size_t>(max_body_bytes);
  req.timeout_ms = timeout_ms;
  const std::string key = url;
  const eng::RequestId id = http->request(req, [key](const eng::HttpResponse& r) {
    results[key] = {{"status", r.status}, {"body", r.body}, {"error", r.error}, {"in_poll", polling}};
  });
  return static_cast<int>(id.value);
}

extern "C" EMSCRIPTEN_KEEPALIVE void tavimo_probe_cancel(int id) {
  http->cancel(eng::RequestId{static_cast<uint64_t>(id)});
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* tavimo_probe_results() {
  text = results.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return text.c_str();
}

int main() {
  // The page is one run: the requests' owners and errors have a place, as long as the page lives.
  [[maybe_unused]] auto* run = new eng::RunContext;
  http = new eng::Http(clock_, eng::Http::Mode::Async);  // lives as long as the page
  EM_ASM({ Module.tavimo.firstFrame(); });
  emscripten_set_main_loop(frame, 0, 0);
  return 0;
}
