/*
 * Runs a sliding-tile puzzle over the game: a snapshot of a group is saved as a JPEG, cut into a
 * grid, shuffled and handed to the player. takeSnapshot has to succeed before each startGame,
 * because closing a run deletes the picture. startGame builds the nodes, then tween callbacks
 * carry control on: the bounce ends in the shuffle, the last shuffle slide opens the board for
 * moves, and each player slide ends in a check for the solved order. tiles_ is kept in slot order
 * while every tile also carries its row and column, and accepting_moves_ shuts out touches while
 * the board moves by itself. Pending callbacks hold a bare this pointer, so destroyTiles cancels
 * them before the tiles go.
 */
#include "puzzle/puzzle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "engine/context/engine.h"
#include "engine/gfx/renderer.h"
#include "engine/platform/files.h"
#include "shell/utils.h"
#include "ui/ui.h"

namespace tavimo {

namespace {

// Lives as long as the run: a puzzle holds it weakly to tell its own run from a later one.
struct PuzzleRun {
  // The number is not read; only the token's lifetime matters, watched through Puzzle::run_.
  std::shared_ptr<const int> token = std::make_shared<const int>(0);
};

constexpr float kBackgroundWidth = kBackdropWidth, kBackgroundHeight = kBackdropHeight;
constexpr double kBackgroundFadeMs = 800;
constexpr float kOpeningScale = 0.1f;
struct BounceStep {
  float scale;
  double ms;
};
// Played in order by bounce_step, 450 ms in all. The last scale has to be 1, since the board keeps
// it for the shuffle and for play.
constexpr BounceStep kBounce[] = {{1.1f, 150}, {0.97f, 150}, {1.0f, 150}};
// The border delay counts from the end of the solve fade, so the frames are gone 500 + 1000 + 500
// = 2000 ms after the last tile lands.
constexpr double kSolveFadeMs = 500, kFlashMs = 500, kBorderDelayMs = 1000, kBorderFadeMs = 500;
constexpr double kShuffleVolume = 0.4, kSlideVolume = 1.0, kWinVolume = 0.6;
constexpr float kTilePiece = 20, kWindowPiece = 40;
constexpr float kLevelButtonWidth = 82, kLevelButtonHeight = 46, kLevelBarWidth = 266;
constexpr float kCloseSize = 44;
// Larger grids would make thousands of nodes for no playable puzzle.
constexpr int kMaxGridSide = 20;

struct LevelButtons {
  int columns, rows;
  const char* normal;
  const char* selected;
  const char* pressed;
};
// Indexed by level - 1. Level buttons take their grid from here, while startGame takes its grid
// from its own arguments and uses the level only to mark a button.
constexpr LevelButtons kLevels[3] = {
    {2, 3, "minigame_button_11.png", "minigame_button_14.png", "minigame_button_13.png"},
    {3, 4, "minigame_button_21.png", "minigame_button_24.png", "minigame_button_23.png"},
    {4, 5, "minigame_button_31.png", "minigame_button_34.png", "minigame_button_33.png"},
};

// The position is that of the middle of the piece, so a 20-unit corner at (10, 10) sits flush with
// the top-left of its parent. Stretch applies along the piece's own axes, before rotation.
eng::ImagePtr piece(eng::Group& parent, const char* file, float size, float x, float y, float rotation,
                    float stretch_x = 1, float stretch_y = 1) {
  auto img = eng::Image::create(file, size, size);
  img->x = x;
  img->y = y;
  img->rotation = rotation;
  img->x_scale = stretch_x;
  img->y_scale = stretch_y;
  parent.insert(img);
  return img;
}

// The name the picture is saved under: the time since start in ms, as a number prints.
std::string picture_name(double ms) {
  char buf[64];
  // Fourteen significant digits without trailing zeros: 5000 gives "5000.jpg" and 1234.5 gives
  // "1234.5.jpg".
  std::snprintf(buf, sizeof buf, "%.14g", ms);
  return std::string(buf) + ".jpg";
}

// Dumps compare equal across runs and read easily.
double rounded(float v) { return std::round(static_cast<double>(v) * 1000.0) / 1000.0; }

}  // namespace

Puzzle::~Puzzle() {
  // For an open run this also deletes the picture and clears picture_file_, so the check below
  // finds nothing left to remove.
  teardown();
  // A picture taken for a run that never opened.
  if (!picture_file_.empty()) eng::files::remove_file(picture_file_);
}

// ---------------------------------------------------------------------------------------
// Picture

bool Puzzle::takeSnapshot(eng::Group& group) {
  // The running board and its level buttons keep cutting the picture they opened with.
  if (running()) return false;
  auto& e = eng::engine();
  // A picture taken for a run that never opened is replaced, not left behind.
  if (!picture_file_.empty()) eng::files::remove_file(picture_file_);
  // Forgotten before the new attempt, so every failing return below leaves the puzzle without a
  // picture and startGame will decline to open.
  picture_file_.clear();
  picture_w_ = picture_h_ = 0;

  if (e.system.temp_dir.empty()) return false;
  std::error_code ec;
  // The error_code overload reports failure without throwing. The code is not examined; the result
  // of the save below decides.
  std::filesystem::create_directories(e.system.temp_dir, ec);
  auto path = eng::files::path_in(e.system.temp_dir, picture_name(e.now_ms()));
  if (!path) return false;
  if (!e.system.save_group_jpeg(group, *path)) {
    eng::files::remove_file(*path);  // a half-written file
    return false;
  }
  // Loaded once for its size only.
  auto size = eng::Renderer::image_size(*path);
  // prepareTiles divides by a factor derived from these sizes, so a zero width and height must not
  // get through.
  if (!size || size->first <= 0 || size->second <= 0) {
    eng::files::remove_file(*path);
    return false;
  }
  // Stored only after the file has been read back, so a non-empty picture_file_ comes with a
  // positive width and height.
  picture_file_ = *path;
  picture_w_ = static_cast<float>(size->first);
  picture_h_ = static_cast<float>(size->second);
  return true;
}

// ---------------------------------------------------------------------------------------
// Opening

void Puzzle::set_grid(std::optional<int> columns, std::optional<int> rows) {
  // A refused request leaves the current grid as it was, without an error: 21 x 3 or 1 x 1 changes
  // nothing, while 1 x 2 is the smallest grid taken.
  if (!columns || !rows) return;
  // Bounding both sides first keeps the product below at 400 or less, so it cannot overflow.
  if (*columns < 1 || *rows < 1 || *columns > kMaxGridSide || *rows > kMaxGridSide) return;
  if (*columns * *rows < 2) return;  // a grid of only the gap cannot be shuffled
  columns_ = *columns;
  rows_ = *rows;
}

bool Puzzle::startGame(std::optional<int> columns, std::optional<int> rows, std::optional<int> level,
                       const eng::GroupPtr& parent, std::function<void()> on_done) {
  // One overlay at a time: a second call would stack boards and lose the first on_done.
  if (running()) return false;
  // An absent callback does not erase one already stored.
  if (on_done) on_done_ = std::move(on_done);
  // Done before the picture is checked, so a valid grid is kept even when this call opens nothing.
  set_grid(columns, rows);

  if (picture_file_.empty() || !eng::files::exists(picture_file_)) {
    // Nothing to cut: hand control straight back so the caller is not left waiting.
    auto done = std::exchange(on_done_, nullptr);
    // on_done_ is already empty here, so the callback may call startGame again and store a new one
    // without it being wiped afterwards.
    if (done) done();
    return false;
  }

  auto& e = eng::engine();
  run_ = e.locals.get<PuzzleRun>().token;
  // A fresh owner for each run; the border timer and the sounds are registered under its id, and
  // teardown drops it.
  owner_ = std::make_unique<eng::Owner>();
  load_sounds();
  accepting_moves_ = false;

  // From this assignment on running() is true, which blocks a second startGame and a new snapshot.
  root_ = eng::Group::create();
  root_->name = "puzzle";
  (parent ? parent : e.stage)->insert(root_);
  background_ = eng::Image::create("promotion_bg.png", kBackgroundWidth, kBackgroundHeight);
  background_->name = "puzzle_background";
  // Grown past its size on very tall or wide screens, so no button beneath stays reachable,
  // also after a change of the screen's size.
  e.relayout.place(background_->id(), [weak = std::weak_ptr<eng::Image>(background_)] {
    // The weak pointer lets the image go with the run; a layout pass after that finds nothing and
    // returns.
    auto bg = weak.lock();
    if (!bg) return;
    const eng::Bounds vis = eng::engine().visible();
    // One factor serves both axes, so the image keeps its proportions. A view 1.5 times as wide as
    // the image and 1.2 times as tall gives 1.5; the floor of 1 stops it from shrinking.
    const float cover = std::max({1.0f, vis.width() / kBackgroundWidth, vis.height() / kBackgroundHeight});
    bg->x_scale = bg->y_scale = cover;
  });
  background_->alpha = 0;
  background_->on_touch = [this](const eng::TouchEvent& ev) { return onBgTouch(ev); };
  root_->insert(background_);
  // With the root at the middle of the content area, everything below it is placed relative to the
  // screen's centre and scales about that point.
  root_->x = e.letterbox.content_width / 2;
  root_->y = e.letterbox.content_height / 2;
  e.tweens.to(background_, {.alpha = 1.0f}, {.time_ms = kBackgroundFadeMs});

  // Holds the board and the level bar side by side: overlay_scale applies to both, whereas the
  // bounce scales only the board.
  body_ = eng::Group::create();
  body_->name = "puzzle_body";
  root_->insert(body_);
  board_ = eng::Group::create();
  board_->name = "puzzle_board";
  board_->visible = false;
  body_->insert(board_);
  content_ = eng::Group::create();
  content_->name = "puzzle_board_content";
  board_->insert(content_);

  // The order matters: the window and the bar need the board size computed here, and the window
  // goes in before the tiles so that its filled middle lies beneath them.
  prepareTiles();
  createWindow();
  displayTiles();
  // The board scales about its middle: its content is shifted so the frame's centre is the origin.
  content_->x = -(board_origin + board_w_ / 2);
  // With board_origin 40 and a board 300 high the shift is -190, which brings the middle of the
  // picture to y = 0.
  content_->y = -(board_origin + board_h_ / 2);
  board_->x = 0;
  board_->y = 0;

  generateButtonBar();
  // A missing or out-of-range level marks button 1. The grid is not touched here.
  select_level_button(level && *level >= 1 && *level <= 3 ? *level : 1);

  body_->x_scale = body_->y_scale = overlay_scale;
  board_->x_scale = board_->y_scale = kOpeningScale;
  board_->visible = true;
  bounceEffect(true);
  return true;
}

void Puzzle::load_sounds() {
  auto& e = eng::engine();
  const std::string dir = e.system.resource_dir;
  const std::string ext = get_sfx_suffix();
  win_sound_ = e.audio->load("puzzle_win", dir + "/sfx/win" + ext);
  slide_sound_ = e.audio->load("puzzle_slide", dir + "/sfx/slide_short" + ext);
}

// Both tests are needed: an expired token means the run that issued the ids is over, even if
// another engine exists by now.
bool Puzzle::engine_alive() const { return !run_.expired() && eng::Engine::exists(); }

void Puzzle::release_sounds() {
  if (engine_alive()) {
    auto& audio = *eng::engine().audio;
    // Stopped first so that neither sound is released while it plays. When the run's engine is
    // gone the ids are merely forgotten.
    audio.stop(slide_channel);
    if (win_sound_) audio.release(win_sound_);
    if (slide_sound_) audio.release(slide_sound_);
  }
  win_sound_ = slide_sound_ = {};
}

eng::Point Puzzle::slot_position(int row, int col) const {
  // Rows and columns count from 1. With tiles 100 x 80 and no gap, row 2, column 3 gives (40 +
  // 200, 40 + 80) = (240, 120).
  return {board_origin + static_cast<float>(col - 1) * (w_ + gap),
          board_origin + static_cast<float>(row - 1) * (h_ + gap)};
}

void Puzzle::prepareTiles() {
  auto& e = eng::engine();
  const int n = tile_count();
  frames_ = eng::Renderer::grid_frames(picture_w_, picture_h_, columns_, rows_);
  const float source_w = picture_w_ / static_cast<float>(columns_);
  const float source_h = picture_h_ / static_cast<float>(rows_);
  // The larger ratio wins, so the picture fits both ways. A 1080 x 860 picture in a 640 x 960
  // content area gives max(1080 / 540, 860 / 860) = 2, and two columns are then 270 wide each. A
  // picture smaller than the area gives a factor below 1 and is enlarged.
  const float f = std::max(picture_w_ / (e.letterbox.content_width - fit_margin),
                           picture_h_ / (e.letterbox.content_height - fit_margin));
  w_ = source_w / f;
  h_ = source_h / f;
  board_w_ = static_cast<float>(columns_) * w_ + static_cast<float>(columns_ - 1) * gap;
  board_h_ = static_cast<float>(rows_) * h_ + static_cast<float>(rows_ - 1) * gap;

  tiles_.clear();
  for (int i = 1; i <= n; ++i) {
    auto t = std::make_shared<PuzzleTile>();
    t->tile_index = i;
    t->group = eng::Group::create();
    t->group->name = "tile_" + std::to_string(i);
    t->tile = eng::Image::create(picture_file_, w_, h_);
    t->tile->source = frames_[static_cast<size_t>(i - 1)];
    // Makes the group's origin the tile's top-left corner, which is what slot_position returns.
    t->tile->set_reference_point(eng::RefPoint::TopLeft);
    t->group->insert(t->tile);

    t->borderGroup = eng::Group::create();
    t->borderGroup->name = "borderGroup";
    auto& b = *t->borderGroup;
    const float half = kTilePiece / 2;
    piece(b, "tile_corner_1.png", kTilePiece, half, half, 0)->name = "corner_top_left";
    piece(b, "tile_corner_1.png", kTilePiece, half, h_ - half, -90)->name = "corner_bottom_left";
    piece(b, "tile_corner_1.png", kTilePiece, w_ - half, half, 90)->name = "corner_top_right";
    piece(b, "tile_corner_1.png", kTilePiece, w_ - half, h_ - half, 180)->name = "corner_bottom_right";
    // Edges fill what two corners leave: a tile 100 wide needs (100 - 40) / 20 = 3 lengths. The
    // side edges are turned by 90 degrees, so their x stretch runs down the tile's height.
    const float across = (w_ - 2 * kTilePiece) / kTilePiece, down = (h_ - 2 * kTilePiece) / kTilePiece;
    piece(b, "tile_edge_1.png", kTilePiece, w_ / 2, half, 0, across)->name = "border_top";
    piece(b, "tile_edge_1.png", kTilePiece, w_ / 2, h_ - half, 180, across)->name = "border_bottom";
    piece(b, "tile_edge_1.png", kTilePiece, half, h_ / 2, -90, down)->name = "border_left";
    piece(b, "tile_edge_1.png", kTilePiece, w_ - half, h_ / 2, 90, down)->name = "border_right";
    t->group->insert(t->borderGroup);

    if (i == n) {
      t->empty_tile = true;
      // The whole group is hidden, picture and frame together, and it gets no touch handler.
      // onPuzzleSolved turns it visible again.
      t->group->alpha = 0;
    } else {
      // The handler is stored inside the tile's own group; a shared pointer here would form a
      // cycle and keep the tile alive for good.
      std::weak_ptr<PuzzleTile> weak = t;
      t->group->on_touch = [this, weak](const eng::TouchEvent& ev) {
        auto tile = weak.lock();
        return tile ? moveTile(*tile, ev) : true;
      };
    }
    tiles_.push_back(std::move(t));
  }
}

void Puzzle::displayTiles() {
  for (int r = 1; r <= rows_; ++r)
    for (int c = 1; c <= columns_; ++c) {
      // Expects tiles_ in home order, as prepareTiles leaves it. With 3 columns, row 2, column 1
      // reads index 3, which is tile 4. From here on, tiles_[k - 1] is the tile listed in slot k.
      auto& t = *tiles_[static_cast<size_t>((r - 1) * columns_ + c - 1)];
      const eng::Point p = slot_position(r, c);
      t.group->x = p.x;
      t.group->y = p.y;
      t.row = r;
      t.col = c;
      content_->insert(t.group);
    }
}

void Puzzle::createWindow() {
  window_ = eng::Group::create();
  window_->name = "puzzle_window";
  content_->insert(window_);
  auto& g = *window_;
  // Centres of the 40-unit frame pieces. The left ones span 0 to 40 and so end at board_origin;
  // the right ones start at board_w_ + 40, where the tiles end.
  const float left = 20, top = 20, right = board_w_ + 60, bottom = board_h_ + 60;
  const float mid_x = board_origin + board_w_ / 2, mid_y = board_origin + board_h_ / 2;
  const float across = board_w_ / kWindowPiece, down = board_h_ / kWindowPiece;
  piece(g, "window_corner_1.png", kWindowPiece, left, top, 0);
  piece(g, "window_corner_1.png", kWindowPiece, left, bottom, -90);
  piece(g, "window_corner_1.png", kWindowPiece, right, top, 90);
  piece(g, "window_corner_1.png", kWindowPiece, right, bottom, 180);
  piece(g, "window_edge_1.png", kWindowPiece, mid_x, top, 0, across);
  piece(g, "window_edge_1.png", kWindowPiece, mid_x, bottom, 180, across);
  piece(g, "window_edge_1.png", kWindowPiece, left, mid_y, -90, down);
  piece(g, "window_edge_1.png", kWindowPiece, right, mid_y, 90, down);
  piece(g, "window_main_1.png", kWindowPiece, mid_x, mid_y, 0, across, down);

  ui::ButtonOptions o;
  o.defaultSrc = "menu_close_11.png";
  o.defaultX = o.defaultY = kCloseSize;
  o.overSrc = "menu_close_12.png";
  o.overX = o.overY = kCloseSize;
  o.multiClick = true;
  o.onRelease = [this](const eng::TouchEvent&) {
    destroy();
    return true;
  };
  o.x = right;
  o.y = top;
  auto close = ui::newButton(o);
  close->name = "puzzle_close";
  content_->insert(close);
  close_button_ = close;
}

void Puzzle::generateButtonBar() {
  bar_ = eng::Group::create();
  bar_->name = "puzzle_levels";
  // Scales the bar to the board's width. For a board 532 wide s is 2, each button is 164 wide and
  // the centres are 82, 266 and 450, leaving gaps of 20.
  const float s = board_w_ / kLevelBarWidth;
  const float xs[3] = {kLevelButtonWidth * s / 2, board_w_ / 2, board_w_ - kLevelButtonWidth * s / 2};
  for (int level = 1; level <= 3; ++level) {
    const LevelButtons& l = kLevels[level - 1];
    // Two buttons share each place and select_level_button shows one of them. Both have the same
    // handler, so tapping the level already chosen shuffles it afresh.
    for (int selected = 0; selected <= 1; ++selected) {
      ui::ButtonOptions o;
      o.defaultSrc = selected ? l.selected : l.normal;
      o.defaultX = kLevelButtonWidth;
      o.defaultY = kLevelButtonHeight;
      o.overSrc = l.pressed;
      o.overX = kLevelButtonWidth;
      o.overY = kLevelButtonHeight;
      o.multiClick = true;
      o.onRelease = [this, level](const eng::TouchEvent&) {
        select_level_button(level);
        restartGame(kLevels[level - 1].columns, kLevels[level - 1].rows);
        return true;
      };
      o.x = xs[level - 1];
      o.y = kLevelButtonHeight * s / 2;
      auto b = ui::newButton(o);
      b->name = "puzzle_level_" + std::to_string(level) + (selected ? "_selected" : "");
      b->x_scale = b->y_scale = s;
      b->visible = !selected;
      bar_->insert(b);
      level_buttons_[level - 1][selected] = b;
    }
  }
  // Top centre just under the window frame.
  bar_->x = -board_w_ / 2;
  // The content is centred on the board, so the frame's lower edge lies at half its full height: a
  // board 400 high gives (400 + 80) / 2 = 240.
  bar_->y = board_->y + (board_h_ + 2 * board_origin) / 2;
  body_->insert(bar_);
}

void Puzzle::select_level_button(int level) {
  if (level < 1 || level > 3 || !bar_) return;
  selected_level_ = level;
  for (int l = 1; l <= 3; ++l) {
    const bool chosen = l == level;
    if (auto& normal = level_buttons_[l - 1][0]) normal->visible = !chosen;
    if (auto& selected = level_buttons_[l - 1][1]) selected->visible = chosen;
  }
}

eng::NodePtr Puzzle::level_button(int level, bool selected) const {
  if (level < 1 || level > 3) return nullptr;
  return level_buttons_[level - 1][selected ? 1 : 0];
}

void Puzzle::bounceEffect(bool then_shuffle) { bounce_step(0, then_shuffle); }

void Puzzle::bounce_step(size_t index, bool then_shuffle) {
  // Each tween's completion calls this again with the next index; past the last step the chain
  // ends and the shuffle may begin.
  if (index >= std::size(kBounce)) {
    bounce_tween_ = {};
    if (then_shuffle) shuffle();
    return;
  }
  const BounceStep& s = kBounce[index];
  bounce_tween_ = eng::engine().tweens.to(
      board_, {.x_scale = s.scale, .y_scale = s.scale},
      {.time_ms = s.ms, .on_complete = [this, index, then_shuffle] { bounce_step(index + 1, then_shuffle); }});
}

// ---------------------------------------------------------------------------------------
// Shuffle

void Puzzle::shuffle() {
  auto& e = eng::engine();
  // Seeded from the clock, so the sequence of slides depends on the millisecond at which the
  // shuffle starts.
  e.random.seed(static_cast<uint64_t>(e.now_ms()));
  // 2 x 3 plans 15 slides, 3 x 4 plans 30 and 4 x 5 plans 50; a fraction is rounded up, so 1 x 3
  // plans 8.
  slides_planned_ = static_cast<int>(std::ceil(tile_count() * shuffle_factor));
  slides_made_ = 0;
  // The gap starts in the last slot. Slot 0 does not exist, so the first slide has no direction
  // barred.
  shuffle_step(tile_count(), 0);
  auto& audio = *e.audio;
  audio.stop(slide_channel);
  audio.set_volume(slide_channel, kShuffleVolume);
  // Looped with -1 for the whole shuffle; onShuffleComplete stops it.
  audio.play(slide_sound_, -1, slide_channel, owner_->id());
}

void Puzzle::shuffle_step(int gap_slot, int previous_slot) {
  if (slides_made_ >= slides_planned_) {
    // An even number of slides can bring every tile home; one more slide moves the gap away.
    if (!solved()) {
      onShuffleComplete();
      return;
    }
    // One extension is enough. Each slide moves the gap to a neighbouring slot, so it can be home
    // only after an even number of slides: if 30 solve the board, 31 cannot.
    ++slides_planned_;
  }
  PuzzleTile& gap_tile = *tiles_[static_cast<size_t>(gap_slot - 1)];
  std::vector<int> candidates;
  auto consider = [&](bool ok, int slot) {
    // Going back to the slot the gap just left would undo the last slide, so it is left out.
    if (ok && slot != previous_slot) candidates.push_back(slot);
  };
  consider(gap_tile.row > 1, gap_slot - columns_);
  consider(gap_tile.row < rows_, gap_slot + columns_);
  consider(gap_tile.col > 1, gap_slot - 1);
  consider(gap_tile.col < columns_, gap_slot + 1);
  // At the end of a single row or column the only way on is back.
  if (candidates.empty()) candidates.push_back(previous_slot);
  const int target =
      candidates[static_cast<size_t>(eng::engine().random_range(1, static_cast<int>(candidates.size())) - 1)];

  PuzzleTile& moving = *tiles_[static_cast<size_t>(target - 1)];
  // Row and column change now because the tween's target is computed from them, while the tiles_
  // entries are swapped only on arrival. Until then gap_slot and target still index the same two
  // tiles, as the completion handler relies on.
  std::swap(gap_tile.row, moving.row);
  std::swap(gap_tile.col, moving.col);
  ++slides_made_;
  const eng::Point to = slot_position(moving.row, moving.col);
  shuffle_tween_ = eng::engine().tweens.to(moving.group, {.x = to.x, .y = to.y},
                                           {.time_ms = shuffle_slide_ms, .on_complete = [this, gap_slot, target] {
                                              shuffle_tween_ = {};
                                              // The gap is never drawn; it still takes the tile's place, so that where
                                              // it stands is always the place of the slot it is listed in.
                                              PuzzleTile& hole = *tiles_[static_cast<size_t>(gap_slot - 1)];
                                              const eng::Point at = slot_position(hole.row, hole.col);
                                              hole.group->x = at.x;
                                              hole.group->y = at.y;
                                              std::swap(tiles_[static_cast<size_t>(gap_slot - 1)],
                                                        tiles_[static_cast<size_t>(target - 1)]);
                                              // The gap is now listed at target, and the slot it
                                              // came from becomes the barred one.
                                              shuffle_step(target, gap_slot);
                                            }});
}

void Puzzle::onShuffleComplete() {
  eng::engine().audio->stop(slide_channel);
  accepting_moves_ = true;
}

// ---------------------------------------------------------------------------------------
// Play

bool Puzzle::moveTile(PuzzleTile& tile, const eng::TouchEvent& event) {
  auto& e = eng::engine();
  if (event.phase == eng::TouchPhase::Began) {
    // Focus ties the finger to this tile until release, and the slide is made then rather than on
    // the first contact.
    e.touch.set_focus(*tile.group, event.finger);
    return true;
  }
  if (event.phase == eng::TouchPhase::Moved) return true;
  // Given up before the check below, so the finger is freed even when the move is refused.
  e.touch.clear_focus(event.finger);
  if (!accepting_moves_) return true;
  // Closed before the gap is looked for. It opens again at once if no neighbour is the gap,
  // otherwise when the slide ends.
  accepting_moves_ = false;

  // With 3 columns, row 2, column 2 is slot 5, with neighbours 4, 6, 2 and 8. The column tests
  // matter because slots 3 and 4 are consecutive numbers yet lie in different rows.
  const int k = (tile.row - 1) * columns_ + tile.col;
  // The edge test comes first, so a slot outside the board is not used as an index.
  auto is_gap = [&](bool ok, int slot) { return ok && tiles_[static_cast<size_t>(slot - 1)]->empty_tile; };
  int gap_slot = 0;
  if (is_gap(tile.col > 1, k - 1))
    gap_slot = k - 1;
  else if (is_gap(tile.col < columns_, k + 1))
    gap_slot = k + 1;
  else if (is_gap(tile.row > 1, k - columns_))
    gap_slot = k - columns_;
  else if (is_gap(tile.row < rows_, k + columns_))
    gap_slot = k + columns_;
  if (gap_slot == 0) {
    accepting_moves_ = true;
    return true;
  }

  PuzzleTile& hole = *tiles_[static_cast<size_t>(gap_slot - 1)];
  const float from_x = tile.group->x, from_y = tile.group->y;
  std::swap(tile.row, hole.row);
  std::swap(tile.col, hole.col);
  const eng::Point to = slot_position(tile.row, tile.col);
  slide_tween_ = e.tweens.to(tile.group, {.x = to.x, .y = to.y}, {.time_ms = player_slide_ms, .on_complete = [this] {
                                                                    slide_tween_ = {};
                                                                    // Set before checkOrder, since a solved board closes
                                                                    // moves again in onPuzzleSolved.
                                                                    accepting_moves_ = true;
                                                                    checkOrder();
                                                                  }});
  // Unlike in the shuffle, the list is swapped as the slide starts, so solved() can be true while
  // the tile is still moving. Only the pointers change places, so the references tile and hole
  // stay valid.
  std::swap(tiles_[static_cast<size_t>(k - 1)], tiles_[static_cast<size_t>(gap_slot - 1)]);
  hole.group->x = from_x;
  hole.group->y = from_y;
  playSlideSound();
  return true;
}

void Puzzle::playSlideSound() {
  auto& audio = *eng::engine().audio;
  // The shuffle and the win sound leave other volumes on this shared channel, so it is set for
  // every slide.
  audio.set_volume(slide_channel, kSlideVolume);
  audio.stop(slide_channel);
  audio.play(slide_sound_, 0, slide_channel, owner_->id());
}

bool Puzzle::solved() const {
  // Without this an empty list would count as solved, because the loop would find no tile out of
  // place.
  if (tiles_.empty()) return false;
  for (size_t i = 0; i < tiles_.size(); ++i)
    if (tiles_[i]->tile_index != static_cast<int>(i) + 1) return false;
  return true;
}

void Puzzle::checkOrder() {
  if (solved()) onPuzzleSolved();
}

void Puzzle::onPuzzleSolved() {
  accepting_moves_ = false;
  // On a solved board the last entry is the gap tile, the missing corner of the picture.
  PuzzleTile& last = *tiles_.back();
  // The hiding moves from the group to the picture inside it, so the frame shows at once and the
  // picture fades in.
  last.tile->alpha = 0;
  last.group->alpha = 1;
  solve_fade_ = eng::engine().tweens.to(last.tile, {.alpha = 1.0f}, {.time_ms = kSolveFadeMs, .on_complete = [this] {
                                                                       solve_fade_ = {};
                                                                       flashEffect();
                                                                       playWinSound();
                                                                       border_delay_ = eng::engine().timers.after(
                                                                           kBorderDelayMs, [this] { fade_frames(); },
                                                                           owner_->id());
                                                                     }});
}

// The whole picture, without seams.
void Puzzle::fade_frames() {
  border_delay_ = {};
  // Each tile keeps the id of its own fade, so destroyTiles can cancel them one by one if a
  // restart cuts in.
  for (auto& t : tiles_)
    t->border_transition = eng::engine().tweens.to(t->borderGroup, {.alpha = 0.0f}, {.time_ms = kBorderFadeMs});
}

void Puzzle::flashEffect() {
  flash_ = eng::Rect::create(board_w_, board_h_, {1, 1, 1, 1});
  flash_->name = "puzzle_flash";
  flash_->set_reference_point(eng::RefPoint::TopLeft);
  flash_->x = board_origin;
  flash_->y = board_origin;
  // Inserted after the tiles, in the same coordinates, so the white sheet covers exactly the
  // picture.
  content_->insert(flash_);
  flash_fade_ = eng::engine().tweens.to(flash_, {.alpha = 0.0f}, {.time_ms = kFlashMs, .on_complete = [this] {
                                                                    flash_fade_ = {};
                                                                    if (flash_) flash_->remove_self();
                                                                    flash_ = nullptr;
                                                                  }});
}

void Puzzle::playWinSound() {
  auto& audio = *eng::engine().audio;
  audio.stop(slide_channel);
  audio.set_volume(slide_channel, kWinVolume);
  audio.play(win_sound_, 0, slide_channel, owner_->id());
}

bool Puzzle::onBgTouch(const eng::TouchEvent&) { return true; }

// ---------------------------------------------------------------------------------------
// Restart and close

void Puzzle::restartGame(std::optional<int> columns, std::optional<int> rows) {
  if (!running()) return;
  eng::engine().audio->stop(slide_channel);
  accepting_moves_ = false;
  destroyTiles();
  set_grid(columns, rows);
  // The window, the level bar and the content offset are not rebuilt. That holds because gap is 0:
  // columns_ times w_ is the same board width for every grid. A non-zero gap would make the
  // board's size depend on the grid.
  prepareTiles();
  displayTiles();
  bounceEffect(true);
}

void Puzzle::destroyTiles() {
  auto& e = eng::engine();
  e.tweens.cancel(flash_fade_);
  // The fade's completion handler would have removed the flash; once the fade is cancelled, it has
  // to be removed here.
  if (flash_) flash_->remove_self();
  flash_ = nullptr;
  // These completion handlers use this and index tiles_, so they must be cancelled before the list
  // is emptied.
  for (eng::TweenId* id : {&flash_fade_, &bounce_tween_, &shuffle_tween_, &slide_tween_, &solve_fade_}) {
    e.tweens.cancel(*id);
    *id = {};
  }
  e.timers.cancel(border_delay_);
  border_delay_ = {};
  for (auto it = tiles_.rbegin(); it != tiles_.rend(); ++it) {
    PuzzleTile& t = **it;
    e.tweens.cancel(t.border_transition);
    t.border_transition = {};
    t.group->on_touch = nullptr;
    t.group->remove_self();
  }
  tiles_.clear();
  frames_.clear();
  slides_planned_ = slides_made_ = 0;
}

void Puzzle::destroyButtonBar() {
  for (auto& level : level_buttons_)
    for (auto& b : level) {
      if (b) b->remove_self();
      b = nullptr;
    }
  if (bar_) bar_->remove_self();
  bar_ = nullptr;
}

void Puzzle::teardown() {
  if (!running()) return;
  const bool live = engine_alive();
  destroyButtonBar();
  if (live) {
    destroyTiles();
  } else {
    // With the run's engine gone its tween and timer ids mean nothing, so the nodes are only
    // detached.
    for (auto& t : tiles_) t->group->remove_self();
    tiles_.clear();
  }
  for (eng::NodePtr* n : {&close_button_}) {
    if (*n) (*n)->remove_self();
    n->reset();
  }
  for (eng::GroupPtr* g : {&window_, &content_, &board_, &body_}) {
    if (*g) (*g)->remove_self();
    g->reset();
  }
  if (background_) {
    background_->on_touch = nullptr;
    background_->remove_self();
  }
  background_ = nullptr;
  root_->remove_self();
  root_ = nullptr;
  // Has to come before run_ is reset, because engine_alive reads it to decide whether the sounds
  // can still be released.
  release_sounds();
  run_.reset();
  owner_.reset();
  accepting_moves_ = false;
  if (!picture_file_.empty()) {
    // The tiles showed it: the renderer's copy goes with the file.
    if (eng::Engine::exists()) eng::engine().system.forget_image(picture_file_);
    eng::files::remove_file(picture_file_);
  }
  // Keeps the destructor from removing the file a second time and makes the next run wait for a
  // new snapshot.
  picture_file_.clear();
  picture_w_ = picture_h_ = 0;
}

void Puzzle::destroy() {
  if (!running()) return;
  teardown();
  // Called only after teardown, so running() is already false and the callback may open another
  // puzzle. A second destroy returns early, which keeps it to one call.
  auto done = std::exchange(on_done_, nullptr);
  if (done) done();
}

// ---------------------------------------------------------------------------------------
// Dump

eng::Point Puzzle::slot_centre(int slot) const {
  if (!content_ || slot < 1 || slot > tile_count()) return {};
  // The reverse of the slot formula: with 3 columns, slot 5 gives row 4 / 3 + 1 = 2 and column 4 %
  // 3 + 1 = 2.
  const int r = (slot - 1) / columns_ + 1, c = (slot - 1) % columns_ + 1;
  const eng::Point p = slot_position(r, c);
  // Converted through the node's transforms, so overlay_scale and a bounce in progress are
  // included.
  return content_->to_content({p.x + w_ / 2, p.y + h_ / 2});
}

nlohmann::json Puzzle::dump() const {
  nlohmann::json tiles = nlohmann::json::array();
  for (const auto& t : tiles_) {
    // Taken from the group rather than from row and column, so a tile in mid-slide reports where
    // it is at that moment. Entries follow slot order.
    const eng::Point p = t->group->to_content({w_ / 2, h_ / 2});
    tiles.push_back({{"tile_index", t->tile_index}, {"x", rounded(p.x)}, {"y", rounded(p.y)}});
  }
  return {{"columns", columns_},
          {"rows", rows_},
          {"accepting_moves", accepting_moves_},
          {"slides_planned", slides_planned_},
          {"slides_made", slides_made_},
          {"tiles", std::move(tiles)}};
}

// ---------------------------------------------------------------------------------------

namespace {

// Adapts Puzzle to the scene's interface. The bool results are dropped; a caller that passes
// on_done learns of a missing picture by its being called at once.
class ScenePuzzle final : public PuzzleGame {
 public:
  void takeSnapshot(eng::Group& group) override { puzzle.takeSnapshot(group); }
  void startGame(int columns, int rows, int level, const eng::GroupPtr& parent,
                 std::function<void()> on_done) override {
    puzzle.startGame(columns, rows, level, parent, std::move(on_done));
  }
  Puzzle puzzle;
};

}  // namespace

std::shared_ptr<PuzzleGame> install_puzzle(GameState& state) {
  auto game = std::make_shared<ScenePuzzle>();
  // The writer holds a shared pointer, so the puzzle lives at least as long as this entry in
  // state_writers, even if the caller drops the returned one.
  state.state_writers.push_back([game](nlohmann::json& j) {
    // The key is absent from the dump while no puzzle is open.
    if (game->puzzle.running()) j["puzzle"] = game->puzzle.dump();
  });
  return game;
}

}  // namespace tavimo
