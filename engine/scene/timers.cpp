/*
 * Fires delayed and repeating callbacks against a Clock, counting in microseconds. start() appends
 * a timer and update() walks the list, firing what is due. Cancelling only marks an entry dead,
 * and update() erases it after its walk. Timers started during the walk wait in added_, so the
 * walked list keeps its storage.
 */
#include "engine/scene/timers.h"

#include <algorithm>
#include <cmath>

#include "engine/core/errors.h"

namespace eng {

Timers::Timers(const Clock& clock) : clock_(clock) {
  lifetime_token_ = Lifetimes::instance().subscribe([this](OwnerId id) { cancel_owner(id); });
}

Timers::~Timers() { Lifetimes::instance().unsubscribe(lifetime_token_); }

TimerId Timers::start(double delay_ms, std::function<void(const TimerEvent&)> fn, int repeat, OwnerId owner) {
  // Nothing may run later for an owner that is already gone.
  if (!Lifetimes::instance().alive(owner)) return {};
  // A negative delay counts as zero; 1.5 ms becomes 1500 us.
  const int64_t period = std::max<int64_t>(0, static_cast<int64_t>(std::llround(delay_ms * 1000.0)));
  const TimerId id{++last_id_};
  Timer t{id, clock_.base_us() + period, period, std::max(0, repeat), 0, owner, std::move(fn), false, false, 0,
          clock_.frame()};
  (updating_ ? added_ : timers_).push_back(std::move(t));
  return id;
}

TimerId Timers::after(double delay_ms, std::function<void()> fn, OwnerId owner) {
  return start(
      delay_ms, [f = std::move(fn)](const TimerEvent&) { f(); }, 1, owner);
}

Timers::Timer* Timers::find(TimerId id) {
  for (auto* list : {&timers_, &added_})
    for (auto& t : *list)
      if (t.id == id && !t.dead) return &t;
  return nullptr;
}

const Timers::Timer* Timers::find(TimerId id) const { return const_cast<Timers*>(this)->find(id); }

void Timers::cancel(TimerId id) {
  if (auto* t = find(id)) t->dead = true;
}

void Timers::cancel_owner(OwnerId owner) {
  if (!owner) return;
  for (auto* list : {&timers_, &added_})
    for (auto& t : *list)
      if (t.owner == owner) t.dead = true;
}

void Timers::pause(TimerId id) {
  if (auto* t = find(id); t && !t->paused) {
    t->paused = true;
    // An overdue timer keeps zero remaining, so it is due as soon as it is resumed.
    t->remaining_us = std::max<int64_t>(0, t->due_us - clock_.now_us());
  }
}

void Timers::resume(TimerId id) {
  if (auto* t = find(id); t && t->paused) {
    t->paused = false;
    t->due_us = clock_.now_us() + t->remaining_us;
  }
}

bool Timers::active(TimerId id) const { return find(id) != nullptr; }

size_t Timers::count() const {
  size_t n = 0;
  for (auto* list : {&timers_, &added_})
    for (auto& t : *list) n += t.dead ? 0 : 1;
  return n;
}

void Timers::update() {
  updating_ = true;
  const int64_t now = clock_.now_us();
  // Index loop: callbacks may cancel entries (marked dead) but never reallocate timers_.
  for (size_t i = 0; i < timers_.size(); ++i) {
    Timer& t = timers_[i];
    // A timer started this frame waits for a later one, even with no delay.
    if (t.dead || t.paused || t.due_us > now || t.created_frame == clock_.frame()) continue;
    ++t.fired;
    // Saved before due_us advances, because the callback runs under the time of this firing.
    const int64_t due = t.due_us;
    const bool last = t.repeat != 0 && t.fired >= t.repeat;
    // Settled before the callback, so a last firing already reads as inactive there. A 50 ms timer
    // due at 100 and first seen at 230 fires once and moves to 150, then catches up one firing per
    // frame. A zero period still advances by 1 us.
    if (last)
      t.dead = true;
    else
      t.due_us += std::max<int64_t>(t.period_us, 1);
    TimerEvent ev{t.id, t.fired};
    auto fn = t.fn;  // the entry may be cancelled from inside
    Clock::DueScope scope(clock_, due);
    guarded("timer", [&] { fn(ev); });
  }
  updating_ = false;
  std::erase_if(timers_, [](const Timer& t) { return t.dead; });
  for (auto& t : added_) timers_.push_back(std::move(t));
  added_.clear();
}

}  // namespace eng
