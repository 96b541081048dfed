/*
 * Stands in front of the C library's open, open64, write, fsync, close and rename, and passes
 * calls on to the real ones. A file created under the armed folder has its descriptor followed,
 * and later calls on it count as steps. At the armed step the call reports an error or the process
 * ends. One record for the whole process holds this state, so a fault must be armed before the
 * file is opened.
 */
#include "tests/shell/file_faults.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <set>

namespace tavimo::testing {

namespace {

struct Armed {
  bool on = false;
  std::string dir;
  FileStep step = FileStep::Open;
  FaultKind kind = FaultKind::Fail;
  std::set<int> fds;  // the temporary files being written
  int seen = 0;
};

// Built on first use, since another global's constructor may open a file, and so land here, before
// this file's own globals are ready.
Armed& armed() {
  static Armed a;
  return a;
}

bool under_dir(const char* path) {
  const Armed& a = armed();
  return a.on && path && std::strncmp(path, a.dir.c_str(), a.dir.size()) == 0;
}

// An open folder, the armed one or one inside it.
bool is_folder_under_dir(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  return under_dir(target);
}

template <typename Fn>
Fn real(const char* name) {
  // RTLD_NEXT looks past the wrappers below; calling the function by its name would only come back
  // to them.
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// True when this step is the one to fail; dies here for a crash.
bool fault_at(FileStep step) {
  Armed& a = armed();
  ++a.seen;
  if (a.step != step) return false;
  // A crash at Write is left to write(), which first has to write half the bytes.
  if (a.kind == FaultKind::Crash && step != FileStep::Write) _exit(kCrashExitCode);
  return true;
}

}  // namespace

const char* to_string(FileStep step) {
  switch (step) {
    case FileStep::Open:
      return "open";
    case FileStep::Write:
      return "write";
    case FileStep::Sync:
      return "sync";
    case FileStep::Close:
      return "close";
    case FileStep::Rename:
      return "rename";
    case FileStep::SyncFolder:
      return "sync_folder";
  }
  return "?";
}

void arm_file_fault(const std::string& dir, FileStep step, FaultKind kind) {
  Armed& a = armed();
  a = Armed{};
  a.on = true;
  a.dir = dir;
  a.step = step;
  a.kind = kind;
}

// This clears the count as well, so file_steps_seen() has to be read before it.
void disarm_file_faults() { armed() = Armed{}; }
int file_steps_seen() { return armed().seen; }

}  // namespace tavimo::testing

using tavimo::testing::armed;
using tavimo::testing::fault_at;
using tavimo::testing::FaultKind;
using tavimo::testing::FileStep;
using tavimo::testing::is_folder_under_dir;
using tavimo::testing::real;
using tavimo::testing::under_dir;

extern "C" {

namespace {

int open_armed(int (*next)(const char*, int, ...), const char* path, int flags, mode_t mode) {
  if ((flags & O_CREAT) && under_dir(path)) {
    if (fault_at(FileStep::Open)) {
      errno = ENOSPC;
      return -1;
    }
    const int fd = next(path, flags, mode);
    if (fd >= 0) armed().fds.insert(fd);
    return fd;
  }
  return next(path, flags, mode);
}

// Callers pass a mode only with O_CREAT; reading an argument that was not passed is undefined.
mode_t mode_of(int flags, va_list args) { return (flags & O_CREAT) ? static_cast<mode_t>(va_arg(args, unsigned)) : 0; }

}  // namespace

int open(const char* path, int flags, ...) {
  static auto next = real<int (*)(const char*, int, ...)>("open");
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  return open_armed(next, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  static auto next = real<int (*)(const char*, int, ...)>("open64");
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  return open_armed(next, path, flags, mode);
}

ssize_t write(int fd, const void* data, size_t count) {
  static auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
  if (armed().on && armed().fds.count(fd) && fault_at(FileStep::Write)) {
    // A short count is a legal result, so a caller that retries the rest meets the fault again: 9
    // bytes go as 4, 2, 1 and 1, and the last single byte gives -1 with ENOSPC.
    const ssize_t half = count > 1 ? next(fd, data, count / 2) : 0;
    if (armed().kind == FaultKind::Crash) _exit(tavimo::testing::kCrashExitCode);
    errno = ENOSPC;
    return half > 0 ? half : -1;
  }
  return next(fd, data, count);
}

int fsync(int fd) {
  static auto next = real<int (*)(int)>("fsync");
  if (armed().on && armed().fds.count(fd) && fault_at(FileStep::Sync)) {
    errno = EIO;
    return -1;
  }
  // Only descriptors opened with O_CREAT are followed, so the folder's own is recognised by its
  // path instead.
  if (armed().on && !armed().fds.count(fd) && is_folder_under_dir(fd) && fault_at(FileStep::SyncFolder)) {
    errno = EIO;
    return -1;
  }
  return next(fd);
}

int close(int fd) {
  static auto next = real<int (*)(int)>("close");
  if (armed().on && armed().fds.count(fd)) {
    // Forgotten before the fault, because the system may give the same number to an unrelated file
    // next.
    armed().fds.erase(fd);
    if (fault_at(FileStep::Close)) {
      // Really closed although an error is reported, so the descriptor does not leak.
      next(fd);
      errno = EIO;
      return -1;
    }
  }
  return next(fd);
}

int rename(const char* from, const char* to) noexcept {
  static auto next = real<int (*)(const char*, const char*)>("rename");
  if (under_dir(from) && fault_at(FileStep::Rename)) {
    errno = EIO;
    return -1;
  }
  return next(from, to);
}

}  // extern "C"
