#pragma once
// A layered object: a group that keeps its parts, timers and tweens in named maps, so one
// destroy() cancels and removes everything that belongs to it.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/scene/node.h"
#include "engine/scene/timers.h"
#include "engine/scene/tweens.h"

namespace tavimo::lib_object {

// An entry of `items`, `groups` or `layers` with what runs on it. A sequence effect run on
// the node under the name "transition" counts as its transition too.
struct Entry {
  eng::NodePtr node;
  eng::TweenId transition;
  eng::TimerId timer;
  int sound_channel = 0;  // 0: none
  eng::NodePtr mask;
  std::function<void()> destroy;  // items: replaces the removal of the node
};

class LayeredObject : public eng::Group {
 public:
  std::map<std::string, std::any> data;
  std::map<std::string, Entry> items;
  std::map<std::string, Entry> groups;
  std::map<std::string, Entry> layers;
  std::map<std::string, eng::NodePtr> sprites;
  std::map<std::string, eng::TimerId> timers;
  std::map<std::string, eng::TweenId> transitions;
  std::map<std::string, int> channels;  // not touched by destroy

  eng::TweenId transition;
  eng::TimerId timer;
  int sound_channel = 0;
  eng::NodePtr mask;
  std::function<void()> on_destroy;

  // Inserts the node into this object and records it under `key` in `items`.
  Entry& add_item(const std::string& key, const eng::NodePtr& node);

  void cancel_transition();
  void cancel_timer();
  // Cancels, stops and removes everything above, then the object itself. Only the first call
  // acts: parts are never torn down twice.
  void destroy();
  bool destroyed() const { return destroyed_; }

 private:
  friend std::shared_ptr<LayeredObject> new_object();
  LayeredObject() = default;
  bool destroyed_ = false;
};

using LayeredObjectPtr = std::shared_ptr<LayeredObject>;

LayeredObjectPtr new_object();

}  // namespace tavimo::lib_object
