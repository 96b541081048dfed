#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/lifetime.h"

namespace eng {

// Saves without the frame waiting for the disk. One writer thread takes the saves in the order
// they were made, each with the bytes it had when it was made, and writes it crash-safely
// (files::write_file_atomic); whether it was saved comes back in the frame, in poll(). Reads
// through the writer see the newest save of a file, pending or written.
//
// Immediate mode writes at once on the calling thread and answers before save() returns: the
// replays, which must write exactly when they did, and a page, which has no threads.
class FileWriter {
 public:
  enum class Mode { Thread, Immediate };
  // The bytes of a save made on the writer's thread (a picture's encoding); nothing when they
  // cannot be made, which it reports itself.
  using Make = std::function<std::optional<std::string>()>;
  using Done = std::function<void(bool saved)>;

  explicit FileWriter(Mode mode);
  // Writes everything it holds first: no save is lost. No answer runs from here on.
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  Mode mode() const { return mode_; }

  // Saves CONTENT at PATH. DONE, when given, gets the result in a later poll(), unless its
  // owner has gone or been released by then. False only when a write at once failed.
  bool save(const std::string& path, std::string content, OwnerId owner = {}, Done done = nullptr);
  // Saves what MAKE returns, made on the writer's thread.
  bool save_made(const std::string& path, Make make, OwnerId owner = {}, Done done = nullptr);

  // PATH as the newest save left it: the content of a pending save, else the file (waiting for
  // a pending save whose bytes are still being made).
  std::optional<std::string> read(const std::string& path);
  // A regular file at PATH, or a save pending for it.
  bool exists(const std::string& path);
  // A save of PATH taken and not yet written.
  bool holds(const std::string& path) const;

  // Waits until every save taken so far is done (before the game is suspended or closes).
  void flush();
  // In the frame: the answers of the saves done since, in the order they were made.
  void poll();
  // Saves taken and not yet written.
  size_t pending() const;

 private:
  using SaveId = Id<struct SaveTag>;
  struct Job {
    SaveId id;
    std::string path;
    std::shared_ptr<const std::string> content;  // or made by `make`
    Make make;
  };
  struct Pending {
    int count = 0;
    std::shared_ptr<const std::string> newest;  // null while the newest save's bytes are being made
  };
  struct Answer {
    OwnerId owner;
    Done done;
  };

  bool take(Job job, OwnerId owner, Done done);
  static bool write(const Job& job);
  void loop();
  void on_release(OwnerId id);

  Mode mode_;
  uint64_t next_id_ = 0;
  // The answers' callbacks, touched on the frame's thread only.
  std::map<SaveId, Answer> answers_;
  SubscriptionId lifetime_token_;

  mutable std::mutex m_;
  std::condition_variable wake_;  // the writer: a job or the stop
  std::condition_variable idle_;  // the waiters: a job done
  std::deque<Job> queue_;
  std::unordered_map<std::string, Pending> pending_;
  std::vector<std::pair<SaveId, bool>> results_;
  size_t in_flight_ = 0;  // taken and not yet done, the one being written included
  bool stop_ = false;
  std::thread thread_;  // started with the first save
};

}  // namespace eng
