// Runs a program and writes what the kernel accounted for it: wall seconds, CPU seconds (user +
// system), peak resident KiB and its exit status, on one line of OUT.
//   tavimo_bare_measure OUT PROGRAM [ARG...]
// A process's peak includes the memory of whoever executed it (Linux keeps the larger of the
// two at exec), so a large benchmark process measures through this small one.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <cstdio>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  timespec t0{}, t1{};
  clock_gettime(CLOCK_MONOTONIC, &t0);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[2], &actions, nullptr, argv + 2, environ) != 0) return 3;
  rusage ru{};
  int status = 0;
  if (wait4(pid, &status, 0, &ru) != pid) return 3;
  clock_gettime(CLOCK_MONOTONIC, &t1);
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) return 3;
  const double wall = static_cast<double>(t1.tv_sec - t0.tv_sec) + static_cast<double>(t1.tv_nsec - t0.tv_nsec) * 1e-9;
  const double cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                     static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
  std::fprintf(out, "%.6f %.6f %ld %d\n", wall, cpu, ru.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  std::fclose(out);
  return 0;
}
