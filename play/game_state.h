#pragma once
// The state every step of the game scene shares. The frame creates one GameState per scene and hands it to each step by
// reference; steps include this header, never each other's internals.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/lifetime.h"
#include "engine/core/type_bag.h"
#include "engine/scene/node.h"
#include "engine/scene/timers.h"
#include "engine/scene/tweens.h"

namespace tavimo {

// One copy placed on the dish: a display group holding its pictures, with the fields that
// placing, eating and toy play read and write.
struct PlacedItem {
  eng::GroupPtr group;  // position, rotation, scales, alpha and visibility live here
  eng::ImagePtr image;
  std::map<int, eng::ImagePtr> top_images;  // "toy-4" rings, keys 2..7
  std::map<int, float> ring_original_rotation;
  std::map<int, eng::TweenId> ring_transition;
  std::string title;  // catalogue name
  int step = 0;
  std::string parentx;  // catalogue parent; "toy" makes the copy playable while eating
  std::string layer;    // key in layers of the layer holding it
  // Resting state saved by start_eating.
  std::optional<float> originalX, originalY, originalScaleX, originalScaleY, originalRotation, originalAlpha;
  bool dont_fix_coords = false;
  bool isFocus = false;
  int sound = 0;  // channel of the toy's last sound, 0 none
  // The toy's sounds play for this owner: once one is over its channel may carry another
  // sound, which stopping the toy's sounds leaves alone.
  std::shared_ptr<eng::Owner> sound_owner = std::make_shared<eng::Owner>();
  eng::TimerId timer;
  eng::TweenId transition;
  std::optional<int> counter;
  // "toy-1" ride along its curve.
  std::optional<eng::Point> endPoint;
  double animation_progress = 0;
  double distance = 0;
  // Anything else a step keeps on the copy is cancelled with it.
  std::shared_ptr<eng::Owner> owner = std::make_shared<eng::Owner>();

  // Stops whichever of the toy's sounds still plays, and forgets the channel.
  void stop_sound() {
    if (sound_owner) sound_owner->cancel_all();
    sound = 0;
  }

  // Everything that moves the copy or one of its pictures: its own handles, every transition
  // on its nodes (a second car drive, a bounce) and every delay keyed by the copy. A new owner
  // drops those delays and lets a stale closing call (the pop-away's, on a later tick) see
  // that it is stale.
  void cancel_motion(eng::Timers& timers, eng::Tweens& tweens) {
    if (timer) timers.cancel(timer);
    if (transition) tweens.cancel(transition);
    timer = {};
    transition = {};
    for (auto& [key, id] : ring_transition) tweens.cancel(id);
    ring_transition.clear();
    owner = std::make_shared<eng::Owner>();
    if (group) tweens.cancel_all(*group);
    if (image) tweens.cancel_all(*image);
    for (auto& [key, ring] : top_images)
      if (ring) tweens.cancel_all(*ring);
  }
};

using PlacedItemPtr = std::shared_ptr<PlacedItem>;

// The frame's fixed buttons: back and next at the bottom, the top row shown while the dish is
// eaten. A build for a platform without the puzzle or photos leaves those two empty.
struct FrameButtons {
  eng::NodePtr back, next, screenshot, puzzle, home;

  static constexpr eng::NodePtr FrameButtons::*top_row[] = {&FrameButtons::screenshot, &FrameButtons::puzzle,
                                                            &FrameButtons::home};
};

// The plate scene steps 3 to 5 stand on.
struct PlateScene {
  eng::ImagePtr shadow, plate, popcorn;
};

// The scene's layers: main_group and the nine it holds.
struct Layers {
  eng::GroupPtr main_group;
  eng::GroupPtr back_group, bowl_group, capture_group, eat_group, toy_group, effect_group, interface_group,
      selector_group, menu_group;

  // The nine in drawing order, bottom first, with their names.
  static const std::vector<std::pair<std::string, eng::GroupPtr Layers::*>>& ordered() {
    static const std::vector<std::pair<std::string, eng::GroupPtr Layers::*>> all = {
        {"back_group", &Layers::back_group},
        {"bowl_group", &Layers::bowl_group},
        {"capture_group", &Layers::capture_group},
        {"eat_group", &Layers::eat_group},
        {"toy_group", &Layers::toy_group},
        {"effect_group", &Layers::effect_group},
        {"interface_group", &Layers::interface_group},
        {"selector_group", &Layers::selector_group},
        {"menu_group", &Layers::menu_group}};
    return all;
  }
  // The layer a catalogue row names as its group; nullptr for no such layer.
  eng::GroupPtr named(const std::string& name) const {
    if (name == "main_group") return main_group;
    for (const auto& [n, member] : ordered())
      if (n == name) return this->*member;
    return nullptr;
  }
};

// Names of the nine layers in drawing order, bottom first.
inline const std::vector<std::string>& layer_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (const auto& [name, member] : Layers::ordered()) all.push_back(name);
    return all;
  }();
  return names;
}

