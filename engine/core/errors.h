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

// Each engine owns the errors of its run (its handler, whether the run failed), so nothing of
// them outlives the run; code that runs with no engine at all reports to one of its own.
class Errors {
 public:
  using Handler = std::function<bool(const RuntimeError&)>;
  // The current run's errors.
  static Errors& instance();

  // While one lives, `errors` are the current ones; the errors current before come back after.
  class Current {
   public:
    explicit Current(Errors& errors);
    ~Current();
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;

   private:
    Errors* previous_;
  };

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

// Runs fn; an exception it throws goes to Errors instead of unwinding the frame loop.
void guarded(const char* where, const std::function<void()>& fn);

}  // namespace eng
