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

  // Wall clock in whole seconds since the epoch; moves with simulated time.
  int64_t wall_seconds() const { return wall_base_s_ + (now_us_ - wall_base_us_) / 1000000; }
  void set_wall_seconds(int64_t epoch_seconds);
  void jump_wall_seconds(int64_t delta) { wall_base_s_ += delta; }

  // Advances to the start of the next frame (simulated runs).
  void advance_frame();
  // Advances to an explicit time (windowed runs feed real elapsed time).
  void advance_to(int64_t us);

 private:
  int64_t now_us_ = 0;
  int64_t frame_ = 0;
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
