#pragma once
// A rectangle to put beneath what a test touches: it counts the touches that get through.
#include "engine/scene/node.h"

namespace tavimo::testing {

struct Backdrop {
  int touches = 0;  // counted phases: every one, or only the first of each finger
  eng::RectPtr rect;

  // Centred on the 320 x 480 area unless told; `began_only` counts one per finger down.
  explicit Backdrop(float width = 320, float height = 480, bool began_only = false)
      : rect(eng::Rect::create(width, height)) {
    rect->x = 160;
    rect->y = 240;
    rect->on_touch = [this, began_only](const eng::TouchEvent& ev) {
      if (!began_only || ev.phase == eng::TouchPhase::Began) ++touches;
      return true;
    };
  }
  Backdrop(const Backdrop&) = delete;
  Backdrop& operator=(const Backdrop&) = delete;
};

}  // namespace tavimo::testing
