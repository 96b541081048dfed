#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/scene/node.h"

namespace eng {

using TweenId = Id<struct TweenTag>;  // the default names none

enum class Easing {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InSine,
  OutSine,
  InOutSine,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
  ContinuousLoop
};
// Unknown names fall back to linear. Names as "outQuad", "inOutBack", "linear".
Easing easing_from_name(const std::string& name);
// Progress 0..1 mapped through the curve; 0 -> 0 and 1 -> 1 for every curve but ContinuousLoop.
double ease(Easing e, double t);

// Targets (to) or deltas (by) of the properties a tween can move.
struct TweenProps {
  std::optional<float> x, y, x_scale, y_scale, rotation, alpha;
};

struct TweenOptions {
  double time_ms = 500;
  double delay_ms = 0;
  Easing easing = Easing::Linear;
  bool delta = false;  // props are added to the values at the start
  std::function<void()> on_complete;
  std::function<void()> on_start;
};

class Tweens {
 public:
  explicit Tweens(const Clock& clock);
  ~Tweens();
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;

  // Starting values are read when the delay has passed. A 0 ms tween ends on the next frame.
  // Started from a completion, a tween counts from the moment that tween was due and, when
  // already due, runs in the same frame (after a zero-length one: on the next frame, so that
  // value shows): chained steps and loops keep their period.
  TweenId to(const NodePtr& node, TweenProps props, TweenOptions options);
  // Cancelled tweens never call their completion.
  void cancel(TweenId id);
  void cancel_all(const Node& node);
  void pause(TweenId id);
  void resume(TweenId id);
  bool active(TweenId id) const;
  size_t count() const;

  void update();

 private:
  struct Tween {
    TweenId id;
    std::weak_ptr<Node> node;
    OwnerId owner;
    TweenProps props;
    TweenOptions options;
    int64_t start_us;  // after the delay
    int64_t created_frame;
    bool begun = false;
    TweenProps from;
    bool dead = false;
    bool paused = false;
    int64_t paused_at = 0;
    bool chained = false;  // started by another's completion: may run in the same frame
  };
  static constexpr int kChainPasses = 16;
  Tween* find(TweenId id);
  void apply(Tween& t, double progress);

  const Clock& clock_;
  std::vector<Tween> tweens_;
  std::vector<Tween> added_;
  bool updating_ = false;
  bool completing_ = false;  // inside a completion callback
  uint64_t last_id_ = 0;
  SubscriptionId lifetime_token_;
};

}  // namespace eng
