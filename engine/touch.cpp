/*
 * Routes queued touch input to node handlers. Each event goes either to the node its finger is
 * focused on or down the tree from the root, front-most child first, until a handler consumes it.
 * The per-finger record holds the start position and the focus, and lasts until the finger ends or
 * is cancelled.
 */
#include "engine/touch.h"

#include "engine/errors.h"

namespace eng {

Touch::Touch() {
  // Drops a focus as soon as its node's id is reported, even while something still holds the node
  // alive.
  lifetime_token_ = Lifetimes::instance().subscribe([this](OwnerId id) {
    for (auto& [finger, f] : fingers_) {
      auto n = f.focus.lock();
      if (n && n->id() == id) f.focus.reset();
    }
  });
}

Touch::~Touch() { Lifetimes::instance().unsubscribe(lifetime_token_); }

void Touch::dispatch(Group& root) {
  // The queue is emptied before delivery, so input queued by a handler waits for the next
  // dispatch.
  auto events = std::move(pending_);
  pending_.clear();
  for (const auto& e : events) deliver(root, e);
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
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      Node& child = **it;
      if (!child.visible || child.removed()) continue;
      if (!child.hit(ev.x, ev.y)) continue;
      hit_child = true;
      if (deliver_to(child, ev)) return true;
    }
    // A group's handler runs only if some visible child was hit; a touch on empty space inside the
    // group passes through.
    return hit_child && call_handler(node, ev);
  }
  return node.hit(ev.x, ev.y) && call_handler(node, ev);
}

bool Touch::deliver(Group& root, const TouchInput& input) {
  Finger& f = fingers_[input.finger];
  if (input.phase == TouchPhase::Began) {
    f.x_start = input.x;
    f.y_start = input.y;
  }
  TouchEvent ev{input.finger, input.phase, input.x, input.y, f.x_start, f.y_start, nullptr};
  const bool ends = input.phase == TouchPhase::Ended || input.phase == TouchPhase::Cancelled;
  bool consumed = false;
  // A focused node that returns false ends the matter: the event is not offered to the tree. A
  // hidden or removed one loses its focus and the tree gets this same event.
  if (auto focused = f.focus.lock(); focused && !focused->removed() && focused->visible_on_screen()) {
    consumed = call_handler(*focused, ev);
  } else {
    f.focus.reset();
    consumed = deliver_to(root, ev);
  }
  // Forgets start and focus, so the next touch with this finger number begins fresh.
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

}  // namespace eng
