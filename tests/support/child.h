#pragma once
// A piece of a test run in a forked child: one that could hang is ended by an alarm, and one
// that needs file permissions to apply runs as an unprivileged user even when the tests run as
// root (root reads a file of mode 000 as any other).
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>

namespace tavimo::testing {

// The user a root test run becomes for permissions to count.
inline constexpr uid_t kNobody = 65534;
// The child could not give up root.
inline constexpr int kCannotDropRoot = 97;

struct ChildOptions {
  bool unprivileged = false;  // as kNobody when started as root
  unsigned seconds = 30;      // then SIGALRM ends it
  size_t data_limit = 0;      // RLIMIT_DATA in bytes, 0: none (AddressSanitizer needs none)
  std::string stderr_file;    // where its error output goes, empty: the test's own
};

// The child's exit code, or 128 + the signal that ended it.
inline int run_in_child(const std::function<int()>& body, const ChildOptions& o = {}) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (o.unprivileged && geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
          setresuid(kNobody, kNobody, kNobody) != 0)
        _exit(kCannotDropRoot);
    }
    if (o.data_limit > 0) {
      const rlimit limit{o.data_limit, o.data_limit};
      setrlimit(RLIMIT_DATA, &limit);
    }
    if (!o.stderr_file.empty() && !std::freopen(o.stderr_file.c_str(), "w", stderr)) _exit(98);
    alarm(o.seconds);
    // Whatever happens, the child never returns into the test program's own run.
    int rc = 99;
    try {
      rc = body();
    } catch (...) {
    }
    std::fflush(nullptr);
    _exit(rc);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Built with AddressSanitizer, whose shadow memory no data limit leaves room for.
inline constexpr bool kAddressSanitizer =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

}  // namespace tavimo::testing
