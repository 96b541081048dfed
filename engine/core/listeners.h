#pragma once
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/id.h"

namespace eng {

using ListenerId = Id<struct ListenerTag>;  // the default names none

// A list of callbacks that may add or remove listeners while it is being dispatched:
// removals take effect at once, additions from the next dispatch on.
template <typename... Args>
class Listeners {
 public:
  using Fn = std::function<bool(Args...)>;
  ListenerId add(Fn fn) {
    const ListenerId id{++last_};
    entries_.push_back({id, std::move(fn), false});
    return id;
  }
  void remove(ListenerId id) {
    for (auto& e : entries_)
      if (e.id == id) e.dead = true;
    if (depth_ == 0) compact();
  }
  bool empty() const {
    return std::none_of(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.dead; });
  }
  // Calls each listener until one returns true; returns whether one did.
  bool dispatch_until_handled(Args... args) { return run(true, args...); }
  void dispatch(Args... args) { run(false, args...); }

 private:
  struct Entry {
    ListenerId id;
    Fn fn;
    bool dead;
  };
  bool run(bool stop_when_handled, Args... args) {
    ++depth_;
    bool handled = false;
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
      if (entries_[i].dead) continue;
      auto fn = entries_[i].fn;
      if (fn(args...)) {
        handled = true;
        if (stop_when_handled) break;
      }
    }
    if (--depth_ == 0) compact();
    return handled;
  }
  void compact() {
    std::erase_if(entries_, [](const Entry& e) { return e.dead; });
  }
  std::vector<Entry> entries_;
  uint64_t last_ = 0;
  int depth_ = 0;
};

}  // namespace eng
