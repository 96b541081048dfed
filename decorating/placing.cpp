/*
 * Puts copies of the chosen catalogue item on the dish and lets a finger move them. select_item
 * picks the path: a fixed item goes straight to its catalogue position, while a free one installs
 * dish_touch, which makes a copy on touch-down, moves it and lets it go on lift. The two paths
 * share selected_item, dragged_item and placed_items in GameState; indexes count from 1, and 0 in
 * dragged_item means nothing is held. install_placing has to run first, since the entry points
 * look up the part it adds. Step 4 at the end takes copies off again through back and reset.
 */
#include "decorating/placing.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decorating/plate.h"
#include "decorating/selector.h"
#include "engine/context/engine.h"
#include "items/items.h"
#include "items/toys.h"
#include "shell/settings.h"
#include "shell/sound.h"
#include "shell/utils.h"
#include "ui/touch_module.h"

namespace tavimo {

namespace {

// Opacity of a copy while a finger holds it; dish_touch puts it back to 1 on the lift, or when a
// new copy takes over.
constexpr float kHeldAlpha = 0.6f;

// Shared ownership lets the touch handler installed by select_item keep this object alive for as
// long as the handler exists.
struct Placing : std::enable_shared_from_this<Placing> {
  GameState& state;
  // The hint after a free choice belongs to the module, not to any copy.
  eng::Owner hints;
  // The finger that made the copy under dragged_item. Only that finger moves it and lets it
  // go: with several fingers on the dish, another finger's lift would otherwise leave the
  // held copy half-transparent for good.
  int drag_finger = 0;
  explicit Placing(GameState& s) : state(s) {}
};

// Rows count from 1. The first test is needed for 0, which would pass the size test and then be
// used as a row.
bool valid_index(int index) { return index >= 1 && static_cast<size_t>(index) <= items().size(); }

// Knows six names; any other gives nullopt, which reference_point_of turns into the centre.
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
  item->image =
      eng::Image::create(picture, static_cast<float>(row.out_image_width), static_cast<float>(row.out_image_height));
  item->image->set_reference_point(ref);
  item->group->insert(item->image);
  item->title = row.name;
  // The step is what select_item later compares to find the copies a fixed choice replaces.
  item->step = state.current_step;
  item->parentx = row.parent.value_or("");
  item->layer = row.group;
  return item;
}

void remove_copy(GameState& state, size_t index) {
  if (index < 1 || index > state.placed_items.size()) return;
  // This own reference keeps the copy alive through the erase below.
  PlacedItemPtr item = state.placed_items[index - 1];
  if (item) {
    item->cancel_motion(eng::engine().timers, eng::engine().tweens);
    item->stop_sound();
    if (item->group) item->group->remove_self();  // its pictures go with it
  }
  // Later copies move down one place, so an index kept from before the call may now name another
  // copy. Loops that remove several therefore run from the end.
  state.placed_items.erase(state.placed_items.begin() + static_cast<std::ptrdiff_t>(index - 1));
  // The finger that held this copy holds nothing now.
  if (state.dragged_item == index || state.dragged_item > state.placed_items.size()) state.dragged_item = 0;
}

// Takes the plate scene away together with the copies, and leaves current_scene as it was before
// the call. The loop stops at 0 before the unsigned index could wrap, and an empty dish skips it.
void clear_copies(GameState& state) {
  const std::string scene = state.current_scene;
  for (size_t i = state.placed_items.size(); i >= 1; --i) remove_copy(state, i);
  state.dragged_item = 0;
  clear_plate_step(state);
  state.current_scene = scene;
}

// Needs a row with at least one picture, which select_item checks before the call. A layer name
// that is not known places nothing. dragged_item is left alone, as no finger holds a fixed copy.
void place_fixed(GameState& state, const Item& row) {
  const eng::GroupPtr layer = state.layers.named(row.group);
  if (!layer) return;
  auto item = make_copy(state, row, row.out_image.front(), reference_point_of(row, true));
  item->group->x = static_cast<float>(row.out_image_x);
  item->group->y = static_cast<float>(row.out_image_y);
  if (row.alpha) item->group->alpha = static_cast<float>(*row.alpha);
  layer->insert(item->group);
  state.placed_items.push_back(item);
}

bool dish_touch(Placing& m, const eng::TouchEvent& ev);

// A bad index changes nothing, not even the open menu. A fixed row without pictures still clears
// the copies of this step, because the removal comes before the check for pictures.
void select_item(Placing& m, int index) {
  GameState& state = m.state;
  if (!valid_index(index)) return;
  state.selected_item = index;
  close_item_menu(state);
  const Item& row = item_at(index);
  if (row.is_out_image_fixed) {
    // Copies made in other steps stay; free copies of this step go too.
    for (size_t i = state.placed_items.size(); i >= 1; --i)
      if (state.placed_items[i - 1] && state.placed_items[i - 1]->step == state.current_step) remove_copy(state, i);
  }
  playSound("button");
  if (row.out_image.empty()) return;
  if (row.is_out_image_fixed) {
    place_fixed(state, row);
  } else {
    std::shared_ptr<Placing> self = m.shared_from_this();
    // The handler reads selected_item afresh at each touch-down instead of keeping this row, so a
    // later choice takes effect without a new handler.
    state.install_dish_touch([self](const eng::TouchEvent& ev) { return dish_touch(*self, ev); });
    eng::engine().timers.after(
        250, [] { touch_module::start(160.0f, 260.0f); }, m.hints.id());
  }
  state.frame.update_nav_buttons();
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
  const eng::GroupPtr layer = state.layers.named(row.group);
  if (!layer) return;
  auto& e = eng::engine();
  // The index the new copy will have, worked out before it is appended: with two copies on the
  // dish it is 3.
  const size_t n = state.placed_items.size() + 1;
  if (row.fx_sound)
    play_fx_sound(*row.fx_sound);
  else
    playSound("button");
  int k = 1;
  // Both ends of the range can come up. With three pictures k is 1, 2 or 3, and the lookup
  // subtracts 1. The list must not be empty; dish_touch has checked that.
  if (row.random_image) k = e.random_range(1, static_cast<int>(row.out_image.size()));
  const eng::RefPoint ref = reference_point_of(row, false);
  auto item = make_copy(state, row, row.out_image[static_cast<size_t>(k - 1)], ref);
  eng::Group& g = *item->group;
  toys::dress(*item);
  if (row.random_rotate) {
    // These two are mirrored at random instead of being turned.
    if (row.name == "candy-3" || row.name == "candy-4") {
      if (e.random_range(1, 2) == 2) g.x_scale = -1;
      g.rotation = 0;
    } else {
      g.rotation = static_cast<float>(e.random_range(0, 360));
    }
  }
  g.x = x;
  g.y = y;
  layer->insert(item->group);
  state.placed_items.push_back(item);
  state.dragged_item = n;
  g.alpha = kHeldAlpha;
  if (row.generate_menu) g.x_scale = -1;
  if (row.random_scale) {
    // The scale is drawn in whole tenths: limits 0.8 and 1.2 become 8 and 12, giving 0.8, 0.9,
    // 1.0, 1.1 or 1.2. Rounding keeps a product just under a whole number from losing a tenth.
    const int lo = static_cast<int>(std::lround(row.random_scale_min * 10));
    const int hi = static_cast<int>(std::lround(row.random_scale_max * 10));
    const float f = static_cast<float>(e.random_range(lo, hi)) / 10.0f;
    // Multiplied, not assigned, so a mirrored copy stays mirrored: -1 with factor 0.9 gives -0.9.
    g.x_scale *= f;
    g.y_scale *= f;
  }
}

bool in_band(const GameState& state, float y) { return y > placing_band_top(state) && y < placing_band_bottom(); }

// Null when nothing is held or the index is out of range. Use the pointer before placed_items
// changes, since a removal can free the copy.
PlacedItem* dragged(GameState& state) {
  if (state.dragged_item < 1 || state.dragged_item > state.placed_items.size()) return nullptr;
  return state.placed_items[state.dragged_item - 1].get();
}

bool dish_touch(Placing& m, const eng::TouchEvent& ev) {
  GameState& state = m.state;
  auto& e = eng::engine();
  eng::Group& back = *state.layers.back_group;
  switch (ev.phase) {
    case eng::TouchPhase::Began: {
      if (!valid_index(state.selected_item)) return true;
      const Item& row = item_at(state.selected_item);
      // A fixed choice (or one that places nothing) leaves the dish inert.
      if (row.is_out_image_fixed || row.out_image.empty()) return true;
      // Focus is taken even outside the band, where no copy is made. Sliding into the band
      // afterwards does not make one either.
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
      // Outside the band the held copy waits at its last place and follows again once the finger
      // is back inside.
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
      // Done for any finger that lifts, as each may have taken focus on touch-down, whether or not
      // it holds the copy.
      e.touch.clear_focus(ev.finger);
      return true;
  }
  return true;
}

// The returned text may belong to the item, so it is valid only while the item lives and its layer
// is unchanged.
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
      // A copy at x 120 in a canvas at x 40 is written as 160.
      dx = state.snapshot->x;
      dy = state.snapshot->y;
    }
    // Three decimals hide float noise: 0.6f is written as 0.6, not 0.60000002.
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

// y grows downwards, so the offset of -50 used without ads moves the top edge up and makes the
// band taller.
double placing_band_top(const GameState& state) { return calcY(75) + state.dish_top_offset; }
double placing_band_bottom() { return calcYBottom(420); }

void install_placing(GameState& state) {
  GameState* s = &state;
  state.add_part<Placing>(state);
  state.dish_top_offset = settings().showAds ? 0 : -50;
  state.state_writers.push_back([s](nlohmann::json& j) { write_state(*s, j); });
}

void select_item(GameState& state, int index) {
  if (Placing* m = state.part<Placing>()) select_item(*m, index);
}

void remove_placed_item(GameState& state, size_t index) {
  if (state.part<Placing>()) remove_copy(state, index);
}

void clear_dish(GameState& state) {
  if (state.part<Placing>()) clear_copies(state);
}

namespace {

// Step 4: the bar of decoration categories over the plate scene.
class DecorateStep final : public Step {
 public:
  explicit DecorateStep(GameState& g) : g_(g) {}
  void set_up() override { open_item_bar(g_, 4); }
  // Copies and plate scene stay on the dish when the step ends; reset is what clears them.
  void tear_down() override {}
  // Back takes the newest copy off the dish first; with none left it leaves the step.
  bool back() override {
    if (g_.placed_items.empty()) return false;
    remove_placed_item(g_, g_.placed_items.size());
    return true;
  }
  void resume() override {}
  void reset() override { clear_dish(g_); }

 private:
  GameState& g_;
};

}  // namespace

std::shared_ptr<Step> make_decorate_step(GameState& state) { return std::make_shared<DecorateStep>(state); }

}  // namespace tavimo
