#pragma once
#include <cstdint>
#include <functional>
#include <unordered_set>
#include <vector>

#include "engine/core/id.h"

namespace eng {

// Everything that acts on something (tweens, timers, touch focus, bodies, sounds)
// is keyed by its owner's id. Releasing an id cancels all of it in one call.
using OwnerId = Id<struct OwnerTag>;
// A service's subscription to releases.
using SubscriptionId = Id<struct SubscriptionTag>;

// A run's owners (RunContext::lifetimes). Ids come from one counter for the whole program, so
// an id of a run that has gone never names an owner of a later one.
class Lifetimes {
 public:
  using Listener = std::function<void(OwnerId)>;
  // The current run's; throws std::logic_error outside a run.
  static Lifetimes& instance();

  // A new owner, alive until retired.
  OwnerId next_id();
  // Services subscribe once; the token unsubscribes.
  SubscriptionId subscribe(Listener listener);
  void unsubscribe(SubscriptionId token);
  // Cancels everything keyed by the id; the owner lives on.
  void release(OwnerId id);
  // The owner is gone: everything keyed by it is cancelled, and nothing new may key by it.
  void retire(OwnerId id);
  // Retires the id in the current run; an owner that outlives its run (or was made in another)
  // has nothing left to cancel there.
  static void retire_in_run(OwnerId id);
  // False for an owner that is gone; services refuse to start work for it. 0 (no owner) is alive.
  bool alive(OwnerId id) const { return !id || alive_.contains(id); }

 private:
  std::unordered_set<OwnerId> alive_;
  uint64_t last_token_ = 0;
  std::vector<std::pair<SubscriptionId, Listener>> listeners_;
};

// An owner that is not a display object (a module's state, a step): releases its id
// when it goes, so nothing keyed by it outlives it.
class Owner {
 public:
  Owner() : id_(Lifetimes::instance().next_id()) {}
  ~Owner() { Lifetimes::retire_in_run(id_); }
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;
  OwnerId id() const { return id_; }
  // Cancels everything keyed by this owner and keeps the owner usable.
  void cancel_all() { Lifetimes::instance().release(id_); }

 private:
  OwnerId id_;
};

}  // namespace eng
