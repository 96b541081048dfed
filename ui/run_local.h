#pragma once
// Toolkit state that belongs to one run: made on first use in a run and replaced on the first
// use in the next one, so nothing carries over when the host restarts with a new engine.
#include <memory>

#include "engine/context/engine.h"

namespace tavimo::ui_detail {

// Needs a running engine. T's destructor must not touch the engine (it may run in a later run).
template <typename T>
T& run_local() {
  struct Slot {
    eng::OwnerId run = 0;
    std::unique_ptr<T> value;
  };
  // Never destroyed: no order problem with the engine's own statics at exit.
  static Slot* slot = new Slot;
  const eng::OwnerId run = eng::engine().stage->id();
  if (slot->run != run || !slot->value) {
    slot->value = std::make_unique<T>();
    slot->run = run;
  }
  return *slot->value;
}

}  // namespace tavimo::ui_detail
