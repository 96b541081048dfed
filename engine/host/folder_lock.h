#pragma once
#include <string>

namespace eng::host {

// An advisory lock (flock) on a lock file in a folder, held until the object goes: one window
// game at a time plays on a saves folder, so two never write the same files.
class FolderLock {
 public:
  enum class Outcome {
    Held,       // this process holds the lock
    Elsewhere,  // another process holds it
    Failed,     // the lock file cannot be opened or locked (the reason says why)
  };
  // Beside the saved files; a recording's copy of the folder leaves it out.
  static constexpr const char* kFileName = ".lock";

  FolderLock() = default;
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Takes the lock on FOLDER without waiting. Opening the lock file creates it when missing and
  // changes nothing when it exists.
  Outcome take(const std::string& folder, std::string& reason);
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace eng::host
