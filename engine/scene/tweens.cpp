/*
 * Animates node properties along easing curves. to() stores the targets and options; update()
 * waits out the delay, captures the node's starting values, and has apply() write the blended
 * values until progress reaches 1, when the completion callback runs. Cancelling, or the end of
 * the node's owner id, only marks a tween dead, and update() erases it after its walk. Tweens
 * started by callbacks wait in added_ and join at the end of a pass, so references into the list
 * hold while a callback runs.
 */
#include "engine/scene/tweens.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "engine/core/errors.h"

namespace eng {

namespace {

constexpr double kPi = std::numbers::pi;

// Four parabolic arcs, the first rising from 0 and the rest dipping less each time. Since n equals
// d squared, neighbouring arcs meet at exactly 1: at t = 2/d the second gives 0.25 + 0.75 and the
// third 0.0625 + 0.9375.
double out_bounce(double t) {
  const double n = 7.5625, d = 2.75;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5 / d;
    return n * t * t + 0.75;
  }
  if (t < 2.5 / d) {
    t -= 2.25 / d;
    return n * t * t + 0.9375;
  }
  t -= 2.625 / d;
  return n * t * t + 0.984375;
}

double in_out(double (*in)(double), double t) { return t < 0.5 ? in(t * 2) / 2 : 1 - in((1 - t) * 2) / 2; }

double in_quad(double t) { return t * t; }
double in_cubic(double t) { return t * t * t; }
double in_quart(double t) { return t * t * t * t; }
double in_quint(double t) { return t * t * t * t * t; }
double in_sine(double t) { return 1 - std::cos(t * kPi / 2); }
// The power alone would give about 0.001 at t = 0, a small jump at the start.
double in_expo(double t) { return t <= 0 ? 0 : std::pow(2, 10 * (t - 1)); }
double in_circ(double t) { return 1 - std::sqrt(std::max(0.0, 1 - t * t)); }
// Dips below zero before rising: t = 0.5 gives about -0.088, so the value first moves away from
// its goal.
double in_back(double t) {
  const double s = 1.70158;
  return t * t * ((s + 1) * t - s);
}
// A sine of period 0.3 whose swing grows towards t = 1. The ends are pinned because the formula
// does not give exactly 0 at t = 0.
double in_elastic(double t) {
  if (t <= 0 || t >= 1) return t <= 0 ? 0 : 1;
  return -std::pow(2, 10 * (t - 1)) * std::sin((t - 1.075) * 2 * kPi / 0.3);
}
double in_bounce(double t) { return 1 - out_bounce(1 - t); }
// Runs the curve backwards and upside down, so a slow start becomes a slow finish: in_quad at t =
// 0.25 becomes 1 - 0.5625 = 0.4375.
double out_of(double (*in)(double), double t) { return 1 - in(1 - t); }

}  // namespace

Easing easing_from_name(const std::string& name) {
  static const std::unordered_map<std::string, Easing> names = {
      {"linear", Easing::Linear},           {"inQuad", Easing::InQuad},
      {"outQuad", Easing::OutQuad},         {"inOutQuad", Easing::InOutQuad},
      {"inCubic", Easing::InCubic},         {"outCubic", Easing::OutCubic},
      {"inOutCubic", Easing::InOutCubic},   {"inQuart", Easing::InQuart},
      {"outQuart", Easing::OutQuart},       {"inOutQuart", Easing::InOutQuart},
      {"inQuint", Easing::InQuint},         {"outQuint", Easing::OutQuint},
      {"inOutQuint", Easing::InOutQuint},   {"inSine", Easing::InSine},
      {"outSine", Easing::OutSine},         {"inOutSine", Easing::InOutSine},
      {"inExpo", Easing::InExpo},           {"outExpo", Easing::OutExpo},
      {"inOutExpo", Easing::InOutExpo},     {"inCirc", Easing::InCirc},
      {"outCirc", Easing::OutCirc},         {"inOutCirc", Easing::InOutCirc},
      {"inBack", Easing::InBack},           {"outBack", Easing::OutBack},
      {"inOutBack", Easing::InOutBack},     {"inElastic", Easing::InElastic},
      {"outElastic", Easing::OutElastic},   {"inOutElastic", Easing::InOutElastic},
      {"inBounce", Easing::InBounce},       {"outBounce", Easing::OutBounce},
      {"inOutBounce", Easing::InOutBounce}, {"continuousLoop", Easing::ContinuousLoop}};
  auto it = names.find(name);
  // The lookup is case-sensitive, and an unknown name falls back to Linear without an error.
  return it == names.end() ? Easing::Linear : it->second;
}

