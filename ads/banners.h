#pragma once
// The banner along the top edge: a background image that takes the touches under the native
// banner, and the banner itself (AdMob, or Amazon on the "amazon" target when the ad settings
// turn it on, reloaded every 45 s while it succeeds and falling back to AdMob when it fails).
#include "engine/scene/node.h"

namespace tavimo::banners {

inline constexpr int kAmazonReloadMs = 45000;

// The background, centred on the top edge of the visible screen, swallowing touches; not yet
// on the stage.
eng::ImagePtr make_background();

}  // namespace tavimo::banners
