#include "decorating/placing.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "shell/settings.h"
#include "shell/sound.h"
#include "shell/utils.h"
#include "decorating/items.h"
#include "engine/context/engine.h"
#include "engine/scene/geometry.h"
#include "ui/touch_module.h"
#include "ui/ui_effects.h"

namespace tavimo {

namespace {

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

constexpr float kDriveLeg = 480;
constexpr double kBikeStep = 0.007;
constexpr float kHeldAlpha = 0.6f;

struct Placing {
  GameState& state;
  // The hint after a free choice belongs to the module, not to any copy.
  eng::Owner hints;
  // The finger that made the copy under dragged_item. Only that finger moves it and lets it
  // go: with several fingers on the dish, another finger's lift would otherwise leave the
  // held copy half-transparent for good.
  int drag_finger = 0;
  explicit Placing(GameState& s) : state(s) {}
};

bool valid_index(int index) { return index >= 1 && static_cast<size_t>(index) <= items().size(); }

std::optional<eng::RefPoint> ref_point_named(const std::string& name) {
  if (name == "center") return eng::RefPoint::Center;
  if (name == "top_left") return eng::RefPoint::TopLeft;
  if (name == "top_center") return eng::RefPoint::TopCenter;
  if (name == "bottom_left") return eng::RefPoint::BottomLeft;
  if (name == "bottom_right") return eng::RefPoint::BottomRight;
  if (name == "bottom_center") return eng::RefPoint::BottomCenter;
  return std::nullopt;
}

// Fixed copies honour every reference point; free copies are centred for "top_center".
eng::RefPoint reference_point_of(const Item& row, bool fixed) {
  const auto ref = ref_point_named(row.reference_point.value_or("center"));
  if (!ref || (!fixed && *ref == eng::RefPoint::TopCenter)) return eng::RefPoint::Center;
  return *ref;
}

// The copy's group has its reference point at its origin: the picture is anchored there, so
// the group turns and scales about that point of its content.
PlacedItemPtr make_copy(GameState& state, const Item& row, const std::string& picture, eng::RefPoint ref) {
  auto item = std::make_shared<PlacedItem>();
  item->group = eng::Group::create();
  item->group->name = row.name;
  item->image = eng::Image::create(picture, static_cast<float>(row.out_image_width),
                                   static_cast<float>(row.out_image_height));
  item->image->set_reference_point(ref);
  item->group->insert(item->image);
  item->title = row.name;
  item->step = state.current_step;
  item->parentx = row.parent.value_or("");
  item->layer = row.group;
  return item;
}

void stop_item_sound(PlacedItem& item) { item.stop_sound(); }

// A toy's sound, on the first free channel, kept in `sound`.
void play_toy_sound(PlacedItem& item, const char* key) {
  item.sound = playSound(key, 0, 0, item.sound_owner ? item.sound_owner->id() : 0);
}

// Drops every delay keyed by the copy (the new owner makes stale callbacks see they are
// stale) and every transition on its nodes.
void cancel_motion(PlacedItem& item) {
  auto& e = eng::engine();
  if (item.timer) e.timers.cancel(item.timer);
  if (item.transition) e.tweens.cancel(item.transition);
  item.timer = 0;
  item.transition = 0;
  for (auto& [key, id] : item.ring_transition) e.tweens.cancel(id);
  item.ring_transition.clear();
  item.owner = std::make_shared<eng::Owner>();
  if (item.group) e.tweens.cancel_all(*item.group);
  if (item.image) e.tweens.cancel_all(*item.image);
  for (auto& [key, ring] : item.top_images)
    if (ring) e.tweens.cancel_all(*ring);
}

void remove_placed_item(GameState& state, size_t index) {
  if (index < 1 || index > state.placed_items.size()) return;
  PlacedItemPtr item = state.placed_items[index - 1];
  if (item) {
    cancel_motion(*item);
    stop_item_sound(*item);
    if (item->group) item->group->remove_self();  // its pictures go with it
  }
  state.placed_items.erase(state.placed_items.begin() + static_cast<std::ptrdiff_t>(index - 1));
  // The finger that held this copy holds nothing now.
  if (state.dragged_item == index || state.dragged_item > state.placed_items.size()) state.dragged_item = 0;
}

void clear_dish(GameState& state) {
  const std::string scene = state.current_scene;
  for (size_t i = state.placed_items.size(); i >= 1; --i) remove_placed_item(state, i);
  state.dragged_item = 0;
  if (state.ops.clear_plate_step) state.ops.clear_plate_step();
  state.current_scene = scene;
}

void place_fixed(GameState& state, const Item& row) {
  auto layer = state.layers.find(row.group);
  if (layer == state.layers.end() || !layer->second) return;
  auto item = make_copy(state, row, row.out_image.front(), reference_point_of(row, true));
  item->group->x = static_cast<float>(row.out_image_x);
  item->group->y = static_cast<float>(row.out_image_y);
  if (row.alpha) item->group->alpha = static_cast<float>(*row.alpha);
  layer->second->insert(item->group);
  state.placed_items.push_back(item);
}

void select_item(Placing& m, int index) {
  GameState& state = m.state;
  if (!valid_index(index)) return;
  state.selected_item = index;
  if (state.ops.close_item_menu) state.ops.close_item_menu();
  const Item& row = item_at(index);
  if (row.is_out_image_fixed) {
    for (size_t i = state.placed_items.size(); i >= 1; --i)
      if (state.placed_items[i - 1] && state.placed_items[i - 1]->step == state.current_step)
        remove_placed_item(state, i);
  }
  playSound("button");
  if (row.out_image.empty()) return;
  if (row.is_out_image_fixed) {
    place_fixed(state, row);
  } else {
    state.install_dish_touch();
    eng::engine().timers.after(250, [] { touch_module::start(160.0f, 260.0f); }, m.hints.id());
  }
  if (state.ops.update_nav_buttons) state.ops.update_nav_buttons();
}

// A sound file of the catalogue, loaded into the sound service on first use.
void play_fx_sound(const std::string& base) {
  SoundService* service = sound_service();
  if (!service) return;
  if (!service->sounds.count(base)) {
    auto& e = eng::engine();
    service->sounds[base] = e.audio->load(base, e.system.resource_dir + "/" + base + get_sfx_suffix());
  }
  service->playSound(base);
}

void place_free(GameState& state, const Item& row, float x, float y) {
  auto layer = state.layers.find(row.group);
  if (layer == state.layers.end() || !layer->second) return;
  auto& e = eng::engine();
  const size_t n = state.placed_items.size() + 1;
  if (row.fx_sound) play_fx_sound(*row.fx_sound);
  else playSound("button");
  int k = 1;
  if (row.random_image) k = e.random_range(1, static_cast<int>(row.out_image.size()));
  const eng::RefPoint ref = reference_point_of(row, false);
  auto item = make_copy(state, row, row.out_image[static_cast<size_t>(k - 1)], ref);
  eng::Group& g = *item->group;
  if (row.name == "toy-4") {
    const eng::Bounds box = item->image->local_box();
    const float cx = (box.x_min + box.x_max) / 2, cy = (box.y_min + box.y_max) / 2;
    for (const Ring& r : kTowerRings) {
      auto ring = eng::Image::create(r.file, r.size, r.size);
      ring->x = cx;
      ring->y = cy;
      g.insert(ring);
      item->top_images[r.key] = ring;
    }
  }
  if (row.random_rotate) {
    if (row.name == "candy-3" || row.name == "candy-4") {
      if (e.random_range(1, 2) == 2) g.x_scale = -1;
      g.rotation = 0;
    } else {
      g.rotation = static_cast<float>(e.random_range(0, 360));
    }
  }
  g.x = x;
  g.y = y;
  layer->second->insert(item->group);
  state.placed_items.push_back(item);
  state.dragged_item = n;
  g.alpha = kHeldAlpha;
  if (row.generate_menu) g.x_scale = -1;
  if (row.random_scale) {
    const int lo = static_cast<int>(std::lround(row.random_scale_min * 10));
    const int hi = static_cast<int>(std::lround(row.random_scale_max * 10));
    const float f = static_cast<float>(e.random_range(lo, hi)) / 10.0f;
    g.x_scale *= f;
    g.y_scale *= f;
  }
}

bool in_band(const GameState& state, float y) { return y > placing_band_top(state) && y < placing_band_bottom(); }

PlacedItem* dragged(GameState& state) {
  if (state.dragged_item < 1 || state.dragged_item > state.placed_items.size()) return nullptr;
  return state.placed_items[state.dragged_item - 1].get();
}

bool dish_touch(Placing& m, const eng::TouchEvent& ev) {
  GameState& state = m.state;
  auto& e = eng::engine();
  eng::Group& back = state.layer("back_group");
  switch (ev.phase) {
    case eng::TouchPhase::Began: {
      if (!valid_index(state.selected_item)) return true;
      const Item& row = item_at(state.selected_item);
      // A fixed choice (or one that places nothing) leaves the dish inert.
      if (row.is_out_image_fixed || row.out_image.empty()) return true;
      e.touch.set_focus(back, ev.finger);
      if (in_band(state, ev.y)) {
        // One copy follows a finger at a time: a new copy lets the one still held go.
        if (PlacedItem* held = dragged(state); held && held->group) held->group->alpha = 1;
        place_free(state, row, ev.x, ev.y);
        m.drag_finger = ev.finger;
      }
      return true;
    }
    case eng::TouchPhase::Moved:
      if (PlacedItem* item = dragged(state);
          item && item->group && ev.finger == m.drag_finger && in_band(state, ev.y)) {
        item->group->x = ev.x;
        item->group->y = ev.y;
      }
      return true;
    case eng::TouchPhase::Ended:
    case eng::TouchPhase::Cancelled:
      if (ev.finger == m.drag_finger) {
        if (PlacedItem* item = dragged(state); item && item->group) item->group->alpha = 1;
        state.dragged_item = 0;
      }
      e.touch.clear_focus(ev.finger);
      return true;
  }
  return true;
}

// ---- Toy play ---------------------------------------------------------------------------

// What moves in a drive: the copy itself (ring 0) or one of the tower's rings.
struct Mover {
  std::weak_ptr<PlacedItem> item;
  int ring = 0;
};

eng::NodePtr node_of(PlacedItem& item, int ring) {
  if (ring == 0) return item.group;
  auto it = item.top_images.find(ring);
  return it == item.top_images.end() ? nullptr : it->second;
}

float heading_of(PlacedItem& item, int ring) {
  if (ring == 0) return item.originalRotation.value_or(item.group ? item.group->rotation : 0);
  auto it = item.ring_original_rotation.find(ring);
  return it == item.ring_original_rotation.end() ? 0 : it->second;
}

void set_transition(PlacedItem& item, int ring, eng::TweenId id) {
  if (ring == 0) item.transition = id;
  else if (id) item.ring_transition[ring] = id;
  else item.ring_transition.erase(ring);
}

eng::Point point_ahead(const eng::Node& node, float heading, float leg) {
  const double r = heading * std::numbers::pi / 180.0;
  return {static_cast<float>(node.x + leg * std::sin(r)), static_cast<float>(node.y - leg * std::cos(r))};
}

// Tests the object's position as it stands in its parent against the visible screen.
bool is_far_off_screen(PlacedItem& item, int ring, const eng::Node& node) {
  const eng::Bounds v = eng::engine().visible();
  const bool far = node.x < v.x_min - 50 || node.x > v.x_max + 50 || node.y < v.y_min - 50 || node.y > v.y_max + 50;
  if (far) set_transition(item, ring, 0);
  return far;
}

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
    set_transition(*it, mover.ring, 0);
    eng::NodePtr n = node_of(*it, mover.ring);
    if (!n || is_far_off_screen(*it, mover.ring, *n)) return;
    drive_forward(mover, leg, speed);
  };
  const eng::TweenId id =
      eng::engine().tweens.to(node, {.x = target.x, .y = target.y, .x_scale = 1.0f, .y_scale = 1.0f}, opt);
  set_transition(*item, mover.ring, id);
}

