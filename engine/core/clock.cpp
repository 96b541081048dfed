/*
 * Steps a run's clock frame by frame and draws its replayable random numbers. Both advance methods
 * shift now into previous and previous into earlier before moving on, and DueScope tests a due
 * time against that window to decide what base_us() returns.
 */
#include "engine/core/clock.h"

#include <utility>

namespace eng {

void Clock::set_wall_seconds(int64_t epoch_seconds) {
  wall_base_s_ = epoch_seconds;
  wall_base_us_ = now_us_ + held_us_;
}

void Clock::advance_frame() {
  earlier_us_ = previous_us_;
  previous_us_ = now_us_;
  ++frame_;
  now_us_ = frame_start_us(frame_);
}

void Clock::advance_to(int64_t us) {
  earlier_us_ = previous_us_;
  previous_us_ = now_us_;
  ++frame_;
  if (us > now_us_) now_us_ = us;
}

Clock::DueScope::DueScope(const Clock& clock, int64_t due_us)
    : clock_(clock), saved_due_(clock.due_), saved_us_(clock.due_us_) {
  // A due time outside the window clears the flag, so base_us() falls back to now.
  clock.due_ = due_us >= clock.earlier_us_ && due_us <= clock.now_us_;
  clock.due_us_ = due_us;
}

Clock::DueScope::~DueScope() {
  clock_.due_ = saved_due_;
  clock_.due_us_ = saved_us_;
}

int Random::range(int lo, int hi) {
  if (lo > hi) std::swap(lo, hi);
  // Own mapping instead of std::uniform_int_distribution: its output differs between
  // standard libraries, and replays must not.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
  // Draws at or above this multiple of span are redrawn; otherwise the modulo would favour low
  // remainders.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t v;
  do {
    v = gen_();
  } while (v >= limit);
  return static_cast<int>(lo + static_cast<int64_t>(v % span));
}

double Random::unit() { return static_cast<double>(gen_() >> 11) * (1.0 / 9007199254740992.0); }

}  // namespace eng
