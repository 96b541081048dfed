#pragma once
// The tap hint: a disc that grows and fades, then two spreading rings, above every scene.
// A hint needs no owner: each piece removes itself when its tween ends.
#include <optional>

#include "engine/scene/node.h"

namespace tavimo::touch_module {

// Defaults: the centre of the content area, ring radius 30, light magenta (1, 130/255, 1).
// The colour's alpha is not used.
void start(std::optional<float> x = std::nullopt, std::optional<float> y = std::nullopt,
           std::optional<float> size = std::nullopt, std::optional<eng::Color> colour = std::nullopt);

// A hint at the default size and colour, placed at (x, y) against the bottom edge (y from
// calcYBottom): while it shows, it keeps its distance from the visible bottom edge.
void start_from_bottom(float x, float y);

// The stage group that holds the current run's hints (null when none is showing).
eng::GroupPtr hint_layer();

}  // namespace tavimo::touch_module
