#pragma once
#include <functional>

namespace eng {

// What the platform the program runs on allows, set by its host before the first run: the
// engine's modules ask here instead of being compiled differently for each platform.
struct PlatformTraits {
  bool threads = true;  // false (a page): files are written at once, sounds decoded when first played
  // After a file was written into place (a page copies its files into lasting storage then).
  std::function<void()> after_write;
};
PlatformTraits& platform_traits();

}  // namespace eng
