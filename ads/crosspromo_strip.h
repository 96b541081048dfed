#pragma once
// The promotion strip's view: a row of icons that shrink away from the middle, dragged by a
// finger, flung into a glide that slows by friction, springing back when an end passes the
// middle; a tap hands the game's number to the menu. Once per run one game may be offered in an
// alert. The view's work is done by the strip's members in crosspromo_strip.cpp.
#include <functional>

#include "engine/scene/node.h"

namespace tavimo {

struct CrossPromoParams {
  float size_x = 96;                            // icon width
  float size_y = 130;                           // icon height
  eng::GroupPtr parent_group;                   // receives the strip group
  std::function<void(int game)> item_callback;  // the tapped icon's game number (from 1)
  float start_x = 0;                            // first icon's x from the visible left edge
  float start_y = 0;                            // the icons' y
};

namespace crosspromo_strip {

inline constexpr double kGap = 10;              // between two icons
inline constexpr double kFalloff = 500;         // the distance from the middle at which an icon vanishes
inline constexpr double kGlideStep = 30;        // points per frame at a velocity of 1
inline constexpr double kFriction = 0.9;        // velocity kept from one frame to the next
inline constexpr double kStopBelow = 0.01;      // a glide slower than this stops
inline constexpr double kSpringVelocity = 0.2;  // an end that passed the middle glides back
// A tap is a deliberate touch: lifted on the icon before kTapMaxMs, never farther than
// kTapDistance from where it touched, so the end of a drag that came back is no tap.
inline constexpr double kTapDistance = 10;
inline constexpr double kTapMaxMs = 500;
inline constexpr float kIconAnchorY = 0.72f;
// A lift in the same frame as the touch has no measurable duration: one frame stands for it.
inline constexpr double kMinFlickMs = 1000.0 / 60.0;

}  // namespace crosspromo_strip
}  // namespace tavimo
