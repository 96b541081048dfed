/*
 * Registers parts of a layered group under string keys and tears the whole group down in one pass.
 * The owner's hook runs first, then the object's own sound, transition and timer stop, then the
 * named tweens and timers. Items go next, then groups, then layers, and the object itself leaves
 * its parent near the end.
 */
#include "ui/lib_object.h"

#include "engine/context/engine.h"
#include "ui/ui_effects.h"

namespace tavimo::lib_object {
namespace {

void stop_channel(int& channel) {
  // Zero means no channel, so a second call does nothing.
  if (channel > 0) {
    if (auto& audio = eng::engine().audio) audio->stop(channel);
  }
  channel = 0;
}

void remove_mask(eng::NodePtr& mask) {
  if (mask) mask->remove_self();
  mask.reset();
}

// A sequence run under the name "transition" is the node's transition as well.
void cancel_transition_of(const eng::NodePtr& node, eng::TweenId& transition) {
  eng::engine().tweens.cancel(transition);
  transition = {};
  if (node) ui_effects::cancel(*node, "transition");
}

void cancel_timer_of(eng::TimerId& timer) {
  eng::engine().timers.cancel(timer);
  timer = {};
}

}  // namespace

// Reusing a key swaps only the node: the entry keeps its timer, transition, sound and mask, and
// the earlier node is not removed here.
Entry& LayeredObject::add_item(const std::string& key, const eng::NodePtr& node) {
  insert(node);
  Entry& entry = items[key];
  entry.node = node;
  return entry;
}

void LayeredObject::cancel_transition() {
  eng::engine().tweens.cancel(transition);
  transition = {};
  ui_effects::cancel(*this, "transition");
}

void LayeredObject::cancel_timer() {
  eng::engine().timers.cancel(timer);
  timer = {};
}

void LayeredObject::destroy() {
  if (destroyed_) return;
  // Set before any callback, so a hook that calls destroy() again returns at once.
  destroyed_ = true;
  // Hold ourselves: a callback below may drop the owner's last reference.
  auto keep = shared_from_this();

  // The hook still finds every map filled; the copy lets it reassign on_destroy while running.
  if (on_destroy) {
    auto hook = on_destroy;
    hook();
  }
  stop_channel(sound_channel);
  cancel_transition();
  cancel_timer();

  // Taken out of the fields first, so an entry's own destroy that touches the maps cannot
  // invalidate the walk.
  auto all_transitions = std::move(transitions);
  transitions.clear();
  for (auto& [key, id] : all_transitions) eng::engine().tweens.cancel(id);
  auto all_timers = std::move(timers);
  timers.clear();
  for (auto& [key, id] : all_timers) eng::engine().timers.cancel(id);

  remove_mask(mask);

  auto all_items = std::move(items);
  items.clear();
  for (auto& [key, entry] : all_items) {
    cancel_transition_of(entry.node, entry.transition);
    cancel_timer_of(entry.timer);
    if (entry.node) ui_effects::bounce(entry.node, ui_effects::BounceParams{.action = "stop"});
    // A custom destroy also takes over the entry's sound and mask, not just its node.
    if (entry.destroy) {
      entry.destroy();
    } else {
      stop_channel(entry.sound_channel);
      remove_mask(entry.mask);
      if (entry.node) entry.node->remove_self();
    }
  }

  for (auto* map : {&groups, &layers}) {
    auto all = std::move(*map);
    map->clear();
    for (auto& [key, entry] : all) {
      cancel_transition_of(entry.node, entry.transition);
      cancel_timer_of(entry.timer);
      stop_channel(entry.sound_channel);
      remove_mask(entry.mask);
      if (entry.node) entry.node->remove_self();
    }
  }

  sprites.clear();
  remove_self();
  // Cleared last, so entry callbacks can still read it.
  data.clear();
}

LayeredObjectPtr new_object() { return LayeredObjectPtr(new LayeredObject()); }

}  // namespace tavimo::lib_object
