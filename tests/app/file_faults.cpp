/*
 * Puts its own definitions of some C library file calls in front of the real ones and makes a
 * chosen step fail or end the process. A write-mode fopen under the armed folder records the
 * stream and its descriptor, which is how later calls that are given no path recognise the file.
 * Such a call asks fault_at, then either reports an error through errno or goes on to the real
 * function found by real(). The fault stays armed until it is disarmed or replaced, so a second
 * attempt fails as well.
 */
#include "tests/app/file_faults.h"

#include <dlfcn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

namespace tavimo::testing {

namespace {

struct Armed {
  bool on = false;
  std::string dir;
  FileStep step = FileStep::Open;
  FaultKind kind = FaultKind::Fail;
  std::set<FILE*> files;
  std::set<int> fds;
  int seen = 0;
};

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
  // readlink adds no terminator, so one byte of the buffer is kept free for it.
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  return under_dir(target);
}

template <typename Fn>
Fn real(const char* name) {
  // RTLD_NEXT looks past this definition to the following one; calling the function by name would
  // only come back to the wrapper.
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// True when this step is the one to fail; dies here for a crash.
bool fault_at(FileStep step) {
  Armed& a = armed();
  // Counted before the comparison, so steps that pass are in the total too.
  ++a.seen;
  if (a.step != step) return false;
  // A write crash is left to fwrite, which first has to put half the bytes in the file.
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
    case FileStep::Flush:
      return "flush";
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
  // The reset comes first: it zeroes the step count and forgets streams recorded under an earlier
  // fault.
  a = Armed{};
  a.on = true;
  a.dir = dir;
  a.step = step;
  a.kind = kind;
}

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

FILE* fopen(const char* path, const char* mode) {
  static auto next = real<FILE* (*)(const char*, const char*)>("fopen");
  const bool writing = mode && (mode[0] == 'w' || mode[0] == 'a');
  if (writing && under_dir(path)) {
    if (fault_at(FileStep::Open)) {
      errno = ENOSPC;
      return nullptr;
    }
    FILE* f = next(path, mode);
    if (f) {
      armed().files.insert(f);
      armed().fds.insert(fileno(f));
    }
    return f;
  }
  return next(path, mode);
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* f) {
  static auto next = real<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
  // With size 1, count is a number of bytes, so count / 2 tears the write: 9 bytes become 4.
  if (armed().on && armed().files.count(f) && size == 1 && fault_at(FileStep::Write)) {
    const size_t half = next(data, 1, count / 2, f);
    if (armed().kind == FaultKind::Crash) {
      // _exit does not flush streams, so without this the torn half would be lost in the buffer.
      fflush(f);
      _exit(tavimo::testing::kCrashExitCode);
    }
    errno = ENOSPC;
    return half;
  }
  return next(data, size, count, f);
}

int fflush(FILE* f) {
  static auto next = real<int (*)(FILE*)>("fflush");
  if (f && armed().on && armed().files.count(f) && fault_at(FileStep::Flush)) {
    errno = ENOSPC;
    return EOF;
  }
  return next(f);
}

int fsync(int fd) {
  static auto next = real<int (*)(int)>("fsync");
  if (armed().on && armed().fds.count(fd) && fault_at(FileStep::Sync)) {
    errno = EIO;
    return -1;
  }
  if (armed().on && !armed().fds.count(fd) && is_folder_under_dir(fd) && fault_at(FileStep::SyncFolder)) {
    errno = EIO;
    return -1;
  }
  return next(fd);
}

int fclose(FILE* f) {
  static auto next = real<int (*)(FILE*)>("fclose");
  if (armed().on && armed().files.count(f)) {
    // Forgotten while fileno(f) is still valid, since the stream and its number may be reused
    // after the real close.
    armed().files.erase(f);
    armed().fds.erase(fileno(f));
    if (fault_at(FileStep::Close)) {
      // The stream is really closed even when an error is reported, so no descriptor leaks.
      next(f);
      errno = EIO;
      return EOF;
    }
  }
  return next(f);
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
