#pragma once
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "engine/platform/file_writer.h"

namespace tavimo::testing {

// Holds a writer inside a save until opened, so that what is pending behind it can be looked at.
class WriterGate {
 public:
  eng::FileWriter::Make make(std::string bytes) {
    return [this, bytes] {
      std::unique_lock lock(m_);
      entered_ = true;
      cv_.notify_all();
      cv_.wait(lock, [this] { return open_; });
      return std::optional<std::string>(bytes);
    };
  }
  void wait_entered() {
    std::unique_lock lock(m_);
    cv_.wait(lock, [this] { return entered_; });
  }
  void open() {
    std::lock_guard lock(m_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool entered_ = false, open_ = false;
};

}  // namespace tavimo::testing
