/*
 * Sends exceptions caught by guarded() to the Errors object that the latest Current installed, or
 * to a static fallback when none is installed.
 */
#include "engine/core/errors.h"

#include <exception>
#include <iostream>

namespace eng {

namespace {
Errors* g_current = nullptr;
}

Errors& Errors::instance() {
  if (g_current) return *g_current;
  static Errors outside_a_run;
  return outside_a_run;
}

Errors::Current::Current(Errors& errors) : previous_(g_current) { g_current = &errors; }

Errors::Current::~Current() { g_current = previous_; }

void Errors::report(const RuntimeError& error) {
  bool handled = false;
  if (handler_) {
    try {
      handled = handler_(error);
    } catch (...) {
      // A handler that throws counts as not having handled the error.
      handled = false;
    }
  }
  if (!handled) {
    std::cerr << "unhandled error in " << error.stack << ": " << error.message << "\n";
    // The first unhandled message is kept until reset(); later ones are only logged.
    if (!failed_) failure_ = error.message;
    failed_ = true;
  }
}

void guarded(const char* where, const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Errors::instance().report({e.what(), where});
  } catch (...) {
    Errors::instance().report({"unknown error", where});
  }
}

}  // namespace eng
