#pragma once
// A game scene's shared state with its nine layers and stand-ins for the frame's buttons, on
// one simulated engine and app, with every serving, decorating and eating module installed.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/lib_ads.h"
#include "app/app.h"
#include "cooking/eating.h"
#include "decorating/photo.h"
#include "decorating/placing.h"
#include "decorating/plate.h"
#include "decorating/selector.h"
#include "engine/context/engine.h"
#include "items/items.h"
#include "play/game_state.h"
#include "tests/support/run.h"

namespace tavimo::dish_test {

struct DishOptions {
  bool show_ads = true;
  int window_width = 320, window_height = 480;
  std::string photos_dir;
};

inline int row_named(const std::string& name) {
  for (size_t i = 0; i < items().size(); ++i)
    if (items()[i].name == name) return static_cast<int>(i) + 1;
  ADD_FAILURE() << "no catalogue row " << name;
  return 0;
}

// The game's catalogue with the row kinds it does not use itself: two fixed items in the
// places of sauce-1 and sauce-4 ("fixed-1" centred over the heap, "fixed-2" hung from its top
// centre), and a selectable bar entry in the place of the gift. Indices stay as in the game.
inline std::vector<Item> catalogue_with_fixed_rows() {
  std::vector<Item> rows = items();
  for (Item& it : rows) {
    if (it.name == "sauce-1") {
      it.name = "fixed-1";
      it.out_image_width = 190;
      it.out_image_height = 170;
      it.is_out_image_fixed = true;
      it.out_image_x = 160;
      it.out_image_y = 285;
      it.reference_point = "center";
      it.alpha = 0.95;
      it.random_scale = false;
    } else if (it.name == "sauce-4") {
      it.name = "fixed-2";
      it.out_image_width = 150;
      it.out_image_height = 110;
      it.is_out_image_fixed = true;
      it.out_image_x = 160;
      it.out_image_y = 200;
      it.reference_point = "top_center";
      it.alpha.reset();
      it.random_scale = false;
    } else if (it.name == "surprise") {
      it.selectable = true;
    }
  }
  return rows;
}

class Dish : public tavimo::testing::Run, public Frame {
 public:
  explicit Dish(const DishOptions& o = {}) : Run(run_setup(o)) {
    app->sound.load_all(*engine->audio, engine->system.resource_dir);
    engine->audio->reserve(kReservedChannels);

    state = std::make_unique<GameState>(*this);
    GameState& g = *state;
    g.view = eng::Group::create();
    engine->stage->insert(g.view);
    main = eng::Group::create();
    main->name = "main_group";
    g.view->insert(main);
    g.layers.main_group = main;
    for (const auto& [name, member] : Layers::ordered()) {
      auto layer = eng::Group::create();
      layer->name = name;
      main->insert(layer);
      g.layers.*member = layer;
    }
    const std::pair<const char*, eng::NodePtr FrameButtons::*> buttons[] = {
        {"button_back", &FrameButtons::back},
        {"button_next", &FrameButtons::next},
        {"button_puzzle", &FrameButtons::puzzle},
        {"button_screenshot", &FrameButtons::screenshot},
        {"button_home", &FrameButtons::home}};
    for (const auto& [name, member] : buttons) {
      auto b = eng::Image::create("button_back_11.png", 50, 50);
      b->name = name;
      b->visible = false;
      g.layers.interface_group->insert(b);
      g.buttons.*member = b;
    }
    install_eating(g);
    install_selector(g);
    install_placing(g);
    create_selector_bar(g);
  }

  // The scene's state goes before the App and the engine.
  ~Dish() override { state.reset(); }

  // The frame's rules for the step buttons, enough to see when they are asked for.
  void hide_nav_buttons() override {
    state->buttons.back->visible = false;
    state->buttons.next->visible = false;
  }
  void update_nav_buttons() override {
    ++nav_updates;
    hide_nav_buttons();
    state->buttons.back->visible = true;
    state->buttons.next->visible = state->current_step != GameState::step_count;
  }

  // The bar and the banner as the game's frame reaches them.
  void open_item_bar(int step) override { tavimo::open_item_bar(*state, step); }
  void build_item_selector(int step) override { tavimo::build_item_selector(*state, step); }
  void clear_item_selector() override { tavimo::clear_item_selector(*state); }
  void show_item_selector(std::optional<bool> flag) override { tavimo::show_item_selector(*state, flag); }
  void hide_item_selector(std::optional<bool> flag) override { tavimo::hide_item_selector(*state, flag); }
  void hide_banner() override { lib_ads::show_admob_banner(false); }
  void restore_banner() override {
    if (!lib_ads::keep_banner_hidden()) lib_ads::show_admob_banner(true);
  }

  GameState& g() { return *state; }

  // Runs frames until at least ms of simulated time have passed.
  void wait(double ms) {
    const double until = engine->now_ms() + ms;
    while (engine->now_ms() < until) frames(1);
  }

  bool touch(eng::TouchPhase phase, float x, float y, int finger = 1) {
    return engine->touch.deliver(*engine->stage, {finger, phase, x, y});
  }
  void tap(float x, float y, int finger = 1) {
    touch(eng::TouchPhase::Began, x, y, finger);
    touch(eng::TouchPhase::Ended, x, y, finger);
  }

  // Step 3 then 4 as the frame sets them up.
  void serve() {
    state->current_step = 3;
    make_plate_step(*state)->set_up();
  }
  void decorate() {
    serve();
    state->current_step = 4;
    make_decorate_step(*state)->set_up();
  }
  // Step 5 as the frame begins it.
  void begin_eating() {
    state->current_step = 5;
    state->remove_dish_touch();
    show_mmm_banner(*state);
    create_eat_particles(*state);
    state->current_scene = "eating";
    start_eating(*state);
    tavimo::clear_item_selector(*state);
    tavimo::hide_item_selector(*state, false);
  }
  // One free copy of a row at a point, finger lifted.
  PlacedItemPtr place(const std::string& row, float x, float y) {
    select_item(*state, row_named(row));
    tap(x, y);
    return state->placed_items.empty() ? nullptr : state->placed_items.back();
  }

  size_t sounds_played(const std::string& key) const {
    size_t n = 0;
    for (const auto& ev : engine->audio->events())
      if (ev.op == "play" && ev.key == key) ++n;
    return n;
  }

  std::vector<eng::NodePtr> named(const std::string& layer, const std::string& name) {
    std::vector<eng::NodePtr> out;
    for (const auto& c : state->layers.named(layer)->children())
      if (c->name == name) out.push_back(c);
    return out;
  }

  std::unique_ptr<GameState> state;
  eng::GroupPtr main;
  int nav_updates = 0;

 private:
  // No documents or temporary folder, the App not started: only the game scene's modules run.
  static tavimo::testing::RunSetup run_setup(const DishOptions& o) {
    tavimo::testing::RunSetup s;
    s.seed = 11;
    s.window_width = o.window_width;
    s.window_height = o.window_height;
    s.documents = s.temp = std::nullopt;
    s.photos = o.photos_dir.empty() ? std::nullopt : std::optional<std::string>(o.photos_dir);
    s.configure = [show_ads = o.show_ads](App& a) { a.settings.showAds = show_ads; };
    s.start = false;
    s.measure_text = false;
    return s;
  }
};

}  // namespace tavimo::dish_test
