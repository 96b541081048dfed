/*
 * Issues owner ids and tells subscribers when one is released or retired.
 */
#include "engine/core/lifetime.h"

#include <algorithm>

namespace eng {

Lifetimes& Lifetimes::instance() {
  static Lifetimes lifetimes;
  return lifetimes;
}

OwnerId Lifetimes::next_id() {
  alive_.insert(++last_id_);
  return last_id_;
}

void Lifetimes::retire(OwnerId id) {
  // Erased before the listeners run, so alive() is already false when they ask. Retiring twice, or
  // retiring 0, notifies nobody.
  if (alive_.erase(id) == 0) return;
  release(id);
}

int Lifetimes::subscribe(Listener listener) {
  listeners_.emplace_back(++next_token_, std::move(listener));
  return next_token_;
}

void Lifetimes::unsubscribe(int token) {
  std::erase_if(listeners_, [token](const auto& l) { return l.first == token; });
}

void Lifetimes::release(OwnerId id) {
  // Copy: a listener may subscribe or unsubscribe while we notify.
  auto copy = listeners_;
  for (auto& [token, fn] : copy) fn(id);
}

}  // namespace eng
