#pragma once
// The sliding-tile puzzle made from a picture of the dish: the picture is cut into a grid, the
// bottom-right tile leaves a gap, the board is shuffled by random slides of the gap and the
// player slides tiles next to the gap until every tile is home again.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/core/lifetime.h"
#include "engine/scene/node.h"
#include "engine/scene/timers.h"
#include "engine/scene/tweens.h"
#include "play/game_state.h"

namespace tavimo {

// One piece of the picture: its part of the picture under a frame of eight pieces.
struct PuzzleTile {
  eng::GroupPtr group;        // placed at the top-left of its slot in the board
  eng::ImagePtr tile;         // its part of the picture, top-left at (0, 0)
  eng::GroupPtr borderGroup;  // the frame, faded away once solved
  int tile_index = 0;         // 1..N, its home slot
  int row = 0, col = 0;       // where it stands now, from 1
  bool empty_tile = false;    // the gap (tile N): never drawn while playing
  eng::TweenId border_transition;
};

using PuzzleTilePtr = std::shared_ptr<PuzzleTile>;

// Module state lives in this object: it outlives runs (one run is startGame until destroy), so
// the grid chosen by a level button is kept for the next run, as the game expects.
class Puzzle {
 public:
  static constexpr float gap = 0;
  static constexpr float board_origin = 40;  // top-left of tile (1, 1) inside the board
  static constexpr float fit_margin = 100;   // the picture fits (content size - 100)
  static constexpr float overlay_scale = 0.8f;
  static constexpr double shuffle_factor = 2.5;
  static constexpr double shuffle_slide_ms = 75;
  static constexpr double player_slide_ms = 200;
  static constexpr int slide_channel = 16;

  Puzzle() = default;
  // Tears a running puzzle down without calling on_done: the caller is going away.
  ~Puzzle();
  Puzzle(const Puzzle&) = delete;
  Puzzle& operator=(const Puzzle&) = delete;

  // Saves the group as "<ms since start>.jpg" in the temporary folder and learns its size.
  // False, with no picture kept, when the file cannot be written or read back; false and
  // nothing changed while a puzzle runs.
  bool takeSnapshot(eng::Group& group);
  // Opens the puzzle inside parent (the stage when absent). Columns and rows take effect only
  // when both are given and make a grid of at least two tiles. Without a picture the puzzle
  // cannot be built: on_done is called at once. False when nothing was opened.
  bool startGame(std::optional<int> columns = std::nullopt, std::optional<int> rows = std::nullopt,
                 std::optional<int> level = std::nullopt, const eng::GroupPtr& parent = nullptr,
                 std::function<void()> on_done = nullptr);
  // A level button: rebuilds the tiles for the grid, bounces the board and shuffles again.
  void restartGame(std::optional<int> columns = std::nullopt, std::optional<int> rows = std::nullopt);
  void select_level_button(int level);
  // The close button: removes everything, deletes the picture and calls on_done once.
  void destroy();

  // What the dump and tests read.
  bool running() const { return root_ != nullptr; }
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int tile_count() const { return columns_ * rows_; }
  bool accepting_moves() const { return accepting_moves_; }
  int slides_planned() const { return slides_planned_; }
  int slides_made() const { return slides_made_; }
  bool solved() const;
  int selected_level() const { return selected_level_; }
  const std::vector<PuzzleTilePtr>& tiles() const { return tiles_; }  // by slot, from slot 1
  const std::string& picture_file() const { return picture_file_; }
  float picture_width() const { return picture_w_; }
  float picture_height() const { return picture_h_; }
  // Scaled tile size and the board's inner size.
  float tile_width() const { return w_; }
  float tile_height() const { return h_; }
  float board_width() const { return board_w_; }
  float board_height() const { return board_h_; }
  // Centre of slot (1..N) in content points, where a finger taps it.
  eng::Point slot_centre(int slot) const;
  // {columns, rows, accepting_moves, slides_planned, slides_made, tiles: [{tile_index, x, y}]}.
  nlohmann::json dump() const;

  eng::GroupPtr root() const { return root_; }
  eng::GroupPtr board() const { return board_; }
  eng::NodePtr close_button() const { return close_button_; }
  // Level 1..3: the normal button, or with selected true the selected one.
  eng::NodePtr level_button(int level, bool selected) const;
  eng::RectPtr flash() const { return flash_; }

 private:
  void prepareTiles();
  void displayTiles();
  void createWindow();
  void generateButtonBar();
  void bounceEffect(bool then_shuffle);
  void bounce_step(size_t index, bool then_shuffle);
  void shuffle();
  void shuffle_step(int gap_slot, int previous_slot);
  void onShuffleComplete();
  bool moveTile(PuzzleTile& tile, const eng::TouchEvent& event);
  void playSlideSound();
  void checkOrder();
  void onPuzzleSolved();
  void fade_frames();
  void flashEffect();
  void playWinSound();
  bool onBgTouch(const eng::TouchEvent& event);
  void destroyTiles();
  void destroyButtonBar();
  void teardown();
  void load_sounds();
  void release_sounds();
  bool engine_alive() const;

  // Top-left of slot (row, col) in the board group.
  eng::Point slot_position(int row, int col) const;
  void set_grid(std::optional<int> columns, std::optional<int> rows);

  int columns_ = 2, rows_ = 3;
  std::string picture_file_;
  float picture_w_ = 0, picture_h_ = 0;
  float w_ = 0, h_ = 0;              // scaled tile size
  float board_w_ = 0, board_h_ = 0;  // BW, BH
  std::vector<eng::Bounds> frames_;  // the cut picture
  std::vector<PuzzleTilePtr> tiles_;
  bool accepting_moves_ = false;
  int slides_planned_ = 0, slides_made_ = 0;
  int selected_level_ = 1;
  std::function<void()> on_done_;

  eng::GroupPtr root_, body_, board_, content_, window_, bar_;
  eng::ImagePtr background_;
  eng::NodePtr close_button_;
  eng::NodePtr level_buttons_[3][2];  // [level - 1][selected]
  eng::RectPtr flash_;

  eng::SoundId win_sound_, slide_sound_;
  // The run the sounds were loaded in, expired once it ends: ids of another run's services mean
  // nothing, whichever engine follows and wherever it lies.
  std::weak_ptr<const void> run_;

  // What acts on the board or the tiles; each is cancelled by destroyTiles.
  eng::TweenId bounce_tween_, shuffle_tween_, slide_tween_, solve_fade_, flash_fade_;
  eng::TimerId border_delay_;
  // The run's timers and sounds: cancelled and stopped when the run ends or this goes.
  std::unique_ptr<eng::Owner> owner_;
};

// What the game scene asks of the puzzle.
class PuzzleGame {
 public:
  virtual ~PuzzleGame() = default;
  // Keeps a picture of the group for the next puzzle.
  virtual void takeSnapshot(eng::Group& group) = 0;
  // Opens the puzzle inside parent; on_done is called once, when it closes.
  virtual void startGame(int columns, int rows, int level, const eng::GroupPtr& parent,
                         std::function<void()> on_done) = 0;
};

// The scene's puzzle; while it runs its state goes into the dump.
std::shared_ptr<PuzzleGame> install_puzzle(GameState& state);

}  // namespace tavimo
