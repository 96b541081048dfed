// Runs a program and writes what the kernel accounted for it: wall seconds, CPU seconds (user +
// system), peak resident KiB and its exit status, on one line of OUT; then the wall seconds to
// the program's "first frame: cpu SECONDS" line on stdout and the CPU seconds that line gives
// (-1 -1 when it wrote none), so a launch is told from the teardown after it.
//   tavimo_bare_measure OUT PROGRAM [ARG...]
// A process's peak includes the memory of whoever executed it (Linux keeps the larger of the
// two at exec), so a large benchmark process measures through this small one.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

extern char** environ;

namespace {

double since(const timespec& t0) {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec - t0.tv_sec) + static_cast<double>(t.tv_nsec - t0.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  int out_pipe[2];
  if (pipe(out_pipe) != 0) return 3;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
  posix_spawn_file_actions_addclose(&actions, out_pipe[1]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  timespec t0{};
  clock_gettime(CLOCK_MONOTONIC, &t0);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[2], &actions, nullptr, argv + 2, environ) != 0) return 3;
  close(out_pipe[1]);
  // Its stdout, read to the end (it closes at exit): the first frame's line is timed as it comes.
  double first_wall = -1, first_cpu = -1;
  std::string line;
  char buf[4096];
  for (ssize_t n; (n = read(out_pipe[0], buf, sizeof buf)) != 0;) {
    if (n < 0) break;
    for (ssize_t i = 0; i < n && first_wall < 0; ++i) {
      if (buf[i] != '\n') {
        line += buf[i];
        continue;
      }
      if (std::sscanf(line.c_str(), "first frame: cpu %lf", &first_cpu) == 1) first_wall = since(t0);
      line.clear();
    }
  }
  close(out_pipe[0]);
  rusage ru{};
  int status = 0;
  if (wait4(pid, &status, 0, &ru) != pid) return 3;
  const double wall = since(t0);
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) return 3;
  const double cpu = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                     static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
  std::fprintf(out, "%.6f %.6f %ld %d %.6f %.6f\n", wall, cpu, ru.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1,
               first_wall, first_wall < 0 ? -1.0 : first_cpu);
  std::fclose(out);
  return 0;
}
