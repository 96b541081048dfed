#include "engine/core/lifetime.h"

#include <algorithm>
#include <atomic>

namespace eng {

namespace {
// A counter, not state: it only makes sure no two owners of the program share an id.
std::atomic<uint64_t> g_last_owner{0};
}  // namespace

OwnerId Lifetimes::next_id() {
  const OwnerId id{++g_last_owner};
  alive_.insert(id);
  return id;
}

void Lifetimes::retire(OwnerId id) {
  // Erased before the listeners run, so alive() is already false when they ask. Retiring twice, or
  // retiring 0, notifies nobody.
  if (alive_.erase(id) == 0) return;
  release(id);
}

SubscriptionId Lifetimes::subscribe(Listener listener) {
  const SubscriptionId token{++last_token_};
  listeners_.emplace_back(token, std::move(listener));
  return token;
}

void Lifetimes::unsubscribe(SubscriptionId token) {
  std::erase_if(listeners_, [token](const auto& l) { return l.first == token; });
}

void Lifetimes::release(OwnerId id) {
  // Copy: a listener may subscribe or unsubscribe while we notify.
  auto copy = listeners_;
  for (auto& [token, fn] : copy) fn(id);
}

}  // namespace eng
