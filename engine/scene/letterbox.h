#pragma once
#include "engine/scene/node.h"

namespace eng {

// Maps the logical content area (320 x 480 by default) uniformly onto a window, keeping all
// of it visible; the spare margin shows whatever is drawn beyond the area.
struct Letterbox {
  float content_width = 320, content_height = 480;
  int window_width = 320, window_height = 480;

  float scale() const;            // window pixels per content point
  float screen_origin_x() const;  // content x of the window's left edge (zero or negative)
  float screen_origin_y() const;  // content y of the window's top edge (zero or negative)
  float actual_width() const;     // visible width in content points
  float actual_height() const;    // visible height in content points
  // The platform's content scale is its inverse; "-hd" pictures are chosen from this.
  float scale_factor() const { return scale(); }
  Bounds visible() const;
  Point window_to_content(float px, float py) const;
  Point content_to_window(float cx, float cy) const;
};

// "-hd" pictures are used from this scale factor up.
inline constexpr double kHdScaleThreshold = 1.75;
// The suffix for a scale factor, rounded to 10 decimal places first.
const char* image_suffix_for(double scale_factor);

}  // namespace eng
