/*
 * Builds the plate step without a window or the whole game: the constructor makes the layer
 * groups, installs the eating, selector and placing handlers, then drives them through the same
 * touch callbacks a player's taps reach. Item-bar requests go from the game state to the frame and
 * back into that same state. Positions come from the engine's random generator, so an engine must
 * exist first and its seed decides the layout.
 */
#pragma once
// A decorated dish on a display tree of its own, for the eating benchmarks: the plate scene's
// layers, `decorations` items placed by taps at seeded places, and eating started on request.
#include <memory>
#include <optional>
#include <string>

#include "cooking/eating.h"
#include "decorating/placing.h"
#include "decorating/plate.h"
#include "decorating/selector.h"
#include "engine/context/engine.h"
#include "items/items.h"
#include "play/game_state.h"

namespace bench {

// Rows count from 1, so the first item gives 1 and 0 means that no item has this name.
inline int row_named(const std::string& name) {
  const auto& all = tavimo::items();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].name == name) return static_cast<int>(i) + 1;
  return 0;
}

// The frame's buttons and the banner are not on this tree: asking for them does nothing. The
// item bar is, as in the game.
struct BenchFrame : tavimo::Frame {
  // Set by Dish's constructor before anything is installed; the item bar calls dereference it.
  tavimo::GameState* state = nullptr;
  void update_nav_buttons() override {}
  void hide_nav_buttons() override {}
  void open_item_bar(int step) override { tavimo::open_item_bar(*state, step); }
  void build_item_selector(int step) override { tavimo::build_item_selector(*state, step); }
  void clear_item_selector() override { tavimo::clear_item_selector(*state); }
  void show_item_selector(std::optional<bool> flag) override { tavimo::show_item_selector(*state, flag); }
  void hide_item_selector(std::optional<bool> flag) override { tavimo::hide_item_selector(*state, flag); }
  void hide_banner() override {}
  void restore_banner() override {}
};

struct Dish {
  BenchFrame frame;
  // Declared after frame because its initialiser takes frame, and members are built in declaration
  // order.
  std::unique_ptr<tavimo::GameState> state = std::make_unique<tavimo::GameState>(frame);
  eng::GroupPtr root = eng::Group::create();

  // With eat false the dish stops after decorating, so a caller can run start() separately.
  explicit Dish(int decorations, bool eat = true) {
    tavimo::GameState& g = *state;
    frame.state = &g;
    auto main = eng::Group::create();
    main->name = "main_group";
    root->insert(main);
    g.layers.main_group = main;
    // Each group goes both into the tree, in the order ordered() gives, and into its Layers
    // member.
    for (const auto& [name, member] : tavimo::Layers::ordered()) {
      auto layer = eng::Group::create();
      layer->name = name;
      main->insert(layer);
      g.layers.*member = layer;
    }
    tavimo::install_eating(g);
    tavimo::install_selector(g);
    tavimo::install_placing(g);
    g.current_step = 4;
    tavimo::setup_plate_step(g);
    const char* rows[] = {"candy-1", "candy-6", "sprinkles-2", "candy-8", "sprinkles-4"};
    auto& e = eng::engine();
    for (int i = 0; i < decorations; ++i) {
      // The five names repeat in turn: i = 6 picks rows[1], "candy-6".
      tavimo::select_item(g, row_named(rows[i % 5]));
      // Separate declarators fix the order of the draws, x before y, so a seed gives the same
      // places.
      const float x = static_cast<float>(e.random_range(70, 250)), y = static_cast<float>(e.random_range(200, 380));
      g.layers.back_group->on_touch({1, eng::TouchPhase::Began, x, y, x, y, nullptr});
      g.layers.back_group->on_touch({1, eng::TouchPhase::Ended, x, y, x, y, nullptr});
    }
    g.remove_dish_touch();
    if (eat) start();
  }
  Dish(const Dish&) = delete;
  Dish& operator=(const Dish&) = delete;
  ~Dish() {
    // The game state goes first, while the tree and frame it works with still exist.
    state.reset();
    root->clear();
  }

  void start() {
    tavimo::GameState& g = *state;
    g.current_step = 5;
    tavimo::create_eat_particles(g);
    tavimo::start_eating(g);
  }
  void leave() {
    tavimo::GameState& g = *state;
    g.current_step = 4;
    tavimo::backToLobby(g);
  }
  void bite(float x, float y) { tavimo::touch_bite(*state, {1, eng::TouchPhase::Began, x, y, x, y, nullptr}); }
};

}  // namespace bench
