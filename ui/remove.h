#pragma once
// Taking an object off the display for good: the node leaves its parent (its touch handler,
// tweens and timers go with it) and the holder lets go of it.
#include "engine/scene/node.h"

namespace tavimo::ui {

// Removes the held node, if any, and empties the holder.
template <typename NodeHolder>
void remove_object(NodeHolder& node) {
  if (node) node->remove_self();
  node.reset();
}

// Removes the node a table holds under `name` and the table's entry; nothing when absent.
template <typename NodeTable>
void remove_object(NodeTable& objects, const typename NodeTable::key_type& name) {
  auto it = objects.find(name);
  if (it == objects.end()) return;
  if (it->second) it->second->remove_self();
  objects.erase(it);
}

}  // namespace tavimo::ui
