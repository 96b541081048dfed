/*
 * Turns saves into jobs and runs them either at once on the caller's thread or through a queue
 * drained by one writer thread. A queued job passes from take() to loop(), which leaves its result
 * in results_; poll() then matches that result by id to the callback kept in answers_. m_ guards
 * the queue, the pending table, the results and the counters shared with the writer. answers_ has
 * no lock, so saving, polling and releasing owners belong on one thread.
 */
#include "engine/platform/file_writer.h"

#include <exception>
#include <utility>

#include "engine/core/errors.h"
#include "engine/core/platform_traits.h"
#include "engine/platform/files.h"

namespace eng {

FileWriter::FileWriter(Mode mode) : mode_(mode) {
  if (!platform_traits().threads) mode_ = Mode::Immediate;
  lifetime_token_ = Lifetimes::instance().subscribe([this](OwnerId id) { on_release(id); });
}

FileWriter::~FileWriter() {
  Lifetimes::instance().unsubscribe(lifetime_token_);
  answers_.clear();
  {
    std::lock_guard lock(m_);
    stop_ = true;
  }
  wake_.notify_all();
  // The writer leaves only once its queue is empty.
  if (thread_.joinable()) thread_.join();
}

bool FileWriter::save(const std::string& path, std::string content, OwnerId owner, Done done) {
  Job job;
  job.path = path;
  job.content = std::make_shared<const std::string>(std::move(content));
  return take(std::move(job), owner, std::move(done));
}

bool FileWriter::save_made(const std::string& path, Make make, OwnerId owner, Done done) {
  Job job;
  job.path = path;
  job.make = std::move(make);
  return take(std::move(job), owner, std::move(done));
}

bool FileWriter::take(Job job, OwnerId owner, Done done) {
  if (!Lifetimes::instance().alive(owner)) done = nullptr;
  if (mode_ == Mode::Immediate) {
    const bool ok = write(job);
    if (done) done(ok);
    return ok;
  }
  job.id = SaveId{++next_id_};
  if (done) answers_[job.id] = Answer{owner, std::move(done)};
  {
    std::lock_guard lock(m_);
    // Counted per path: two queued saves of one file make the count 2, and the entry goes only
    // after the second write, so holds() stays true until then.
    Pending& p = pending_[job.path];
    ++p.count;
    // Null for a save_made() job, even over an older save's bytes: read() then waits rather than
    // return content that is already outdated.
    p.newest = job.content;
    queue_.push_back(std::move(job));
    ++in_flight_;
    if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
  }
  wake_.notify_one();
  return true;
}

bool FileWriter::write(const Job& job) {
  if (job.content) return files::write_file_atomic(job.path, *job.content);
  std::optional<std::string> bytes;
  try {
    if (job.make) bytes = job.make();
  } catch (const std::exception& e) {
    files::report_save_failure(job.path, e.what());
    return false;
  }
  return bytes && files::write_file_atomic(job.path, *bytes);
}

void FileWriter::loop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(m_);
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopped, and nothing is left to write
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    // Written without the lock, so that taking or reading other saves need not wait for the disk.
    const bool ok = write(job);
    {
      std::lock_guard lock(m_);
      auto it = pending_.find(job.path);
      if (it != pending_.end() && --it->second.count == 0) pending_.erase(it);
      results_.emplace_back(job.id, ok);
      --in_flight_;
    }
    idle_.notify_all();
  }
}

std::optional<std::string> FileWriter::read(const std::string& path) {
  {
    std::unique_lock lock(m_);
    auto it = pending_.find(path);
    if (it != pending_.end() && it->second.newest) return *it->second.newest;
    // The newest save's bytes are still being made: the file is read once they are written.
    idle_.wait(lock, [&] { return !pending_.contains(path); });
  }
  return files::read_file(path);
}

bool FileWriter::exists(const std::string& path) { return holds(path) || files::exists(path); }

bool FileWriter::holds(const std::string& path) const {
  std::lock_guard lock(m_);
  return pending_.contains(path);
}

void FileWriter::flush() {
  std::unique_lock lock(m_);
  idle_.wait(lock, [this] { return in_flight_ == 0; });
}

size_t FileWriter::pending() const {
  std::lock_guard lock(m_);
  return in_flight_;
}

void FileWriter::poll() {
  std::vector<std::pair<SaveId, bool>> done;
  {
    std::lock_guard lock(m_);
    // Swapped out so that the callbacks run without the lock: one that calls save() or flush()
    // takes the same mutex.
    done.swap(results_);
  }
  for (const auto& result : done) {
    // An earlier answer may have released this one's owner.
    auto it = answers_.find(result.first);
    if (it == answers_.end()) continue;
    // Moved out and erased before the call, since the callback may release owners and so change
    // answers_ through on_release().
    Done cb = std::move(it->second.done);
    answers_.erase(it);
    const bool saved = result.second;
    guarded("file", [&] { cb(saved); });
  }
}

void FileWriter::on_release(OwnerId id) {
  if (!id) return;
  std::erase_if(answers_, [id](const auto& entry) { return entry.second.owner == id; });
}

}  // namespace eng
