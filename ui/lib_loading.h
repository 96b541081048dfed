#pragma once
// A row of pulsing dots, shown while something loads. The caller positions it, adds it to a
// group and ends it with destroy().
#include "ui/lib_object.h"

namespace tavimo::lib_loading {

struct LoadingDotsOptions {
  int cnt = 3;              // number of dots
  float spacing = 30;       // points between dot centres
  double time = 1000;       // ms, one pulse
  float min_alpha = 0.25f;  // opacity between pulses
};

// Items "dot_1" .. "dot_<cnt>", centred on the object's origin.
lib_object::LayeredObjectPtr new_loading_dots(const LoadingDotsOptions& options = {});

}  // namespace tavimo::lib_loading
