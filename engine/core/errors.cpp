/*
 * Offers each error to the app's handler; one it declines, or throws on, is printed and fails the
 * run. guarded turns exceptions into such reports.
 */
#include "engine/core/errors.h"

#include "engine/core/run_context.h"

#include <exception>
#include <iostream>

namespace eng {

void Errors::report(const RuntimeError& error) {
  bool handled = false;
  if (handler_) {
    try {
      handled = handler_(error);
    } catch (...) {
      handled = false;
    }
  }
  if (!handled) {
    std::cerr << "unhandled error in " << error.stack << ": " << error.message << "\n";
    // Keeps the first unhandled message; later ones are only printed.
    if (!failed_) failure_ = error.message;
    failed_ = true;
  }
}

void guarded(const char* where, const std::function<void()>& fn) {
  if (!RunContext::find()) {
    fn();
    return;
  }
  try {
    fn();
  } catch (const std::exception& e) {
    Errors::instance().report({e.what(), where});
  } catch (...) {
    Errors::instance().report({"unknown error", where});
  }
}

}  // namespace eng
