#pragma once
#include <functional>
#include <string>

namespace eng {

// Run-time errors that escape a handler are caught at the dispatch boundary and offered to
// the app's handler, which says whether it handled them. Unhandled ones mark the run failed.
struct RuntimeError {
  std::string message;
  std::string stack;  // where it was caught: "touch", "timer", ...
};

// Each run owns its errors (its handler, whether the run failed), so nothing of them outlives
// the run.
class Errors {
 public:
  using Handler = std::function<bool(const RuntimeError&)>;
  // The current run's errors (RunContext); throws std::logic_error outside a run.
  static Errors& instance();

  void set_handler(Handler h) { handler_ = std::move(h); }
  void clear_handler() { handler_ = nullptr; }
  void report(const RuntimeError& error);
  bool failed() const { return failed_; }
  const std::string& failure() const { return failure_; }
  void reset() {
    failed_ = false;
    failure_.clear();
  }

 private:
  Handler handler_;
  bool failed_ = false;
  std::string failure_;
};

// Runs fn; an exception it throws goes to the run's Errors instead of unwinding the frame loop.
// Outside a run there is no one to report to: the exception goes on to the caller.
void guarded(const char* where, const std::function<void()>& fn);

}  // namespace eng
