#pragma once
#include <functional>
#include <vector>

#include "engine/core/lifetime.h"

namespace eng {

using PlacementId = Id<struct PlacementTag>;  // the default names none

// Whatever is placed against an edge of the visible screen places itself again when the
// screen's size changes (a window resized, fullscreen toggled, a page turned), so that it
// stands where a start at the new size would have put it.
class Relayout {
 public:
  using Id = PlacementId;
  Relayout();
  ~Relayout();
  Relayout(const Relayout&) = delete;
  Relayout& operator=(const Relayout&) = delete;

  // fn runs after every change of size until removed or its owner goes (owner 0: until removed).
  Id add(OwnerId owner, std::function<void()> fn);
  // Places now, and again after every change of size: one code path for both.
  Id place(OwnerId owner, std::function<void()> fn);
  void remove(Id id);
  // Runs every placement in the order they were added; those added meanwhile wait for the next.
  void run();
  size_t count() const;

 private:
  struct Entry {
    Id id;
    OwnerId owner;
    std::function<void()> fn;
    bool dead = false;
  };
  void compact();
  std::vector<Entry> entries_;
  uint64_t last_ = 0;
  int depth_ = 0;
  SubscriptionId lifetime_token_;
};

}  // namespace eng