double ease(Easing e, double t) {
  // Only the input is clamped; back and elastic curves may still return values outside 0 to 1.
  t = std::clamp(t, 0.0, 1.0);
  switch (e) {
    case Easing::Linear:
      return t;
    case Easing::InQuad:
      return in_quad(t);
    case Easing::OutQuad:
      return out_of(in_quad, t);
    case Easing::InOutQuad:
      return in_out(in_quad, t);
    case Easing::InCubic:
      return in_cubic(t);
    case Easing::OutCubic:
      return out_of(in_cubic, t);
    case Easing::InOutCubic:
      return in_out(in_cubic, t);
    case Easing::InQuart:
      return in_quart(t);
    case Easing::OutQuart:
      return out_of(in_quart, t);
    case Easing::InOutQuart:
      return in_out(in_quart, t);
    case Easing::InQuint:
      return in_quint(t);
    case Easing::OutQuint:
      return out_of(in_quint, t);
    case Easing::InOutQuint:
      return in_out(in_quint, t);
    case Easing::InSine:
      return in_sine(t);
    case Easing::OutSine:
      return out_of(in_sine, t);
    case Easing::InOutSine:
      return in_out(in_sine, t);
    case Easing::InExpo:
      return in_expo(t);
    case Easing::OutExpo:
      return t >= 1 ? 1 : out_of(in_expo, t);
    case Easing::InOutExpo:
      return in_out(in_expo, t);
    case Easing::InCirc:
      return in_circ(t);
    case Easing::OutCirc:
      return out_of(in_circ, t);
    case Easing::InOutCirc:
      return in_out(in_circ, t);
    case Easing::InBack:
      return in_back(t);
    case Easing::OutBack:
      return out_of(in_back, t);
    case Easing::InOutBack:
      return in_out(in_back, t);
    case Easing::InElastic:
      return in_elastic(t);
    case Easing::OutElastic:
      return out_of(in_elastic, t);
    case Easing::InOutElastic:
      return in_out(in_elastic, t);
    case Easing::InBounce:
      return in_bounce(t);
    case Easing::OutBounce:
      return out_bounce(t);
    case Easing::InOutBounce:
      return in_out(in_bounce, t);
    case Easing::ContinuousLoop:
      // Rises to 1 at the midpoint and returns to 0: t = 0.25 and t = 0.75 both give 0.5.
      return t < 0.5 ? t * 2 : (1 - t) * 2;
  }
  return t;
}

Tweens::Tweens(const Clock& clock) : clock_(clock) {
  lifetime_token_ = Lifetimes::instance().subscribe([this](OwnerId id) {
    for (auto* list : {&tweens_, &added_})
      for (auto& t : *list)
        if (t.owner == id) t.dead = true;
  });
}

Tweens::~Tweens() { Lifetimes::instance().unsubscribe(lifetime_token_); }

TweenId Tweens::to(const NodePtr& node, TweenProps props, TweenOptions options) {
  if (!node || node->removed()) return {};
  // Computed before options is moved into the tween below.
  const int64_t delay = std::max<int64_t>(0, std::llround(options.delay_ms * 1000.0));
  const TweenId id{++last_id_};
  Tween t{id, node, node->id(), props, std::move(options), clock_.base_us() + delay, clock_.frame()};
  // Lets update() start this tween in the frame that created it, if it is already due.
  t.chained = completing_;
  (updating_ ? added_ : tweens_).push_back(std::move(t));
  return id;
}

Tweens::Tween* Tweens::find(TweenId id) {
  for (auto* list : {&tweens_, &added_})
    for (auto& t : *list)
      if (t.id == id && !t.dead) return &t;
  return nullptr;
}

void Tweens::cancel(TweenId id) {
  if (auto* t = find(id)) t->dead = true;
}

void Tweens::cancel_all(const Node& node) {
  for (auto* list : {&tweens_, &added_})
    for (auto& t : *list)
      if (t.owner == node.id()) t.dead = true;
}

void Tweens::pause(TweenId id) {
  if (auto* t = find(id); t && !t->paused) {
    t->paused = true;
    t->paused_at = clock_.now_us();
  }
}

void Tweens::resume(TweenId id) {
  if (auto* t = find(id); t && t->paused) {
    t->paused = false;
    // Shifts the start by the time spent paused, so progress continues where it stopped. A tween
    // started at 100 ms, paused at 300 and resumed at 500 now starts at 300, with 200 ms still
    // elapsed.
    t->start_us += clock_.now_us() - t->paused_at;
  }
}

