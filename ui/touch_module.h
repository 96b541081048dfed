#pragma once
// The tap hint: a disc that grows and fades, then two spreading rings, above every scene.
// A hint needs no owner: each piece removes itself when its tween ends.
#include <functional>
#include <optional>
#include <string>

#include "engine/scene/node.h"
#include "engine/scene/timers.h"

namespace tavimo::touch_module {

// Defaults: the centre of the content area, ring radius 30, light magenta (1, 130/255, 1).
// The colour's alpha is not used.
void start(std::optional<float> x = std::nullopt, std::optional<float> y = std::nullopt,
           std::optional<float> size = std::nullopt, std::optional<eng::Color> colour = std::nullopt);

// How long nothing may move the game forward before the next thing to do is hinted again.
inline constexpr double kIdleHintMs = 4000;
// How often the watch of repeat_when_idle looks.
inline constexpr double kIdleCheckMs = 250;

// Watches for a child who does not know what to do next: once `progress` has said the same for
// kIdleHintMs, a tap hint shows at the point `next` names, and again every kIdleHintMs while
// nothing changes. While `next` names nothing (something covers the screen, the game runs by
// itself) no hint shows, and the wait starts afresh once it names something. Keyed by `owner`:
// it stops when the owner goes.
eng::TimerId repeat_when_idle(eng::OwnerId owner, std::function<std::string()> progress,
                              std::function<std::optional<eng::Point>()> next);

// The stage group that holds the current run's hints (null when none is showing).
eng::GroupPtr hint_layer();

}  // namespace tavimo::touch_module
