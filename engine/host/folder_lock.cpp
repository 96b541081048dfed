/*
 * Takes an exclusive flock on a regular file in the folder and keeps its descriptor open for as
 * long as the lock is held.
 */
#include "engine/host/folder_lock.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace eng::host {

FolderLock::~FolderLock() {
  if (fd_ >= 0) close(fd_);  // closing releases the lock
}

FolderLock::Outcome FolderLock::take(const std::string& folder, std::string& reason) {
  // A repeat call keeps the first lock, whatever folder it names.
  if (fd_ >= 0) return Outcome::Held;
  const std::string path = (std::filesystem::path(folder) / kFileName).string();
  // No link followed, and no wait on a FIFO put in its place.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    reason = path + ": " + std::strerror(errno);
    return Outcome::Failed;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    reason = path + ": not a regular file";
    return Outcome::Failed;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, since close may overwrite errno, which tells a lock held elsewhere from a real
    // failure.
    const int err = errno;
    close(fd);
    if (err == EWOULDBLOCK) return Outcome::Elsewhere;
    reason = path + ": " + std::strerror(err);
    return Outcome::Failed;
  }
  fd_ = fd;
  return Outcome::Held;
}

}  // namespace eng::host
