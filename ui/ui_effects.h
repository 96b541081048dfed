#pragma once
// Scripted scale and opacity sequences. The running tween of a sequence is kept on the object
// under the sequence's name: a new sequence of that name replaces it, "stop" finds it, and
// removing the object drops it.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/id.h"
#include "engine/scene/node.h"
#include "engine/scene/tweens.h"

namespace tavimo::ui_effects {

// Tells one run of a named sequence on an object from the run that replaced it.
using SequenceId = eng::Id<struct SequenceTag>;

struct BounceParams {
  std::string name = "bounce";
  std::string action = "start";  // "start" or "stop"
  std::vector<double> times;     // ms per step
  std::vector<float> scales;     // both axes, where scales_x / scales_y are absent
  std::optional<std::vector<float>> scales_x, scales_y;
  float flipped = 1;                                  // factor on every x target
  std::optional<float> start_scale_x, start_scale_y;  // absent: the object's current scale
  float end_scale_x = 1, end_scale_y = 1;             // set by "stop"
  bool x_fixed = false, y_fixed = false;
  bool loop = false;
  std::function<void()> callback;                     // once, on a later tick, at the end or on "stop"
  std::vector<std::function<void()>> step_callbacks;  // entry i when step i completes and another follows
  std::vector<std::string> easings;                   // per step; absent or unknown: linear
};

struct BounceAlphaParams {
  std::string name = "bounce";
  std::string action = "start";
  std::vector<double> times;
  std::vector<float> values;  // opacity targets, 0..1
  bool loop = false;
  std::function<void()> callback;
  std::vector<std::function<void()>> step_callbacks;
  std::vector<std::string> easings;
};

// An absent object or parameter record prints its message (with debug on) and changes nothing.
void bounce(const eng::NodePtr& object, const BounceParams& params);
void bounce(const eng::NodePtr& object, const std::optional<BounceParams>& params);
void bounce_alpha(const eng::NodePtr& object, const BounceAlphaParams& params);
void bounce_alpha(const eng::NodePtr& object, const std::optional<BounceAlphaParams>& params);

// The tween a sequence under `name` is running on the object now (0: none).
eng::TweenId running(const eng::Node& object, const std::string& name);
// Ends the sequence under `name` where it stands: no callback, the object untouched.
void cancel(const eng::Node& object, const std::string& name);

}  // namespace tavimo::ui_effects