bool Tweens::active(TweenId id) const { return const_cast<Tweens*>(this)->find(id) != nullptr; }

size_t Tweens::count() const {
  size_t n = 0;
  for (auto* list : {&tweens_, &added_})
    for (auto& t : *list) n += t.dead ? 0 : 1;
  return n;
}

void Tweens::apply(Tween& t, double progress) {
  auto node = t.node.lock();
  if (!node) return;
  const double k = ease(t.options.easing, progress);
  auto lerp = [&](const std::optional<float>& from, const std::optional<float>& target, float& out) {
    // Properties without a target are left alone, so separate tweens can drive different
    // properties of one node.
    if (!target || !from) return;
    // From 10 with a target of 5, a delta tween ends at 15 and a plain one at 5.
    const double goal = t.options.delta ? *from + *target : *target;
    // The last step writes the goal itself, so neither the curve nor rounding can leave the value
    // slightly off.
    out = progress >= 1 ? static_cast<float>(goal) : static_cast<float>(*from + (goal - *from) * k);
  };
  lerp(t.from.x, t.props.x, node->x);
  lerp(t.from.y, t.props.y, node->y);
  lerp(t.from.x_scale, t.props.x_scale, node->x_scale);
  lerp(t.from.y_scale, t.props.y_scale, node->y_scale);
  lerp(t.from.rotation, t.props.rotation, node->rotation);
  lerp(t.from.alpha, t.props.alpha, node->alpha);
}

void Tweens::update() {
  updating_ = true;
  const int64_t now = clock_.now_us();
  int chain_passes = 0;
  // The end test sits in the body because the list may grow when the walk reaches it; i then
  // already points at the first tween that joined.
  for (size_t i = 0;; ++i) {
    if (i == tweens_.size()) {
      // Tweens chained from a completion in this pass start at once when already due, so a
      // sequence's next step begins on the frame the last one ended. Bounded: a loop of very
      // short steps must not hold the frame.
      if (added_.empty() || ++chain_passes > kChainPasses) break;
      for (auto& t : added_) tweens_.push_back(std::move(t));
      added_.clear();
    }
    Tween& t = tweens_[i];
    // An unchained tween waits for a later frame even when due, while a chained one may begin at
    // once.
    if (t.dead || t.paused || (t.created_frame == clock_.frame() && !t.chained) || now < t.start_us) continue;
    auto node = t.node.lock();
    if (!node || node->removed()) {
      t.dead = true;
      continue;
    }
    if (!t.begun) {
      t.begun = true;
      // Captured when the delay is over, not in to(), so a delayed tween starts from wherever
      // earlier ones left the node. Changes made by on_start come too late to alter these values.
      t.from = {node->x, node->y, node->x_scale, node->y_scale, node->rotation, node->alpha};
      if (t.options.on_start) {
        auto fn = t.options.on_start;
        guarded("transition", fn);
        // on_start may have cancelled this tween or removed its node, and then nothing more may be
        // written.
        if (tweens_[i].dead) continue;
      }
    }
    Tween& cur = tweens_[i];
    const double duration = cur.options.time_ms * 1000.0;
    // A zero duration finishes on its first step. At 100 ms into a 250 ms tween, progress is 0.4.
    const double progress = duration <= 0 ? 1.0 : std::min(1.0, static_cast<double>(now - cur.start_us) / duration);
    apply(cur, progress);
    if (progress >= 1) {
      // Marked before the callback, so inside it the tween already counts as finished.
      cur.dead = true;
      if (cur.options.on_complete) {
        auto fn = cur.options.on_complete;
        // The planned end, not the current frame's time, so a sequence does not drift. A 250 ms
        // tween started at 1000 and seen at 1260 ends at 1250, and a step chained without delay is
        // already 10 ms in.
        const int64_t due = cur.start_us + std::max<int64_t>(0, std::llround(duration));
        Clock::DueScope scope(clock_, due);
        // After a zero-length step its value shows for a frame before the next step moves on.
        completing_ = duration > 0;
        guarded("transition", fn);
        completing_ = false;
      }
    }
  }
  updating_ = false;
  std::erase_if(tweens_, [](const Tween& t) { return t.dead; });
  // Tweens left over when the chain passes run out join here and wait for the next update.
  for (auto& t : added_) tweens_.push_back(std::move(t));
  added_.clear();
}

}  // namespace eng
