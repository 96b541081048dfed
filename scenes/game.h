#pragma once
// The scene "game": its nine layers, the fixed buttons, the shared state and the five-step
// machine behind next, back and home. The frame drives its list of steps through the Step
// interface.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/context/engine.h"
#include "play/game_state.h"
#include "play/step.h"
#include "puzzle/puzzle.h"

namespace tavimo {

class GameScene : public eng::Scene, public Frame {
 public:
  GameScene();
  ~GameScene() override;

  void create(eng::Group& view) override;
  void enter() override;
  void exit() override;
  void destroy() override;
  bool has_back_handler() const override { return true; }
  void on_back_button() override { onBackButtonPressed(); }

  void update_nav_buttons() override;
  void hide_nav_buttons() override;
  void open_item_bar(int step) override;
  void build_item_selector(int step) override;
  void clear_item_selector() override;
  void show_item_selector(std::optional<bool> flag) override;
  void hide_item_selector(std::optional<bool> flag) override;
  void hide_banner() override;
  void restore_banner() override;
  void step_next();
  void step_back();
  void onBackButtonPressed();
  void start_puzzle();
  void reset_game();
  void on_system_event(eng::AppEvent event);

  GameState& state() { return *state_; }
  // The steps the frame drives, in order, and the puzzle it opens; a test may put its own in.
  std::vector<std::shared_ptr<Step>>& steps() { return steps_; }
  void set_puzzle(std::shared_ptr<PuzzleGame> puzzle) { puzzle_ = std::move(puzzle); }
  const GameState& state() const { return *state_; }
  // The shared state and every step's keys, as the scenario dump shows them.
  nlohmann::json dump_state() const;

 private:
  void create_buttons();
  // back and next against the bottom edge, the top row against the top (calcY, calcYBottom).
  void place_fixed_buttons();
  void leave_for_menu();
  // What the child has done so far, as far as it moves the game forward.
  std::string progress_key() const;
  // Where the hint for the next thing to do goes; nothing while a menu, an alert or another
  // scene covers the game, or when the step runs by itself.
  std::optional<eng::Point> next_hint() const;

  // Step k (from 1) of the machine.
  Step& step(int k) { return *steps_.at(static_cast<size_t>(k - 1)); }

  std::unique_ptr<GameState> state_;
  std::vector<std::shared_ptr<Step>> steps_;  // in order, one per step of the machine
  std::shared_ptr<PuzzleGame> puzzle_;
  eng::ListenerId app_listener_;
  int64_t top_row_acted_us_ = -1;  // when a photo, puzzle or home press last acted
  int state_provider_ = 0;
};

// Registers the scene "game" with the run's scenes.
void register_game_scene(eng::Scenes& scenes);

// The current run's game scene, nullptr before its first entry.
GameScene* game_scene();

}  // namespace tavimo
