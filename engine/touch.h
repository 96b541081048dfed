#pragma once
#include <map>
#include <vector>

#include "engine/node.h"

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

  void set_focus(Node& node, int finger);
  void clear_focus(int finger);
  Node* focus(int finger) const;
  bool has_pending() const { return !pending_.empty(); }

 private:
  bool deliver_to(Node& node, TouchEvent& ev);
  struct Finger {
    float x_start = 0, y_start = 0;
    std::weak_ptr<Node> focus;
  };
  std::vector<TouchInput> pending_;
  std::map<int, Finger> fingers_;
  int lifetime_token_;
};

}  // namespace eng
