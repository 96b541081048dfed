/*
 * Plays chains of tweens over a node's scale or opacity, one step at a time. A start request is
 * checked, copied into a shared Sequence and handed to run_step, whose tween calls step_done on
 * completion; that begins the next step, loops, or ends the chain with a deferred callback. A
 * registry keyed by object id and then name holds the current tween and sequence id. Stopping,
 * cancelling and replacing go through that entry, and step_done checks it before acting.
 */
#include "ui/ui_effects.h"

#include <map>
#include <memory>
#include <unordered_map>

#include "engine/context/engine.h"
#include "ui/run_local.h"
#include "ui/ui_config.h"

namespace tavimo::ui_effects {
namespace {

const char* const kPrefix = "UI EFFECTS: ";

void report(const std::string& message) { ui_detail::debug_print(kPrefix + message); }

// The sequence running under a name on one object. `sequence` tells a replaced sequence's
// late completion from the current one's.
struct Running {
  // Renewed at each step, while `sequence` stays the same for the whole run.
  eng::TweenId tween;
  SequenceId sequence;
};
using ByName = std::map<std::string, Running>;
using ByObject = std::unordered_map<eng::OwnerId, ByName>;

struct Registry {
  // Shared with the lifetime listener so the listener never outlives what it clears.
  std::shared_ptr<ByObject> objects = std::make_shared<ByObject>();
  uint64_t last_sequence = 0;
  eng::SubscriptionId token;
  Registry() {
    std::weak_ptr<ByObject> weak = objects;
    // Drops every name held for the id at once. The listener captures the weak pointer, not
    // `this`, so a late call finds nothing to lock and does nothing.
    token = eng::Lifetimes::instance().subscribe([weak](eng::OwnerId id) {
      if (auto map = weak.lock()) map->erase(id);
    });
  }
  ~Registry() { eng::Lifetimes::instance().unsubscribe(token); }
  // A copy would hold the same token and unsubscribe it a second time.
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;
};

Registry& registry() { return ui_detail::run_local<Registry>(); }

// Looks up without operator[], so asking about an unknown object or name leaves no empty entry
// behind. The pointer is good only until that entry is erased.
Running* find(const eng::Node& object, const std::string& name) {
  auto& objects = *registry().objects;
  auto it = objects.find(object.id());
  if (it == objects.end()) return nullptr;
  auto r = it->second.find(name);
  return r == it->second.end() ? nullptr : &r->second;
}

void clear(const eng::Node& object, const std::string& name) {
  auto& objects = *registry().objects;
  auto it = objects.find(object.id());
  if (it == objects.end()) return;
  if (auto r = it->second.find(name); r != it->second.end()) {
    eng::engine().tweens.cancel(r->second.tween);
    it->second.erase(r);
  }
  // Objects with no sequences left keep no row in the registry.
  if (it->second.empty()) objects.erase(it);
}

// Deferred by a zero-length timer keyed by the object: never inside the caller's call or a
// tween's completion, and never after the object is removed.
void defer(const eng::Node& object, const std::function<void()>& callback) {
  if (!callback) return;
  eng::engine().timers.after(0, callback, object.id());
}

enum class Property { Scale, Alpha };

struct Sequence {
  SequenceId id;
  std::string name;
  Property property = Property::Scale;
  std::vector<double> times;
  std::vector<float> x_targets, y_targets;  // alpha: x_targets
  bool x_fixed = false, y_fixed = false;
  bool loop = false;
  std::function<void()> callback;
  std::vector<std::function<void()>> step_callbacks;
  std::vector<std::string> easings;
};

// Example: sequence 5 replaces 4 under one name; a late completion of 4 finds 5 in the entry and
// is ignored.
bool current(const eng::Node& object, const Sequence& seq) {
  if (object.removed()) return false;
  const Running* r = find(object, seq.name);
  return r && r->sequence == seq.id;
}

void run_step(const eng::NodePtr& object, const std::shared_ptr<const Sequence>& seq, size_t i);

void step_done(const std::weak_ptr<eng::Node>& weak, const std::shared_ptr<const Sequence>& seq, size_t i) {
  auto object = weak.lock();
  if (!object || !current(*object, *seq)) return;
  // With three times, steps 0 and 1 lead to the next step, and step 2 either loops to 0 or
  // finishes.
  const size_t n = seq->times.size();
  if (i + 1 < n) {
    if (i < seq->step_callbacks.size() && seq->step_callbacks[i]) {
      auto step_callback = seq->step_callbacks[i];
      step_callback();
      // The callback may have removed the object, stopped or replaced the sequence.
      if (!current(*object, *seq)) return;
    }
    run_step(object, seq, i + 1);
  } else if (seq->loop) {
    run_step(object, seq, 0);
  } else {
    // The entry goes first, so by the time the callback runs the name is free and it can start a
    // new sequence under it.
    clear(*object, seq->name);
    defer(*object, seq->callback);
  }
}

void run_step(const eng::NodePtr& object, const std::shared_ptr<const Sequence>& seq, size_t i) {
  // A removed object's id is already released: an entry made now would never be cleared.
  if (object->removed()) return;
  auto& tweens = eng::engine().tweens;
  // Creates the entry on a first start; otherwise this is the entry of the previous step or of the
  // sequence being replaced, whose tween is cancelled next. A replaced sequence's callback is not
  // called.
  auto& entry = (*registry().objects)[object->id()][seq->name];
  if (entry.tween) tweens.cancel(entry.tween);

  eng::TweenProps props;
  if (seq->property == Property::Alpha) {
    props.alpha = seq->x_targets[i];
  } else {
    // A fixed axis is left out of the tween's properties, so this sequence does not animate it.
    if (!seq->x_fixed) props.x_scale = seq->x_targets[i];
    if (!seq->y_fixed) props.y_scale = seq->y_targets[i];
  }
  eng::TweenOptions options;
  options.time_ms = seq->times[i];
  if (i < seq->easings.size()) options.easing = eng::easing_from_name(seq->easings[i]);
  // A weak pointer keeps the tween's completion from owning the object.
  std::weak_ptr<eng::Node> weak = object;
  options.on_complete = [weak, seq, i] { step_done(weak, seq, i); };

  entry.sequence = seq->id;
  entry.tween = tweens.to(object, props, std::move(options));
}

// Scale and alpha sequences share one table of names: an alpha start under the default name
// "bounce" replaces a scale sequence of that name on the same object.
std::shared_ptr<Sequence> new_sequence(const std::string& name, Property property) {
  auto seq = std::make_shared<Sequence>();
  seq->id = SequenceId{++registry().last_sequence};
  seq->name = name;
  seq->property = property;
  return seq;
}

}  // namespace

void bounce(const eng::NodePtr& object, const BounceParams& params) {
  if (!object) return report("No object!");
  if (params.action == "start") {
    // A per-axis table wins over `scales`, so giving only scales_x leaves y on the common table.
    const auto& xs = params.scales_x ? *params.scales_x : params.scales;
    const auto& ys = params.scales_y ? *params.scales_y : params.scales;
    if (params.times.empty()) return report("Times table not provided!");
    if (xs.empty()) return report("Scales table (x) not provided!");
    if (ys.empty()) return report("Scales table (y) not provided!");
    // run_step indexes both target tables by the step number without a bounds check, so the
    // lengths must agree even for a fixed axis.
    if (xs.size() != params.times.size() || ys.size() != params.times.size())
      return report("Lenghts of times and scales tables must match!");

    auto seq = new_sequence(params.name, Property::Scale);
    seq->times = params.times;
    // With flipped = -1, a target of 1.2 becomes -1.2, keeping a mirrored object mirrored. The
    // start and end scales are applied as given, without this factor.
    for (float v : xs) seq->x_targets.push_back(v * params.flipped);
    seq->y_targets = ys;
    seq->x_fixed = params.x_fixed;
    seq->y_fixed = params.y_fixed;
    seq->loop = params.loop;
    seq->callback = params.callback;
    seq->step_callbacks = params.step_callbacks;
    seq->easings = params.easings;

    object->x_scale = params.start_scale_x.value_or(object->x_scale);
    object->y_scale = params.start_scale_y.value_or(object->y_scale);
    object->visible = true;
    run_step(object, seq, 0);
  } else if (params.action == "stop") {
    // The callback deferred below is the one passed with this stop, not the one stored at start,
    // and it is scheduled even if nothing was running.
    clear(*object, params.name);
    object->x_scale = params.end_scale_x;
    object->y_scale = params.end_scale_y;
    defer(*object, params.callback);
  } else {
    report("Undefined action specified");
  }
}

void bounce(const eng::NodePtr& object, const std::optional<BounceParams>& params) {
  if (!object) return report("No object!");
  if (!params) return report("No parameters provided!");
  bounce(object, *params);
}

// Unlike bounce, this sets neither a starting value nor visibility, and stopping leaves the
// opacity where it stands.
void bounce_alpha(const eng::NodePtr& object, const BounceAlphaParams& params) {
  if (!object) return report("No object!");
  if (params.action == "start") {
    if (params.times.empty()) return report("Times table not provided!");
    if (params.values.empty()) return report("Scales table not provided!");
    if (params.values.size() != params.times.size()) return report("Lenghts of times and scales tables must match!");

    auto seq = new_sequence(params.name, Property::Alpha);
    seq->times = params.times;
    seq->x_targets = params.values;
    seq->loop = params.loop;
    seq->callback = params.callback;
    seq->step_callbacks = params.step_callbacks;
    seq->easings = params.easings;
    run_step(object, seq, 0);
  } else if (params.action == "stop") {
    clear(*object, params.name);
    defer(*object, params.callback);
  } else {
    report("Undefined action specified");
  }
}

void bounce_alpha(const eng::NodePtr& object, const std::optional<BounceAlphaParams>& params) {
  if (!object) return report("No object!");
  if (!params) return report("No parameters provided!");
  bounce_alpha(object, *params);
}

// The id changes with every step, so a caller should ask again rather than keep it.
eng::TweenId running(const eng::Node& object, const std::string& name) {
  const Running* r = find(object, name);
  return r ? r->tween : eng::TweenId{};
}

void cancel(const eng::Node& object, const std::string& name) { clear(object, name); }

}  // namespace tavimo::ui_effects