// What the steps ask of the frame that drives them.
class Frame {
 public:
  virtual ~Frame() = default;
  // Shows the back and next buttons as the step stands; an open item menu keeps both hidden.
  virtual void update_nav_buttons() = 0;
  virtual void hide_nav_buttons() = 0;
  // The item bar belongs to decorating; the other steps reach it here, not by linking it.
  // A flag false also hides or shows the top row of buttons.
  virtual void open_item_bar(int step) = 0;
  virtual void build_item_selector(int step) = 0;
  virtual void clear_item_selector() = 0;
  virtual void show_item_selector(std::optional<bool> flag) = 0;
  virtual void hide_item_selector(std::optional<bool> flag) = 0;
  // The ad banner stays out of a picture of the screen: hidden before the capture, back after
  // it unless the ads keep it hidden. No step knows the ads.
  virtual void hide_banner() = 0;
  virtual void restore_banner() = 0;
};

struct GameState {
  static constexpr int step_count = 5;

  explicit GameState(Frame& f) : frame(f) {}
  GameState(const GameState&) = delete;
  GameState& operator=(const GameState&) = delete;

  Frame& frame;  // the frame driving the steps; it outlives the state

  Layers layers;
  eng::CanvasPtr snapshot;  // the eating canvas, while eating
  eng::GroupPtr view;       // the scene's view: main_group, and what lies above every layer
  FrameButtons buttons;
  // The backdrop of the step on the screen: each step's set-up puts its own in place of this.
  eng::ImagePtr backdrop;
  PlateScene plate_scene;
  int current_step = 1;
  int kernels_left = 1;
  int cook_progress = 0;
  std::vector<PlacedItemPtr> placed_items;  // placing order; entry k is placed_items[k - 1]
  bool overlay_busy = false;
  // The loose kernels with bodies: step 1's in the bowl, then step 2's in the pot (each
  // step's tear-down empties it). Step 2 replaces position n by its popped piece.
  std::vector<eng::ImagePtr> corn_pieces;
  std::string current_scene;  // "main", "lobby", "eating"

  // Decorating state.
  int selected_item = 0;  // catalogue index, 0 none
  int item_menu_page = 0;
  // An item menu's window is open: it owns the screen, so the step machine stands still and
  // the back key only closes it.
  bool item_menu_open = false;
  size_t dragged_item = 0;  // index in placed_items, 0 none
  bool dish_touch_installed = false;
  double dish_top_offset = 0;  // -50 with ads off: the placing band reaches higher

  // Each module's own state for this scene, one per type, made by the module's install and
  // destroyed with the scene's state, newest first.
  template <typename T, typename... Args>
  T& add_part(Args&&... args) {
    return parts_.add<T>(std::forward<Args>(args)...);
  }
  // The module's state, nullptr when the module was not installed.
  template <typename T>
  T* part() const {
    return parts_.find<T>();
  }

  // Placing's dish handler lives on back_group as its touch handler; installing twice installs
  // it once, removing it when absent does nothing.
  void install_dish_touch(std::function<bool(const eng::TouchEvent&)> handler) {
    remove_dish_touch();
    layers.back_group->on_touch = std::move(handler);
    dish_touch_installed = true;
  }
  void remove_dish_touch() {
    if (!dish_touch_installed) return;
    if (layers.back_group) layers.back_group->on_touch = nullptr;
    dish_touch_installed = false;
    // A copy still under a finger will never see its lift now: let it go as a lift would.
    if (dragged_item >= 1 && dragged_item <= placed_items.size()) {
      if (const auto& held = placed_items[dragged_item - 1]; held && held->group) held->group->alpha = 1;
    }
    dragged_item = 0;
  }
  // Shows or hides an object; nothing when there is none.
  static void set_visible(const eng::NodePtr& object, bool visible) {
    if (object) object->visible = visible;
  }
  // The top row of buttons.
  void set_top_row_visible(bool visible) {
    for (auto member : FrameButtons::top_row) set_visible(buttons.*member, visible);
  }
  // A picture of the dish leaves out the top row and the back button.
  void set_picture_buttons_visible(bool visible) {
    set_top_row_visible(visible);
    set_visible(buttons.back, visible);
  }

  // Each step adds its own keys to the dumped state (pot_stage, heater_on, puzzle, ...).
  std::vector<std::function<void(nlohmann::json&)>> state_writers;

 private:
  eng::TypeBag parts_;
};

}  // namespace tavimo
