#pragma once
#include <cstdint>
#include <random>

namespace eng {

// The one clock of a run. In simulated mode time only moves when the frame loop
// advances it, so a replay lands every timer on the same frame.
class Clock {
 public:
  // Frame k of a 60 Hz run begins at k * 1000000 / 60 microseconds, exactly.
  static constexpr int64_t frame_start_us(int64_t frame) { return frame * 1000000 / 60; }

  int64_t now_us() const { return now_us_; }
  double now_ms() const { return static_cast<double>(now_us_) / 1000.0; }
  int64_t frame() const { return frame_; }

  // Wall clock in whole seconds since the epoch; moves with simulated time, and on its own
  // while the game's time stands still (the app suspended).
  int64_t wall_seconds() const { return wall_base_s_ + (now_us_ + held_us_ - wall_base_us_) / 1000000; }
  void set_wall_seconds(int64_t epoch_seconds);
  void jump_wall_seconds(int64_t delta) { wall_base_s_ += delta; }
  // Time that passes for the wall clock only.
  void pass_wall_time(int64_t us) { held_us_ += us > 0 ? us : 0; }

  // Where timers and tweens started now count from: the moment the timer or transition being
  // handled was due, else now. A chain of them then keeps its rhythm instead of slipping by
  // each frame's lateness.
  int64_t base_us() const { return due_ ? due_us_ : now_us_; }

  // While alive, base_us() is `due_us`: set around the callback of something due then. Things
  // run at most two frames after they are due (one started in the frame it was due waits a
  // frame); a due time older than that (a repeating timer that fell behind) counts from now.
  class DueScope {
   public:
    DueScope(const Clock& clock, int64_t due_us);
    ~DueScope();
    DueScope(const DueScope&) = delete;
    DueScope& operator=(const DueScope&) = delete;

   private:
    const Clock& clock_;
    bool saved_due_;
    int64_t saved_us_;
  };

  // Advances to the start of the next frame (simulated runs).
  void advance_frame();
  // Advances to an explicit time (windowed runs feed real elapsed time).
  void advance_to(int64_t us);

 private:
  int64_t now_us_ = 0;
  int64_t previous_us_ = 0;  // the previous frame's time
  int64_t earlier_us_ = 0;   // the frame's before that
  int64_t frame_ = 0;
  int64_t held_us_ = 0;  // wall time passed while the game's time stood still
  // The handled callback's due time (see DueScope); dispatch state, not the clock's value.
  mutable bool due_ = false;
  mutable int64_t due_us_ = 0;
  int64_t wall_base_s_ = 0;
  int64_t wall_base_us_ = 0;
};

// The one random generator of a run; seeded, so a replay draws the same numbers.
class Random {
 public:
  explicit Random(uint64_t seed = 1) : gen_(seed) {}
  void seed(uint64_t s) { gen_.seed(s); }
  // A whole number uniformly drawn from [lo, hi], both included.
  int range(int lo, int hi);
  // A fraction in [0, 1).
  double unit();

 private:
  std::mt19937_64 gen_;
};

}  // namespace eng
