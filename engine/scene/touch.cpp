/*
 * Queues touch input and hands each event to the finger's focused object or, without one, to the
 * display tree from front to back. A record per finger keeps its start point, last position and
 * focus until the touch ends. Handlers may call back into this class while they run, so a cancel
 * asked for inside one is put off until the outermost delivery returns.
 */
#include "engine/scene/touch.h"

#include "engine/core/errors.h"

namespace eng {

Touch::Touch() {
  // When an object goes, only the focus is dropped; the finger stays down and its next event
  // searches the tree.
  lifetime_token_ = Lifetimes::instance().subscribe([this](OwnerId id) {
    for (auto& [finger, f] : fingers_) {
      auto n = f.focus.lock();
      if (n && n->id() == id) f.focus.reset();
    }
  });
}

Touch::~Touch() { Lifetimes::instance().unsubscribe(lifetime_token_); }

void Touch::dispatch(Group& root) {
  // The queue is taken out first, so events queued by a handler wait for the next dispatch.
  auto events = std::move(pending_);
  pending_.clear();
  dispatching_ = true;
  for (const auto& e : events) {
    deliver(root, e);
    if (batch_dropped_) break;  // a cancel during that delivery ended the rest too
  }
  dispatching_ = false;
  batch_dropped_ = false;
}

void Touch::cancel_all(Group& root) {
  pending_.clear();
  if (dispatching_) batch_dropped_ = true;
  if (delivering_ > 0) {
    cancel_wanted_ = true;
    return;
  }
  cancel_now(root);
}

void Touch::cancel_now(Group& root) {
  // Works on a copy of the numbers, because each delivery erases its finger from fingers_.
  std::vector<int> down;
  for (const auto& [finger, f] : fingers_) down.push_back(finger);
  for (int finger : down) {
    auto it = fingers_.find(finger);
    if (it == fingers_.end()) continue;
    const TouchInput input{finger, TouchPhase::Cancelled, it->second.x, it->second.y};
    deliver(root, input);
    // Must follow the delivery: deliver_now() drops events of fingers in this set and would
    // swallow the cancel itself.
    cancelled_.insert(finger);
  }
}

namespace {
bool call_handler(Node& node, TouchEvent& ev) {
  if (!node.on_touch || node.removed()) return false;
  ev.target = &node;
  auto handler = node.on_touch;  // the handler may replace itself
  bool consumed = false;
  guarded("touch", [&] { consumed = handler(ev); });
  return consumed;
}
}  // namespace

bool Touch::deliver_to(Node& node, TouchEvent& ev) {
  if (!node.visible || node.removed()) return false;
  const bool is_group = node.type() == NodeType::Group;
  if (is_group) {
    auto& g = static_cast<Group&>(node);
    // Copy: handlers may reorder or remove children.
    auto children = g.children();
    bool hit_child = false;
    // Later children draw above earlier ones, so the walk runs backwards to reach the topmost
    // first.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      Node& child = **it;
      if (!child.visible || child.removed()) continue;
      if (!child.hit(ev.x, ev.y)) continue;
      hit_child = true;
      if (deliver_to(child, ev)) return true;
    }
    // A group's own handler runs only if the touch hit some child and nothing below consumed it;
    // empty space in a group gets no call.
    return hit_child && call_handler(node, ev);
  }
  return node.hit(ev.x, ev.y) && call_handler(node, ev);
}

bool Touch::deliver(Group& root, const TouchInput& input) {
  ++delivering_;
  const bool consumed = deliver_now(root, input);
  // A depth count, since a handler may itself call deliver(). The request is cleared before
  // cancel_now(), which delivers again and would otherwise find it still set.
  if (--delivering_ == 0 && cancel_wanted_) {
    cancel_wanted_ = false;
    cancel_now(root);
  }
  return consumed;
}

bool Touch::deliver_now(Group& root, const TouchInput& input) {
  const bool ends = input.phase == TouchPhase::Ended || input.phase == TouchPhase::Cancelled;
  if (input.phase == TouchPhase::Began) {
    cancelled_.erase(input.finger);
  } else if (cancelled_.contains(input.finger)) {
    if (ends) cancelled_.erase(input.finger);
    return false;
  }
  Finger& f = fingers_[input.finger];
  if (input.phase == TouchPhase::Began) {
    f.x_start = input.x;
    f.y_start = input.y;
  }
  f.x = input.x;
  f.y = input.y;
  TouchEvent ev{input.finger, input.phase, input.x, input.y, f.x_start, f.y_start, nullptr};
  bool consumed = false;
  // While focus holds, the handler's answer is final: an unconsumed event does not go on to the
  // tree. A focused object that is removed or hidden loses the focus, and the event takes the
  // normal path.
  if (auto focused = f.focus.lock(); focused && !focused->removed() && focused->visible_on_screen()) {
    consumed = call_handler(*focused, ev);
  } else {
    f.focus.reset();
    consumed = deliver_to(root, ev);
  }
  // Erased only after delivery, so the handler still sees the finger as active during its last
  // event.
  if (ends) fingers_.erase(input.finger);
  return consumed;
}

void Touch::set_focus(Node& node, int finger) { fingers_[finger].focus = node.weak_from_this(); }

void Touch::clear_focus(int finger) {
  if (auto it = fingers_.find(finger); it != fingers_.end()) it->second.focus.reset();
}

Node* Touch::focus(int finger) const {
  auto it = fingers_.find(finger);
  return it == fingers_.end() ? nullptr : it->second.focus.lock().get();
}

int FingerNumbers::down(int64_t device_finger) {
  if (int n = find(device_finger)) return n;
  std::set<int> used;
  for (const auto& [finger, n] : numbers_) used.insert(n);
  // With 1 and 3 in use, the search stops at 2.
  int n = 1;
  while (used.contains(n)) ++n;
  numbers_[device_finger] = n;
  return n;
}

int FingerNumbers::find(int64_t device_finger) const {
  auto it = numbers_.find(device_finger);
  return it == numbers_.end() ? 0 : it->second;
}

int FingerNumbers::up(int64_t device_finger) {
  const int n = find(device_finger);
  numbers_.erase(device_finger);
  return n;
}

}  // namespace eng
