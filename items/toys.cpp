/*
 * Plays the toys on a dish by looking up a copy's title in a table of handlers. A touch that
 * begins takes the finger's focus and runs the matching handler, which starts tweens or a timer
 * and keeps their handles on the copy. Callbacks hold the copy weakly and look it up again each
 * time, so a copy that is gone ends its own chain. The bike and the car travel out of view, while
 * the duck and the emptied tower finish in a shared pop-away. Resting assumes the copy's motion
 * has been cancelled first.
 */
#include "items/toys.h"

#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "engine/context/engine.h"
#include "engine/scene/geometry.h"
#include "shell/sound.h"
#include "ui/ui_effects.h"

namespace tavimo::toys {

namespace {

// Keys begin at 2 because the tower's count uses 1 for no rings left, and a ring number of 0
// stands for the whole copy.
struct Ring {
  int key;
  const char* file;
  float size;
};
// The tower's rings, bottom first; the last lies on top and flies first.
constexpr Ring kTowerRings[] = {{2, "images/toy_42.png", 55}, {3, "images/toy_43.png", 49},
                                {4, "images/toy_44.png", 43}, {5, "images/toy_45.png", 37},
                                {6, "images/toy_46.png", 31}, {7, "images/toy_47.png", 25}};
constexpr int kTowerTopRing = 7;

// Length of one straight stretch of a drive. At speed 240 it takes 480 / 240 * 1000 = 2000 ms.
constexpr float kDriveLeg = 480;
constexpr double kBikeStep = 0.007;

void stop_item_sound(PlacedItem& item) { item.stop_sound(); }

// A toy's sound, on the first free channel, kept in `sound`.
void play_toy_sound(PlacedItem& item, const char* key) {
  // Playing under sound_owner, not the motion's owner, lets stop_sound end the toy's sound without
  // touching a channel that has since gone to another sound.
  item.sound = playSound(key, 0, 0, item.sound_owner ? item.sound_owner->id() : eng::OwnerId{});
}

// What moves in a drive: the copy itself (ring 0) or one of the tower's rings.
struct Mover {
  // Weak, so that a pending tween's completion doesn't keep a removed copy alive.
  std::weak_ptr<PlacedItem> item;
  int ring = 0;
};

// A ring that isn't in top_images gives nullptr, on which the drive simply stops.
eng::NodePtr node_of(PlacedItem& item, int ring) {
  if (ring == 0) return item.group;
  auto it = item.top_images.find(ring);
  return it == item.top_images.end() ? nullptr : it->second;
}

// The copy heads along its saved resting rotation, or its present one if none was saved. A ring
// uses the angle drawn for it at launch, and 0 if there is none.
float heading_of(PlacedItem& item, int ring) {
  if (ring == 0) return item.originalRotation.value_or(item.group ? item.group->rotation : 0);
  auto it = item.ring_original_rotation.find(ring);
  return it == item.ring_original_rotation.end() ? 0 : it->second;
}

// An empty id erases a ring's entry, so ring_transition holds only rings with a live handle.
void set_transition(PlacedItem& item, int ring, eng::TweenId id) {
  if (ring == 0)
    item.transition = id;
  else if (id)
    item.ring_transition[ring] = id;
  else
    item.ring_transition.erase(ring);
}

// Heading is in degrees, 0 being up and growing clockwise, with y pointing down. From (100, 300) a
// heading of 90 and a leg of 480 give (580, 300).
eng::Point point_ahead(const eng::Node& node, float heading, float leg) {
  const double r = heading * std::numbers::pi / 180.0;
  return {static_cast<float>(node.x + leg * std::sin(r)), static_cast<float>(node.y - leg * std::cos(r))};
}

// Tests the object's position as it stands in its parent against the visible screen.
bool is_far_off_screen(PlacedItem& item, int ring, const eng::Node& node) {
  // The margin of 50 lets the object get past the edge before the drive ends. It is checked
  // between legs, not during one, so an object may travel well beyond it.
  const eng::Bounds v = eng::engine().visible();
  const bool far = node.x < v.x_min - 50 || node.x > v.x_max + 50 || node.y < v.y_min - 50 || node.y > v.y_max + 50;
  if (far) set_transition(item, ring, {});
  return far;
}

// Moves one leg and, on completion, starts the next from wherever the object then stands, until it
// is far off screen. The speed stays the same for the whole drive.
void drive_forward(const Mover& mover, float leg, int speed) {
  auto item = mover.item.lock();
  if (!item) return;
  eng::NodePtr node = node_of(*item, mover.ring);
  if (!node || node->removed()) return;
  const eng::Point target = point_ahead(*node, heading_of(*item, mover.ring), leg);
  eng::TweenOptions opt;
  opt.time_ms = leg / static_cast<float>(speed) * 1000.0;
  opt.on_complete = [mover, leg, speed] {
    auto it = mover.item.lock();
    if (!it) return;
    // The finished tween's handle is dropped before anything else, so that no later cancel is
    // given a stale id.
    set_transition(*it, mover.ring, {});
    eng::NodePtr n = node_of(*it, mover.ring);
    if (!n || is_far_off_screen(*it, mover.ring, *n)) return;
    drive_forward(mover, leg, speed);
  };
  // The scales are brought to 1 during the leg, whatever size the object started at.
  const eng::TweenId id =
      eng::engine().tweens.to(node, {.x = target.x, .y = target.y, .x_scale = 1.0f, .y_scale = 1.0f}, opt);
  set_transition(*item, mover.ring, id);
}

// Both halves belong together: the flag decides whether a lift counts in touch(), and the engine's
// focus decides where the finger's events go.
void release_capture(PlacedItem& item, int finger) {
  item.isFocus = false;
  eng::engine().touch.clear_focus(finger);
}

// After the delay the object pops away (squash, stretch, shrink) and is hidden.
void retire_toy(const PlacedItemPtr& item, const eng::NodePtr& object, double delay_ms) {
  auto& e = eng::engine();
  // A copy has a single timer slot, so a delay still pending there is cancelled before its handle
  // is overwritten.
  if (item->timer) e.timers.cancel(item->timer);
  std::weak_ptr<PlacedItem> weak_item = item;
  std::weak_ptr<eng::Node> weak_object = object;
  // cancel_motion gives the copy a new owner, which makes this pointer expire. That is how the
  // callbacks below tell a cancelled pop-away from a current one.
  std::weak_ptr<eng::Owner> owner = item->owner;
  item->timer = e.timers.after(
      delay_ms,
      [weak_item, weak_object, owner] {
        auto it = weak_item.lock();
        auto obj = weak_object.lock();
        if (!it || !obj || owner.expired()) return;
        it->timer = {};
        obj->on_touch = nullptr;
        ui_effects::BounceParams p;
        p.times = {150, 150, 150, 150};
        p.scales = {1.2f, 0.9f, 1.1f, 0.01f};
        // The bounce's closing call comes on a later tick: a copy restored or removed since
        // has a new owner, and the stale call leaves it alone.
        p.callback = [weak_object, owner] {
          auto o = weak_object.lock();
          if (o && !owner.expired() && !o->removed()) o->visible = false;
        };
        ui_effects::bounce(obj, p);
      },
      item->owner->id());
}

// Rides from the present position through the middle control points to endPoint. The caller
// chooses only the end's y; its x is drawn here, from 0 to 360.
void ride_curve(const PlacedItemPtr& item, double step, const std::vector<eng::Point>& middle) {
  auto& e = eng::engine();
  eng::Group& g = *item->group;
  if (!item->endPoint) item->endPoint = eng::Point{};
  item->endPoint->x = static_cast<float>(e.random_range(0, 360));
  std::vector<eng::Point> controls;
  controls.push_back({g.x, g.y});
  controls.insert(controls.end(), middle.begin(), middle.end());
  controls.push_back(*item->endPoint);
  // The progress at which the ride ends: 1 for a fresh ride, where distance is 0.
  item->distance = item->distance <= 0 ? 1 : item->distance + 1;
  std::weak_ptr<PlacedItem> weak = item;
  item->timer = e.timers.start(
      1,
      [weak, step, controls](const eng::TimerEvent&) {
        auto it = weak.lock();
        if (!it || !it->group) return;
        auto& eng_ = eng::engine();
        it->animation_progress += step;
        // Checked before moving, so the last tick only cleans up and the bike stays where the
        // previous tick put it.
        if (it->animation_progress >= it->distance) {
          eng_.timers.cancel(it->timer);
          it->timer = {};
          if (it->distance >= 1) {
            it->animation_progress = 0;
            it->distance = 0;
            it->endPoint.reset();
            stop_item_sound(*it);  // the bike's sound ends with the ride
          }
          return;
        }
        eng::Group& grp = *it->group;
        // The old position must be read before it is overwritten, since the direction of travel
        // comes from the two points.
        const eng::Point from{grp.x, grp.y};
        const eng::Point to = eng::bezier_point(controls, static_cast<float>(it->animation_progress));
        grp.x = to.x;
        grp.y = to.y;
        grp.rotation = eng::angle_between(from, to) + 90;
      },
      0, item->owner->id());
}

void play_bike_toy(const PlacedItemPtr& item, const eng::TouchEvent& ev) {
  play_toy_sound(*item, "bike_toy");
  // One ride per touch handler: with it removed, a second touch can't start another ride. The
  // group won't see the finger lift either, so the capture is released here.
  item->group->on_touch = nullptr;
  release_capture(*item, ev.finger);
  const float w = eng::engine().letterbox.content_width, h = eng::engine().letterbox.content_height;
  std::vector<eng::Point> middle;
  // The route depends on the starting half: from the right it leaves above the top, from the left
  // below the bottom, each 150 beyond the content's edge.
  if (item->group->x > w / 2) {
    item->endPoint = eng::Point{0, -150};
    middle = {{0, 0}, {0, h}, {w, h}, {w, 0}};
  } else {
    item->endPoint = eng::Point{0, h + 150};
    middle = {{w, h}, {w, 0}, {0, 0}, {0, h}};
  }
  ride_curve(item, kBikeStep, middle);
}

// Five tweens of 150 ms, then a pop-away 500 ms later. With a base of 30 the duck turns to 25, 35,
// 25, 35 and back to 30, growing to 1.1 in the first and returning to 1 in the last.
void play_duck_toy(const PlacedItemPtr& item, const eng::TouchEvent& ev) {
  item->group->on_touch = nullptr;
  release_capture(*item, ev.finger);
  play_toy_sound(*item, "duck_toy");
  auto& e = eng::engine();
  if (item->transition) e.tweens.cancel(item->transition);
  item->transition = {};
  struct Wobble {
    float turn;
    std::optional<float> scale;
  };
  static constexpr Wobble kWobble[] = {{-5, 1.1f}, {5, std::nullopt}, {-5, std::nullopt}, {5, std::nullopt}, {0, 1.0f}};
  const float base = item->originalRotation.value_or(item->group->rotation);
  std::weak_ptr<PlacedItem> weak = item;
  std::weak_ptr<eng::Owner> owner = item->owner;
  // Each step starts the next from its completion; the last hands over to the pop-away.
  auto step = std::make_shared<std::function<void(size_t)>>();
  // The function refers to itself weakly, as a strong pointer would form a cycle and never be
  // freed. Between steps the pending tween's completion holds the strong one.
  std::weak_ptr<std::function<void(size_t)>> weak_step = step;
  *step = [weak, owner, base, weak_step](size_t i) {
    auto it = weak.lock();
    auto self = weak_step.lock();
    if (!it || !self || owner.expired() || !it->group) return;
    if (i == std::size(kWobble)) {
      it->transition = {};
      retire_toy(it, it->group, 500);
      return;
    }
    eng::TweenOptions opt;
    opt.time_ms = 150;
    opt.on_complete = [self, i] { (*self)(i + 1); };
    eng::TweenProps props{.rotation = base + kWobble[i].turn};
    if (kWobble[i].scale) props.x_scale = props.y_scale = *kWobble[i].scale;
    it->transition = eng::engine().tweens.to(it->group, props, opt);
  };
  (*step)(0);
}

// The count is the key of the next ring to fly. Touches one to six send off rings 7 to 2; the
// sixth brings the count to 1 and retires the picture. Later touches take it below 1, so they
// launch nothing and don't retire it again.
void play_tower_toy(const PlacedItemPtr& item, const eng::TouchEvent&) {
  auto& e = eng::engine();
  if (!item->counter) item->counter = kTowerTopRing;
  if (*item->counter > 1) {
    play_toy_sound(*item, "tower_toy");
    const int key = *item->counter;
    // Stored before the drive starts, because heading_of reads it for every leg.
    item->ring_original_rotation[key] = static_cast<float>(e.random_range(0, 360));
    const int speed = e.random_range(200, 400);
    drive_forward(Mover{item, key}, kDriveLeg, speed);
  }
  *item->counter -= 1;
  if (*item->counter == 1) retire_toy(item, item->image, 1500);
}

// The handler stays in place, so another touch during a drive starts a second one. Only the newest
// handle is kept in transition.
void play_car_toy(const PlacedItemPtr& item, const eng::TouchEvent&) {
  play_toy_sound(*item, "car_toy");
  drive_forward(Mover{item, 0}, kDriveLeg, eng::engine().random_range(150, 350));
}

// The rings go into the copy's group, so they move and turn with it until they fly.
void dress_tower(PlacedItem& item) {
  eng::Group& g = *item.group;
  const eng::Bounds box = item.image->local_box();
  const float cx = (box.x_min + box.x_max) / 2, cy = (box.y_min + box.y_max) / 2;
  for (const Ring& r : kTowerRings) {
    auto ring = eng::Image::create(r.file, r.size, r.size);
    ring->x = cx;
    ring->y = cy;
    g.insert(ring);
    item.top_images[r.key] = ring;
  }
}

// Undoes the pop-away, which leaves the picture tiny and hidden. Clearing the count makes the next
// touch start from the top ring again.
void rest_tower(PlacedItem& item) {
  item.counter.reset();
  if (item.image) {
    item.image->x_scale = item.image->y_scale = 1;
    item.image->visible = true;
  }
  for (auto& [key, ring] : item.top_images) {
    if (!ring) continue;
    ring->x = 0;
    ring->y = 0;
  }
}

struct Toy {
  const char* title;  // catalogue name
  void (*play)(const PlacedItemPtr& item, const eng::TouchEvent& ev);
  void (*dress)(PlacedItem& item);  // nullptr: the picture is all
  void (*rest)(PlacedItem& item);   // nullptr: nothing beyond its motion to undo
};

constexpr Toy kToys[] = {
    {"toy-1", play_bike_toy, nullptr, nullptr},
    {"toy-2", play_car_toy, nullptr, nullptr},
    {"toy-3", play_duck_toy, nullptr, nullptr},
    {"toy-4", play_tower_toy, dress_tower, rest_tower},
};

// Titles must match exactly; nullptr means the copy is no toy, and callers then do nothing
// toy-specific.
const Toy* toy_named(const std::string& title) {
  for (const Toy& toy : kToys)
    if (title == toy.title) return &toy;
  return nullptr;
}

}  // namespace

void dress(PlacedItem& item) {
  if (const Toy* toy = toy_named(item.title); toy && toy->dress) toy->dress(item);
}

void rest(PlacedItem& item) {
  if (const Toy* toy = toy_named(item.title); toy && toy->rest) toy->rest(item);
}

bool touch(GameState& state, const PlacedItemPtr& item, const eng::TouchEvent& ev) {
  // While an overlay is busy the touch is left unconsumed.
  if (state.overlay_busy || !item || !item->group) return false;
  auto& e = eng::engine();
  if (ev.phase == eng::TouchPhase::Began) {
    // Focus is taken before play runs, since the bike and duck handlers release it themselves. In
    // the other order the finger would stay captured.
    item->isFocus = true;
    e.touch.set_focus(*item->group, ev.finger);
    if (const Toy* toy = toy_named(item->title)) toy->play(item, ev);
  } else if ((ev.phase == eng::TouchPhase::Ended && item->isFocus) || ev.phase == eng::TouchPhase::Cancelled) {
    release_capture(*item, ev.finger);
  }
  return true;
}

}  // namespace tavimo::toys
