/*
 * Keeps a list of placement callbacks and reruns the live ones on request. Removal only marks an
 * entry dead, and compact() erases it once no run is in progress, so run() can index the list
 * while callbacks change it.
 */
#include "engine/scene/relayout.h"

#include <algorithm>

#include "engine/core/errors.h"

namespace eng {

Relayout::Relayout() {
  lifetime_token_ = Lifetimes::instance().subscribe([this](OwnerId owner) {
    for (auto& e : entries_)
      if (e.owner == owner && owner) e.dead = true;
    if (depth_ == 0) compact();
  });
}

Relayout::~Relayout() { Lifetimes::instance().unsubscribe(lifetime_token_); }

Relayout::Id Relayout::add(OwnerId owner, std::function<void()> fn) {
  if (!fn || !Lifetimes::instance().alive(owner)) return {};
  const Id id{++last_};
  entries_.push_back({id, owner, std::move(fn)});
  return id;
}

Relayout::Id Relayout::place(OwnerId owner, std::function<void()> fn) {
  if (!fn || !Lifetimes::instance().alive(owner)) return {};
  // Runs before it is registered, so a throw here leaves nothing behind. add() checks the owner
  // again, since fn may have ended it.
  fn();
  return add(owner, std::move(fn));
}

void Relayout::remove(Id id) {
  for (auto& e : entries_)
    if (e.id == id) e.dead = true;
  if (depth_ == 0) compact();
}

void Relayout::run() {
  // A depth, not a flag: a nested run() must not compact the list under the outer one.
  ++depth_;
  const size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) {
    if (entries_[i].dead) continue;
    auto fn = entries_[i].fn;  // the entry may go while it runs
    guarded("relayout", fn);
  }
  if (--depth_ == 0) compact();
}

size_t Relayout::count() const {
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.dead; }));
}

void Relayout::compact() {
  std::erase_if(entries_, [](const Entry& e) { return e.dead; });
}

}  // namespace eng
