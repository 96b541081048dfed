#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/lifetime.h"

namespace eng {

using TimerId = Id<struct TimerTag>;  // the default names none

struct TimerEvent {
  TimerId id;
  int count = 0;  // firings so far, this one included
};

// One-shot and repeating timers on simulated time. A timer fires at most once a frame, on
// the first frame at or after it is due; a repeating timer's next due time counts from its
// last due time, and one started inside a timer's callback counts from that timer's due time.
// A cancelled timer never fires again, even when cancelled by a callback running in the same
// frame.
class Timers {
 public:
  explicit Timers(const Clock& clock);
  ~Timers();
  Timers(const Timers&) = delete;
  Timers& operator=(const Timers&) = delete;

  // repeat: 1 fires once, n fires n times, 0 forever. owner != 0: cancelled when the owner goes.
  TimerId start(double delay_ms, std::function<void(const TimerEvent&)> fn, int repeat = 1, OwnerId owner = {});
  TimerId after(double delay_ms, std::function<void()> fn, OwnerId owner = {});
  void cancel(TimerId id);
  void cancel_owner(OwnerId owner);
  void pause(TimerId id);
  void resume(TimerId id);
  bool active(TimerId id) const;
  size_t count() const;

  // Fires every due timer; called once a frame.
  void update();

 private:
  struct Timer {
    TimerId id;
    int64_t due_us;
    int64_t period_us;
    int repeat;
    int fired = 0;
    OwnerId owner;
    std::function<void(const TimerEvent&)> fn;
    bool dead = false;
    bool paused = false;
    int64_t remaining_us = 0;  // while paused
    int64_t created_frame;
  };
  Timer* find(TimerId id);
  const Timer* find(TimerId id) const;

  const Clock& clock_;
  std::vector<Timer> timers_;
  std::vector<Timer> added_;  // started during update(): join after it
  bool updating_ = false;
  uint64_t last_id_ = 0;
  SubscriptionId lifetime_token_;
};

}  // namespace eng
