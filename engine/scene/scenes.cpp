/*
 * Builds scenes by name from registered factories on first use and keeps them until destroy_all().
 * A switch runs the old scene's exit(), hides its view, puts the new view on the stage, calls
 * create() the first time, sets up the fade and calls enter() last. Scene callbacks run through
 * guarded().
 */
#include "engine/scene/scenes.h"

#include "engine/core/errors.h"
#include "engine/scene/tweens.h"

namespace eng {

Scenes::~Scenes() { destroy_all(); }

void Scenes::register_scene(const std::string& name, Factory factory) { factories_[name] = std::move(factory); }

Scene* Scenes::find(const std::string& name) const {
  auto it = scenes_.find(name);
  return it == scenes_.end() ? nullptr : it->second.get();
}

bool Scenes::go_to(const std::string& name, double fade_ms) {
  Scene* next = find(name);
  if (!next) {
    auto f = factories_.find(name);
    if (f == factories_.end()) return false;
    auto made = f->second();
    if (!made) return false;
    next = made.get();
    next->name_ = name;
    next->view_ = Group::create();
    next->view_->name = name;
    scenes_[name] = std::move(made);
  }
  Scene* previous = current_;
  // Going to the scene already shown succeeds without a second exit() or enter().
  if (previous == next) return true;
  if (previous) {
    guarded("scene", [&] { previous->exit(); });
    previous->view_->visible = false;
    // Stops an unfinished fade first, or it would go on writing over the alpha set next.
    tweens_.cancel_all(*previous->view_);
    previous->view_->alpha = 1;
  }
  current_ = next;
  stage_.insert(next->view_);
  next->view_->visible = true;
  if (!next->created_) {
    next->created_ = true;
    guarded("scene", [&] { next->create(*next->view_); });
  }
  // Drops only tweens on the view itself; those create() started on its children keep running.
  tweens_.cancel_all(*next->view_);
  if (fade_ms > 0) {
    next->view_->alpha = 0;
    tweens_.to(next->view_, {.alpha = 1.0f}, {.time_ms = fade_ms});
  } else {
    next->view_->alpha = 1;
  }
  guarded("scene", [&] { next->enter(); });
  return true;
}

void Scenes::destroy_all() {
  current_ = nullptr;
  for (auto& entry : scenes_) {
    auto& scene = entry.second;
    guarded("scene", [&] { scene->destroy(); });
    scene->view_->remove_self();
  }
  scenes_.clear();
}

}  // namespace eng
