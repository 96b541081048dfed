#include "engine/core/run_context.h"

#include <atomic>
#include <stdexcept>

namespace eng {

namespace {
RunContext* g_run = nullptr;
// A counter, not state: it only tells runs apart.
std::atomic<uint64_t> g_last_serial{0};
}  // namespace

RunContext::RunContext() : previous_(g_run), serial_(++g_last_serial) { g_run = this; }

RunContext::~RunContext() {
  // Modules' state goes first, while the run's owners and errors still serve it.
  locals.clear();
  g_run = previous_;
}

RunContext* RunContext::find() { return g_run; }

RunContext* RunContext::find(uint64_t serial) {
  for (RunContext* run = g_run; run; run = run->previous_)
    if (run->serial_ == serial) return run;
  return nullptr;
}

RunContext& RunContext::get() {
  if (!g_run) throw std::logic_error("no run");
  return *g_run;
}

Errors& Errors::instance() { return RunContext::get().errors; }

Lifetimes& Lifetimes::instance() { return RunContext::get().lifetimes; }

void Lifetimes::retire_in_run(OwnerId id) {
  if (RunContext* run = RunContext::find()) run->lifetimes.retire(id);
}

}  // namespace eng
