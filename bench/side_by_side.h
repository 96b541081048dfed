#pragma once
// Side-by-side measurement: the game's code (A) and a bare-library baseline (B) doing the same
// work, in turn A B A B (the first of each pair alternating), so drift in a shared machine hits
// both alike. Figures are medians; the ratio is the median of the pair-by-pair ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

namespace bench {

inline double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

inline double wall_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// CPU time of the whole process, every thread (driver and audio threads included).
inline double process_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// CPU time of the calling thread alone.
inline double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Pairs {
  std::vector<double> a, b;
  void add(double ours, double bare) {
    a.push_back(ours);
    b.push_back(bare);
  }
  double ratio() const {
    std::vector<double> r;
    for (size_t i = 0; i < a.size(); ++i)
      if (b[i] > 0) r.push_back(a[i] / b[i]);
    return median(r);
  }
  double ours() const { return median(a); }
  double bare() const { return median(b); }
};

// Runs `ours` and `bare` `pairs` times in turn; each returns its figure (seconds, bytes...).
template <typename A, typename B>
Pairs side_by_side(int pairs, A&& ours, B&& bare) {
  Pairs p;
  for (int i = 0; i < pairs; ++i) {
    double a = 0, b = 0;
    if (i % 2 == 0) {
      a = ours();
      b = bare();
    } else {
      b = bare();
      a = ours();
    }
    p.add(a, b);
  }
  return p;
}

// One row of the one-page table: what is compared, the ratio ours / bare, and our absolute
// figure with the bare one beside it, in `unit`. The table printer reads these counters.
inline void report(benchmark::State& state, const std::string& row, const Pairs& p, double scale,
                   const std::string& unit) {
  state.SetLabel(row + "|" + unit);
  state.counters["ratio"] = p.ratio();
  state.counters["ours"] = p.ours() * scale;
  state.counters["bare"] = p.bare() * scale;
  state.counters["pairs"] = static_cast<double>(p.a.size());
}

}  // namespace bench
