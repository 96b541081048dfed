/*
 * Keeps one traits object for the whole program, built on first call.
 */
#include "engine/core/platform_traits.h"

namespace eng {

PlatformTraits& platform_traits() {
  static PlatformTraits traits;
  return traits;
}

}  // namespace eng