void release_capture(PlacedItem& item, int finger) {
  item.isFocus = false;
  eng::engine().touch.clear_focus(finger);
}

// After the delay the object pops away (squash, stretch, shrink) and is hidden.
void retire_toy(const PlacedItemPtr& item, const eng::NodePtr& object, double delay_ms) {
  auto& e = eng::engine();
  if (item->timer) e.timers.cancel(item->timer);
  std::weak_ptr<PlacedItem> weak_item = item;
  std::weak_ptr<eng::Node> weak_object = object;
  std::weak_ptr<eng::Owner> owner = item->owner;
  item->timer = e.timers.after(
      delay_ms,
      [weak_item, weak_object, owner] {
        auto it = weak_item.lock();
        auto obj = weak_object.lock();
        if (!it || !obj || owner.expired()) return;
        it->timer = 0;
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

void ride_curve(const PlacedItemPtr& item, double step, const std::vector<eng::Point>& middle) {
  auto& e = eng::engine();
  eng::Group& g = *item->group;
  if (!item->endPoint) item->endPoint = eng::Point{};
  item->endPoint->x = static_cast<float>(e.random_range(0, 360));
  std::vector<eng::Point> controls;
  controls.push_back({g.x, g.y});
  controls.insert(controls.end(), middle.begin(), middle.end());
  controls.push_back(*item->endPoint);
  item->distance = item->distance <= 0 ? 1 : item->distance + 1;
  std::weak_ptr<PlacedItem> weak = item;
  item->timer = e.timers.start(
      1,
      [weak, step, controls](const eng::TimerEvent&) {
        auto it = weak.lock();
        if (!it || !it->group) return;
        auto& eng_ = eng::engine();
        it->animation_progress += step;
        if (it->animation_progress >= it->distance) {
          eng_.timers.cancel(it->timer);
          it->timer = 0;
          if (it->distance >= 1) {
            it->animation_progress = 0;
            it->distance = 0;
            it->endPoint.reset();
            stop_item_sound(*it);  // the bike's sound ends with the ride
          }
          return;
        }
        eng::Group& grp = *it->group;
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
  item->group->on_touch = nullptr;
  release_capture(*item, ev.finger);
  const float w = eng::engine().letterbox.content_width, h = eng::engine().letterbox.content_height;
  std::vector<eng::Point> middle;
  if (item->group->x > w / 2) {
    item->endPoint = eng::Point{0, -150};
    middle = {{0, 0}, {0, h}, {w, h}, {w, 0}};
  } else {
    item->endPoint = eng::Point{0, h + 150};
    middle = {{w, h}, {w, 0}, {0, 0}, {0, h}};
  }
  ride_curve(item, kBikeStep, middle);
}

void play_duck_toy(const PlacedItemPtr& item, const eng::TouchEvent& ev) {
  item->group->on_touch = nullptr;
  release_capture(*item, ev.finger);
  play_toy_sound(*item, "duck_toy");
  auto& e = eng::engine();
  if (item->transition) e.tweens.cancel(item->transition);
  item->transition = 0;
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
  std::weak_ptr<std::function<void(size_t)>> weak_step = step;
  *step = [weak, owner, base, weak_step](size_t i) {
    auto it = weak.lock();
    auto self = weak_step.lock();
    if (!it || !self || owner.expired() || !it->group) return;
    if (i == std::size(kWobble)) {
      it->transition = 0;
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

void play_tower_toy(const PlacedItemPtr& item) {
  auto& e = eng::engine();
  if (!item->counter) item->counter = kTowerTopRing;
  if (*item->counter > 1) {
    play_toy_sound(*item, "tower_toy");
    const int key = *item->counter;
    item->ring_original_rotation[key] = static_cast<float>(e.random_range(0, 360));
    const int speed = e.random_range(200, 400);
    drive_forward(Mover{item, key}, kDriveLeg, speed);
  }
  *item->counter -= 1;
  if (*item->counter == 1) retire_toy(item, item->image, 1500);
}

bool toy_touch(GameState& state, const PlacedItemPtr& item, const eng::TouchEvent& ev) {
  if (state.overlay_busy || !item || !item->group) return false;
  auto& e = eng::engine();
  if (ev.phase == eng::TouchPhase::Began) {
    item->isFocus = true;
    e.touch.set_focus(*item->group, ev.finger);
    if (item->title == "toy-1") {
      play_bike_toy(item, ev);
    } else if (item->title == "toy-2") {
      play_toy_sound(*item, "car_toy");
      drive_forward(Mover{item, 0}, kDriveLeg, e.random_range(150, 350));
    } else if (item->title == "toy-3") {
      play_duck_toy(item, ev);
    } else if (item->title == "toy-4") {
      play_tower_toy(item);
    }
  } else if ((ev.phase == eng::TouchPhase::Ended && item->isFocus) || ev.phase == eng::TouchPhase::Cancelled) {
    release_capture(*item, ev.finger);
  }
  return true;
}

const char* layer_of(const GameState& state, const PlacedItem& item) {
  if (state.snapshot && item.group && item.group->parent() == &state.snapshot->inner()) return "snapshot";
  return item.layer.c_str();
}

void write_state(const GameState& state, nlohmann::json& j) {
  j["selected_item"] = state.selected_item;
  j["dragged_item"] = state.dragged_item;
  nlohmann::json list = nlohmann::json::array();
  for (const auto& item : state.placed_items) {
    if (!item || !item->group) continue;
    const eng::Group& g = *item->group;
    // Copies inside the eating canvas are shifted by its position; show them where they lie.
    float dx = 0, dy = 0;
    if (state.snapshot && g.parent() == &state.snapshot->inner()) {
      dx = state.snapshot->x;
      dy = state.snapshot->y;
    }
    const auto r3 = [](float v) { return std::round(v * 1000.0) / 1000.0; };
    list.push_back({{"title", item->title},
                    {"x", r3(g.x + dx)},
                    {"y", r3(g.y + dy)},
                    {"xScale", r3(g.x_scale)},
                    {"yScale", r3(g.y_scale)},
                    {"rotation", r3(g.rotation)},
                    {"alpha", r3(g.alpha)},
                    {"visible", g.visible},
                    {"layer", layer_of(state, *item)}});
  }
  j["placed_items"] = std::move(list);
}

}  // namespace

double placing_band_top(const GameState& state) { return calcY(75) + state.dish_top_offset; }
double placing_band_bottom() { return calcYBottom(420); }

void install_placing(GameState& state) {
  auto m = std::make_shared<Placing>(state);
  GameState* s = &state;
  state.dish_top_offset = settings().showAds ? 0 : -50;
  auto& ops = state.ops;
  ops.select_item = [m](int index) { select_item(*m, index); };
  ops.dish_touch = [m](const eng::TouchEvent& ev) { return dish_touch(*m, ev); };
  ops.remove_placed_item = [s](size_t index) { remove_placed_item(*s, index); };
  ops.clear_dish = [s] { clear_dish(*s); };
  ops.toy_touch = [s](const PlacedItemPtr& item, const eng::TouchEvent& ev) { return toy_touch(*s, item, ev); };
  state.state_writers.push_back([s](nlohmann::json& j) { write_state(*s, j); });
}

}  // namespace tavimo
