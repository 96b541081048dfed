#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/id.h"

namespace eng {

using AlertId = Id<struct AlertTag>;

// Native-style alerts: the call returns at once; the answer arrives later as an event.
struct AlertRecord {
  AlertId id;
  double t_ms = 0;
  std::string title, message;
  std::vector<std::string> buttons;
  std::optional<int> answer;  // 1-based button, 0 dismissed
};

class Alerts {
 public:
  // index: the chosen button from 1, or 0 when the alert was dismissed or cancelled.
  using Callback = std::function<void(int index)>;
  AlertId show(double t_ms, const std::string& title, const std::string& message, std::vector<std::string> buttons,
               Callback cb);
  // Closes an alert without an answer; its callback is not called.
  void cancel(AlertId id);
  bool is_open() const { return !open_.empty(); }
  // The alert on top (the one an answer goes to).
  const AlertRecord* top() const;
  // Answers the top alert; false when none is open or the button does not exist.
  bool answer(int button);
  bool dismiss();
  const std::vector<AlertRecord>& history() const { return history_; }

 private:
  struct Open {
    AlertId id;
    Callback cb;
  };
  bool finish(int value);
  std::vector<Open> open_;
  std::vector<AlertRecord> history_;
  uint64_t last_id_ = 0;
};

}  // namespace eng
