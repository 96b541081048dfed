/*
 * Prints start-up phase times to stderr and the first frame's CPU time to stdout, each under its
 * own environment switch, looked up once and then kept.
 */
#include "engine/host/start_clock.h"

#include <time.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/identity.h"

namespace eng::host {

namespace {

// PROGRAM_SUFFIX, set to anything but empty or "0".
bool set(const char* suffix) {
  std::string name;
  // toupper needs a non-negative value, hence the unsigned char; a program "demo" gives
  // DEMO_START_TIMES.
  for (const char c : identity().program) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  name += std::string("_") + suffix;
  const char* v = std::getenv(name.c_str());
  return v && *v && std::string_view(v) != "0";
}

}  // namespace

void start_phase(const char* name) {
  using Clock = std::chrono::steady_clock;
  static const bool on = set("START_TIMES");
  // Set by the first call, so that phase prints about 0 ms.
  static const Clock::time_point t0 = Clock::now();
  static Clock::time_point last = t0;
  if (!on) return;
  const Clock::time_point now = Clock::now();
  std::fprintf(stderr, "start: %-28s %8.2f ms (+%.2f)\n", name,
               std::chrono::duration<double, std::milli>(now - t0).count(),
               std::chrono::duration<double, std::milli>(now - last).count());
  // Phases ending at 5 and 12 ms print (+7.00) for the second.
  last = now;
}

bool exit_after_first_frame() {
  static const bool on = set("EXIT_AFTER_FIRST_FRAME");
  return on;
}

void first_frame_presented() {
  start_phase("first frame presented");
  if (!exit_after_first_frame()) return;
  timespec cpu{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
  std::printf("first frame: cpu %.6f\n", static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9);
  // Into a pipe, stdout is buffered: unflushed, the line could arrive only after the teardown.
  std::fflush(stdout);
}

}  // namespace eng::host
