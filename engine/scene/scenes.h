#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/scene/node.h"

namespace eng {

class Tweens;

// A scene builds its view once (create) and is shown many times (enter / exit).
class Scene {
 public:
  virtual ~Scene() = default;
  virtual void create(Group& view) {}
  virtual void enter() {}
  virtual void exit() {}
  virtual void destroy() {}
  // A scene that owns the back key returns true.
  virtual bool has_back_handler() const { return false; }
  virtual void on_back_button() {}

  const GroupPtr& view() const { return view_; }
  const std::string& name() const { return name_; }

 private:
  friend class Scenes;
  GroupPtr view_;
  std::string name_;
  bool created_ = false;
};

class Scenes {
 public:
  using Factory = std::function<std::unique_ptr<Scene>()>;
  Scenes(Group& stage, Tweens& tweens) : stage_(stage), tweens_(tweens) {}
  ~Scenes();

  void register_scene(const std::string& name, Factory factory);
  // Leaves the current scene and shows the named one, fading it in over fade_ms (0: at once).
  bool go_to(const std::string& name, double fade_ms = 0);
  Scene* current() const { return current_; }
  std::string current_name() const { return current_ ? current_->name() : ""; }
  Scene* find(const std::string& name) const;
  // Destroys every scene (end of a run).
  void destroy_all();

 private:
  Group& stage_;
  Tweens& tweens_;
  std::map<std::string, Factory> factories_;
  std::map<std::string, std::unique_ptr<Scene>> scenes_;
  Scene* current_ = nullptr;
};

}  // namespace eng
