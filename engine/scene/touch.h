#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "engine/scene/node.h"

namespace eng {

struct TouchInput {
  int finger = 0;
  TouchPhase phase = TouchPhase::Began;
  float x = 0, y = 0;  // content points
};

// Delivers touches top-down through the display tree. A handler that returns false passes
// the touch on to what lies beneath; a group's handler sees touches on its children after
// their own handlers passed them. A finger with focus sends every event to its object.
class Touch {
 public:
  Touch();
  ~Touch();
  Touch(const Touch&) = delete;
  Touch& operator=(const Touch&) = delete;

  void queue(const TouchInput& input) { pending_.push_back(input); }
  // Runs the queued events against the tree; called at the start of a frame.
  void dispatch(Group& root);
  // Delivers one event at once (tests, the modal alert layer).
  bool deliver(Group& root, const TouchInput& input);

  // Ends every touch in progress with the cancel phase (to its holder, or where it last was)
  // and drops the queued ones; later events of a cancelled finger are dropped until it goes
  // down again. Asked for while a touch is being delivered, it waits until that delivery
  // returns.
  void cancel_all(Group& root);
  // Fingers down now (began, not yet ended or cancelled).
  size_t active() const { return fingers_.size(); }

  void set_focus(Node& node, int finger);
  void clear_focus(int finger);
  Node* focus(int finger) const;
  bool has_pending() const { return !pending_.empty(); }

 private:
  bool deliver_to(Node& node, TouchEvent& ev);
  bool deliver_now(Group& root, const TouchInput& input);
  void cancel_now(Group& root);
  struct Finger {
    float x_start = 0, y_start = 0;
    float x = 0, y = 0;  // last seen
    std::weak_ptr<Node> focus;
  };
  std::vector<TouchInput> pending_;
  std::map<int, Finger> fingers_;
  std::set<int> cancelled_;  // fingers cancelled while down: their later events are dropped
  int delivering_ = 0;
  bool dispatching_ = false;
  bool cancel_wanted_ = false;
  bool batch_dropped_ = false;
  SubscriptionId lifetime_token_;
};

// Numbers for the host's fingers: each touch keeps one number from down to up, and no two
// touches down at once share one. Numbers start at 1 (0 is the mouse) and the lowest free
// one is reused.
class FingerNumbers {
 public:
  // The number for a finger going down (a finger already down keeps its number).
  int down(int64_t device_finger);
  // The number of a finger that is down, 0 when it is not.
  int find(int64_t device_finger) const;
  // Forgets a finger that went up; returns its number (0 when it was not down).
  int up(int64_t device_finger);

 private:
  std::map<int64_t, int> numbers_;
};

}  // namespace eng
