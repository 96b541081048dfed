#pragma once
// Toolkit state that belongs to one run: made on first use and destroyed with the run's engine.
#include "engine/context/engine.h"

namespace tavimo::ui_detail {

// Needs a running engine.
template <typename T>
T& run_local() {
  return eng::engine().locals.get<T>();
}

}  // namespace tavimo::ui_detail
