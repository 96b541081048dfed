/*
 * Converts between window pixels and content points, with the content area centred in the window.
 * The other values derive from scale(), so nothing is stored that could go stale when the window
 * size changes.
 */
#include "engine/scene/letterbox.h"

#include <algorithm>
#include <cmath>

namespace eng {

float Letterbox::scale() const {
  // The smaller ratio lets both sides fit. A 640 x 1136 window over 320 x 480 gives min(2, 2.37) =
  // 2, so 568 points are visible in height and the top edge lies at -44.
  return std::min(static_cast<float>(window_width) / content_width, static_cast<float>(window_height) / content_height);
}
float Letterbox::actual_width() const { return static_cast<float>(window_width) / scale(); }
float Letterbox::actual_height() const { return static_cast<float>(window_height) / scale(); }
float Letterbox::screen_origin_x() const { return -(actual_width() - content_width) / 2; }
float Letterbox::screen_origin_y() const { return -(actual_height() - content_height) / 2; }

Bounds Letterbox::visible() const {
  return {screen_origin_x(), screen_origin_y(), screen_origin_x() + actual_width(),
          screen_origin_y() + actual_height()};
}

Point Letterbox::window_to_content(float px, float py) const {
  return {px / scale() + screen_origin_x(), py / scale() + screen_origin_y()};
}

Point Letterbox::content_to_window(float cx, float cy) const {
  return {(cx - screen_origin_x()) * scale(), (cy - screen_origin_y()) * scale()};
}

const char* image_suffix_for(double scale_factor) {
  // Rounding lets a factor a hair under the threshold, such as 1.74999999999, count as 1.75.
  const double rounded = std::round(scale_factor * 1e10) / 1e10;
  return rounded >= kHdScaleThreshold ? "-hd" : "";
}

}  // namespace eng
