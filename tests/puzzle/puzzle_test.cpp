#include "puzzle/puzzle.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>

#include "engine/context/engine.h"
#include "tests/support/backdrop.h"
#include "tests/support/host_double.h"
#include "tests/support/run.h"

namespace tavimo {
namespace {

namespace fs = std::filesystem;

// Writes a real JPEG of the given pixel size, as the renderer's capture would.
bool write_jpeg(const std::string& path, int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
  if (!s) return false;
  SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 200, 120, 40));
  // IMG_SaveJPG gives 0 on success. The surface is freed either way, so a failed save leaks
  // nothing.
  const bool ok = IMG_SaveJPG(s, path.c_str(), 80) == 0;
  SDL_FreeSurface(s);
  return ok;
}

// Holds one run at a time with a scene to photograph, a parent for the puzzle to open in, and the
// puzzle itself. Tests that need another window size or a second run call open_engine() again.
class PuzzleTest : public ::testing::Test {
 protected:
  void SetUp() override { open_engine(320, 480); }
  void TearDown() override {
    puzzle.reset();
    run_.reset();
  }

  // An engine alone on fresh folders of its own.
  void open_engine(int window_w, int window_h) {
    // The puzzle goes before the engine it was opened in, and the old run goes before the new one
    // is made, so two engines never stand side by side here.
    puzzle.reset();
    run_.reset();
    run_ = std::make_unique<testing::Run>(testing::RunSetup{.window_width = window_w,
                                                            .window_height = window_h,
                                                            .documents = "docs",
                                                            .photos = std::nullopt,
                                                            .make_app = false,
                                                            .measure_text = false});
    engine = run_->engine.get();
    // The sizes are captured by value because the hook outlives this call. It ignores the node and
    // writes a plain picture as large as the window, which is what fixes the picture sizes the
    // tests expect.
    host_.save_jpeg = [window_w, window_h](eng::Node&, const std::string& path) {
      return write_jpeg(path, window_w, window_h);
    };
    engine->system.set_host(&host_);
    // The scene goes on the stage before the parent, so the puzzle lies above it. The background
    // tests need that order: their backdrop sits in the scene and must be covered.
    scene = eng::Group::create();
    engine->stage->insert(scene);
    parent = eng::Group::create();
    engine->stage->insert(parent);
    puzzle = std::make_unique<Puzzle>();
  }

  eng::Engine& e() { return *engine; }
  eng::Audio& audio() { return *engine->audio; }

  // One step of 1/60 second. The clock moves first, so the frame's timers and tweens see the new
  // time.
  void frame() {
    e().clock.advance_frame();
    e().run_frame(1.0 / 60);
  }
  // Runs whole frames, so it can end up to a frame late: 20 ms takes two frames, about 33.3 ms.
  // Zero runs none.
  void run_ms(double ms) {
    const double end = e().now_ms() + ms;
    while (e().now_ms() < end) frame();
  }
  // The condition is tested before the first frame and again after each one, so it may also sample
  // values frame by frame. The limit is engine time, not real time; passing it gives false.
  template <typename Pred>
  bool run_until(Pred pred, double max_ms = 10000) {
    const double end = e().now_ms() + max_ms;
    while (!pred()) {
      if (e().now_ms() > end) return false;
      frame();
    }
    return true;
  }

  // The game's call: picture of the scene, then 2 x 3 at level 1.
  void open(int columns = 2, int rows = 3) {
    // A failed ASSERT leaves only this helper, not the test that called it. Callers that must not
    // go on after a failure have to check for it themselves.
    ASSERT_TRUE(puzzle->takeSnapshot(*scene));
    ASSERT_TRUE(puzzle->startGame(columns, rows, 1, parent, [this] { ++done; }));
  }
  void open_and_shuffle() {
    open();
    ASSERT_TRUE(run_until([&] { return puzzle->accepting_moves(); }));
  }

  // Press and release are queued together and delivered by the one frame that follows, so each tap
  // also costs 16.7 ms of engine time.
  void tap(eng::Point p) {
    e().touch.queue({0, eng::TouchPhase::Began, p.x, p.y});
    e().touch.queue({0, eng::TouchPhase::Ended, p.x, p.y});
    frame();
  }
  void tap_node(const eng::NodePtr& n) {
    const eng::Bounds b = n->content_bounds();
    tap({(b.x_min + b.x_max) / 2, (b.y_min + b.y_max) / 2});
  }
  void tap_slot(int slot) { tap(puzzle->slot_centre(slot)); }

  // Gives 0 when no tile is the gap. Callers subtract 1 to index the tiles, so they rely on a
  // board being open.
  int gap_slot() const {
    const auto& t = puzzle->tiles();
    for (size_t i = 0; i < t.size(); ++i)
      if (t[i]->empty_tile) return static_cast<int>(i) + 1;
    return 0;
  }
  // Tile numbers in slot order. The board is solved when they read 1, 2, 3 and so on, with the
  // gap's number last.
  std::vector<int> board() const {
    std::vector<int> b;
    for (const auto& t : puzzle->tiles()) b.push_back(t->tile_index);
    return b;
  }
  // Slots beside (or diagonal to) the gap.
  std::vector<int> slots_around_gap(bool diagonal) const {
    // Works on rows and columns counted from 0, and returns slots counted from 1, topmost row
    // first. With the gap in slot 6 of a 2 x 3 board, g is 5, row 2, column 1: the straight
    // neighbours are 4 and 5, the diagonal one is 3.
    const int c = puzzle->columns(), r = puzzle->rows(), g = gap_slot() - 1;
    const int gr = g / c, gc = g % c;
    std::vector<int> out;
    for (int dr = -1; dr <= 1; ++dr)
      for (int dc = -1; dc <= 1; ++dc) {
        // Skips only the gap's own slot, where both offsets are 0.
        if ((dr == 0) == (dc == 0) && dr == 0) continue;
        const bool is_diagonal = dr != 0 && dc != 0;
        if (is_diagonal != diagonal) continue;
        const int nr = gr + dr, nc = gc + dc;
        if (nr >= 0 && nr < r && nc >= 0 && nc < c) out.push_back(nr * c + nc + 1);
      }
    return out;
  }
  // Slots to tap, in order, that bring every tile home (breadth-first over boards).
  std::vector<int> solution() const {
    // Meant for small boards. A 2 x 3 board has 360 reachable arrangements, while 3 x 4 has about
    // 240 million. Every arrangement a shuffle makes by sliding can be solved; one that could not
    // would make came.at(goal) throw.
    const int c = puzzle->columns(), r = puzzle->rows(), n = c * r;
    const std::vector<int> start = board();
    std::vector<int> goal(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) goal[static_cast<size_t>(i)] = i + 1;
    // Also serves as the set of boards already seen. The slot kept is where the tile stood before
    // it slid, since that is the one to tap.
    std::map<std::vector<int>, std::pair<std::vector<int>, int>> came;  // board -> (previous, tapped slot)
    std::deque<std::vector<int>> queue{start};
    came[start] = {{}, 0};
    while (!queue.empty()) {
      auto cur = queue.front();
      queue.pop_front();
      // Boards leave the queue in order of distance, so the goal is first met by a shortest way.
      if (cur == goal) break;
      // The gap is found by its number n, the highest on the board.
      const int g = static_cast<int>(std::find(cur.begin(), cur.end(), n) - cur.begin());
      const int gr = g / c, gc = g % c;
      const int dr[] = {-1, 1, 0, 0}, dc[] = {0, 0, -1, 1};
      for (int k = 0; k < 4; ++k) {
        const int nr = gr + dr[k], nc = gc + dc[k];
        if (nr < 0 || nr >= r || nc < 0 || nc >= c) continue;
        auto next = cur;
        std::swap(next[static_cast<size_t>(g)], next[static_cast<size_t>(nr * c + nc)]);
        // A board already seen was reached in no more moves, so its first entry must stay. Without
        // this check the search would go round in circles.
        if (came.count(next)) continue;
        came[next] = {cur, nr * c + nc + 1};
        queue.push_back(next);
      }
    }
    std::vector<int> taps;
    // Walks back from the goal, which gives the taps last first; hence the reverse. For {1, 2, 3,
    // 6, 5, 4} the gap is in slot 4 and the single tap is slot 6. A board already solved gives no
    // taps.
    for (auto b = goal; b != start; b = came.at(b).first) taps.push_back(came.at(b).second);
    std::reverse(taps.begin(), taps.end());
    return taps;
  }
  void solve() {
    for (int slot : solution()) {
      // Each slide has to be at rest before the next tap, because a tap during a slide is ignored
      // and the rest of the list would then be wrong.
      ASSERT_TRUE(puzzle->accepting_moves());
      tap_slot(slot);
      // The last slide ends in the solving sequence, which shows the gap tile.
      ASSERT_TRUE(run_until([&] {
        // After the final slide accepting_moves() stays false, so waiting for it alone would time
        // out. In a solved board the gap tile is the last one, which is why back() finds it.
        return puzzle->accepting_moves() || (puzzle->solved() && puzzle->tiles().back()->group->alpha == 1);
      }));
    }
    ASSERT_TRUE(puzzle->solved());
  }

  // Takes the log's size from before an action and returns what was added since. The start is
  // clamped, so a log shorter than that gives an empty list instead of a bad range.
  std::vector<eng::SoundEvent> sounds_since(size_t from) const {
    const auto& ev = engine->audio->events();
    return {ev.begin() + static_cast<long>(std::min(from, ev.size())), ev.end()};
  }
  // Searches from the end and passes over other events, such as stops.
  static std::optional<eng::SoundEvent> last_play(const std::vector<eng::SoundEvent>& ev) {
    for (auto it = ev.rbegin(); it != ev.rend(); ++it)
      if (it->op == "play") return *it;
    return std::nullopt;
  }
  // Union of every tile on screen: the board's outer size.
  eng::Bounds tiles_bounds() const {
    // Starts as an inside-out box, so the first tile sets all four sides. The hidden gap tile
    // counts too, which keeps the result independent of where the gap is.
    eng::Bounds b{1e9f, 1e9f, -1e9f, -1e9f};
    for (const auto& t : puzzle->tiles()) {
      const eng::Bounds tb = t->tile->content_bounds();
      b = {std::min(b.x_min, tb.x_min), std::min(b.y_min, tb.y_min), std::max(b.x_max, tb.x_max),
           std::max(b.y_max, tb.y_max)};
    }
    return b;
  }

  testing::HostDouble host_;  // before the run, which it serves
  std::unique_ptr<testing::Run> run_;
  // Owned by run_, and valid only until the next open_engine().
  eng::Engine* engine = nullptr;
  eng::GroupPtr scene, parent;
  // Declared after run_, so it is destroyed before the engine.
  std::unique_ptr<Puzzle> puzzle;
  // Counts calls of the completion callback. open_engine() does not set it back to 0.
  int done = 0;
};

TEST_F(PuzzleTest, SnapshotIsSavedUnderTheTimeAndItsSizeIsKnown) {
  run_ms(1000);
  ASSERT_TRUE(puzzle->takeSnapshot(*scene));
  char name[64];
  // Up to 14 significant digits and no trailing zeros: 1000 gives 1000.jpg, and 1016.666... gives
  // 1016.6666666667.jpg. No frame runs between the snapshot and this line, so both read the same
  // time.
  std::snprintf(name, sizeof name, "%.14g.jpg", e().now_ms());
  EXPECT_EQ(fs::path(puzzle->picture_file()).filename().string(), name);
  EXPECT_EQ(fs::path(puzzle->picture_file()).parent_path(), fs::path(e().system.temp_dir));
  EXPECT_TRUE(fs::exists(puzzle->picture_file()));
  EXPECT_EQ(puzzle->picture_width(), 320);
  EXPECT_EQ(puzzle->picture_height(), 480);
}

TEST_F(PuzzleTest, WithoutACaptureThePuzzleHandsControlStraightBack) {
  // With no capture hook there is no picture to cut up. startGame then returns false but still
  // calls back once, so a game that waits for the puzzle to end is not left waiting.
  host_.save_jpeg = nullptr;
  EXPECT_FALSE(puzzle->takeSnapshot(*scene));
  EXPECT_TRUE(fs::is_empty(e().system.temp_dir));
  EXPECT_FALSE(puzzle->startGame(2, 3, 1, parent, [this] { ++done; }));
  EXPECT_EQ(done, 1);
  EXPECT_EQ(parent->size(), 0u);
  EXPECT_FALSE(puzzle->running());
}

TEST_F(PuzzleTest, GameCallOpensSixTilesGrowsTheBoardAndShufflesFifteenSlidesWithTheLoop) {
  open();
  EXPECT_EQ(parent->size(), 1u);
  EXPECT_EQ(puzzle->tiles().size(), 6u);
  EXPECT_EQ(board(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(puzzle->tiles().back()->empty_tile);
  EXPECT_EQ(puzzle->tiles().back()->group->alpha, 0);
  EXPECT_FLOAT_EQ(puzzle->board()->x_scale, 0.1f);
  // Each level has two buttons, one for the selected state and one for the unselected, and exactly
  // one of them shows.
  EXPECT_TRUE(puzzle->level_button(1, true)->visible);
  EXPECT_FALSE(puzzle->level_button(1, false)->visible);
  EXPECT_TRUE(puzzle->level_button(2, false)->visible && puzzle->level_button(3, false)->visible);
  EXPECT_FALSE(puzzle->level_button(2, true)->visible || puzzle->level_button(3, true)->visible);
  // The picture fits 220 x 380: 320 x 480 becomes 220 x 330, then drawn at 80 %.
  EXPECT_FLOAT_EQ(puzzle->board_width(), 220);
  // The smaller ratio decides: 220 / 320 is 0.6875 and 380 / 480 is about 0.79, so the height is
  // 480 * 0.6875 = 330.
  EXPECT_FLOAT_EQ(puzzle->board_height(), 330);

  // The bounce overshoots before the shuffle starts.
  float peak = 0;
  const size_t before = audio().events().size();
  // The condition doubles as a probe that records the largest scale seen. The true peak can fall
  // between two frames, hence the tolerance of 0.02 below.
  ASSERT_TRUE(run_until([&] {
    peak = std::max(peak, puzzle->board()->x_scale);
    return puzzle->slides_made() > 0;
  }));
  EXPECT_NEAR(peak, 1.1f, 0.02f);
  EXPECT_FLOAT_EQ(puzzle->board()->x_scale, 1.0f);
  EXPECT_EQ(puzzle->slides_planned(), 15);
  auto loop = last_play(sounds_since(before));
  ASSERT_TRUE(loop);
  EXPECT_EQ(loop->key, "puzzle_slide");
  EXPECT_EQ(loop->channel, 16);
  // A negative count repeats until stopped; one sound covers the whole shuffle.
  EXPECT_LT(loop->loops, 0);
  EXPECT_DOUBLE_EQ(loop->volume, 0.4);
  EXPECT_TRUE(audio().is_playing(16));

  // One frame of a 75 ms slide moves its tile by (1000 / 60) / 75 of a tile.
  std::vector<eng::Point> at;
  for (const auto& t : puzzle->tiles()) at.push_back({t->group->x, t->group->y});
  // A copy of the list, so that index i still means the same tile if the board reorders its own
  // list during the frame.
  const auto tiles_then = puzzle->tiles();
  frame();
  // Distances are added up in tile widths and heights, so one sum serves for sideways and upright
  // slides. The gap tile is left out, which leaves the one sliding tile: 16.67 / 75, about 0.222.
  float moved = 0;
  for (size_t i = 0; i < tiles_then.size(); ++i)
    if (!tiles_then[i]->empty_tile)
      moved += std::abs(tiles_then[i]->group->x - at[i].x) / puzzle->tile_width() +
               std::abs(tiles_then[i]->group->y - at[i].y) / puzzle->tile_height();
  EXPECT_NEAR(moved, (1000.0 / 60) / 75, 1e-3);

  // The gap walks one slot per slide and never straight back.
  EXPECT_FALSE(puzzle->accepting_moves());
  // Starts with the gap's home slot. A slide lasts 75 ms, more than four frames, so looking once a
  // frame misses no step, and 15 slides make 16 entries.
  std::vector<int> walk{6};
  bool gap_where_listed = true;
  ASSERT_TRUE(run_until([&] {
    if (gap_slot() != walk.back()) walk.push_back(gap_slot());
    const nlohmann::json g = puzzle->dump()["tiles"][gap_slot() - 1];
    const eng::Point c = puzzle->slot_centre(gap_slot());
    // Gathered over all frames and checked once afterwards, so one wrong frame is enough to fail
    // without a message for each.
    gap_where_listed &= std::abs(g["x"].get<double>() - c.x) < 1e-3 && std::abs(g["y"].get<double>() - c.y) < 1e-3;
    return puzzle->accepting_moves();
  }));
  EXPECT_TRUE(gap_where_listed);
  // At rest every dumped centre is its slot's: where a tester taps.
  const nlohmann::json tiles = puzzle->dump()["tiles"];
  for (int slot = 1; slot <= 6; ++slot) {
    EXPECT_NEAR(tiles[slot - 1]["x"].get<double>(), puzzle->slot_centre(slot).x, 1e-3) << slot;
    EXPECT_NEAR(tiles[slot - 1]["y"].get<double>(), puzzle->slot_centre(slot).y, 1e-3) << slot;
  }
  EXPECT_EQ(walk.size(), 16u);
  for (size_t i = 1; i < walk.size(); ++i) {
    // With two columns, a / 2 is the row and a % 2 the column. From slot 6 to slot 4 that is 5 to
    // 3: one row, no column, so a distance of 1.
    const int a = walk[i - 1] - 1, b = walk[i] - 1;
    EXPECT_EQ(std::abs(a / 2 - b / 2) + std::abs(a % 2 - b % 2), 1) << i;
    if (i >= 2) {
      EXPECT_NE(walk[i], walk[i - 2]) << i;
    }
  }
  EXPECT_EQ(puzzle->slides_made(), 15);
  EXPECT_FALSE(audio().is_playing(16));
  EXPECT_FALSE(puzzle->solved());
  EXPECT_NE(gap_slot(), 6);
}

// Each slide moves the gap to a square of the other colour on a chessboard. After 15 slides, an
// odd number, it cannot stand on its home square, so the board cannot be solved either. The start
// times vary the clock reading at which each shuffle begins.
TEST_F(PuzzleTest, OddShuffleNeverLeavesTheGapHome) {
  for (int start_ms : {0, 17, 250, 1234, 4321, 9999}) {
    SCOPED_TRACE(start_ms);
    open_engine(320, 480);
    run_ms(start_ms);
    open_and_shuffle();
    EXPECT_EQ(puzzle->slides_made(), 15);
    EXPECT_NE(gap_slot(), 6);
  }
}

// A level with its grid and the least number of slides its shuffle makes.
struct LevelCase {
  int level, columns, rows, slides;
};
void PrintTo(const LevelCase& c, std::ostream* os) { *os << "level " << c.level; }

class PuzzleLevelTest : public PuzzleTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(PuzzleLevelTest, LevelButtonRebuildsTheGridKeepsTheBoardSizeAndShuffles) {
  const LevelCase c = GetParam();
  open_and_shuffle();
  const eng::Bounds level1 = tiles_bounds();
  // For level 1 this button is hidden, as that level is already selected. The tap at its centre
  // must restart the board all the same, which the checks for accepting_moves() and the new
  // shuffle show.
  tap_node(puzzle->level_button(c.level, false));
  EXPECT_EQ(puzzle->columns(), c.columns);
  EXPECT_EQ(puzzle->rows(), c.rows);
  EXPECT_EQ(static_cast<int>(puzzle->tiles().size()), c.columns * c.rows);
  EXPECT_FALSE(puzzle->accepting_moves());
  for (int l = 1; l <= 3; ++l) {
    EXPECT_EQ(puzzle->level_button(l, true)->visible, l == c.level) << l;
    EXPECT_EQ(puzzle->level_button(l, false)->visible, l != c.level) << l;
  }
  ASSERT_TRUE(run_until([&] { return puzzle->accepting_moves(); }));
  EXPECT_GE(puzzle->slides_made(), c.slides);
  EXPECT_EQ(puzzle->slides_planned(), puzzle->slides_made());
  // One slide more than the level's count is allowed. After an even number such as 30 the gap can
  // be back home, which an odd number rules out.
  EXPECT_LE(puzzle->slides_planned(), c.slides + 1);
  EXPECT_FALSE(puzzle->solved());
  const eng::Bounds now = tiles_bounds();
  // The outer edges must match those of level 1: more tiles make smaller tiles, not a larger
  // board.
  EXPECT_NEAR(now.x_min, level1.x_min, 1e-3);
  EXPECT_NEAR(now.y_min, level1.y_min, 1e-3);
  EXPECT_NEAR(now.x_max, level1.x_max, 1e-3);
  EXPECT_NEAR(now.y_max, level1.y_max, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Levels, PuzzleLevelTest,
                         ::testing::Values(LevelCase{2, 3, 4, 30}, LevelCase{3, 4, 5, 50}, LevelCase{1, 2, 3, 15}),
                         [](const ::testing::TestParamInfo<LevelCase>& p) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, and each must be unique.
                           return "Level" + std::to_string(p.param.level);
                         });

TEST_F(PuzzleTest, TileBesideTheGapSlidesIn200msWithTheSlideSound) {
  open_and_shuffle();
  const int from = slots_around_gap(false).front(), to = gap_slot();
  // Noted before the tap, since the list changes as soon as the slide starts.
  const int index = puzzle->tiles()[static_cast<size_t>(from - 1)]->tile_index;
  const eng::Point target = puzzle->slot_centre(to);
  const size_t before = audio().events().size();
  tap_slot(from);
  EXPECT_FALSE(puzzle->accepting_moves());
  // The tile is listed in its new slot at once, while on screen it has yet to move. Code that
  // reads the list during a slide sees the board as it will be.
  EXPECT_EQ(puzzle->tiles()[static_cast<size_t>(to - 1)]->tile_index, index);
  EXPECT_EQ(gap_slot(), from);
  auto play = last_play(sounds_since(before));
  ASSERT_TRUE(play);
  EXPECT_EQ(play->key, "puzzle_slide");
  EXPECT_EQ(play->channel, 16);
  EXPECT_EQ(play->loops, 0);
  EXPECT_DOUBLE_EQ(play->volume, 1.0);

  // A frame of a 200 ms slide covers (1000 / 60) / 200 of the way.
  const auto& tile = *puzzle->tiles()[static_cast<size_t>(to - 1)];
  const eng::Point start = puzzle->slot_centre(from);
  // A slide runs along one axis, so the other difference is 0 and the sum is the plain distance.
  const float span = std::abs(target.x - start.x) + std::abs(target.y - start.y);
  auto progress = [&] {
    const eng::Point p = tile.group->to_content({puzzle->tile_width() / 2, puzzle->tile_height() / 2});
    return (std::abs(p.x - start.x) + std::abs(p.y - start.y)) / span;
  };
  // The frame inside tap_slot() only started the slide. This is the first one that moves the tile,
  // by 16.67 / 200, about 0.083 of the way.
  frame();
  EXPECT_NEAR(progress(), (1000.0 / 60) / 200, 1e-3);
  ASSERT_TRUE(run_until([&] { return puzzle->accepting_moves(); }));
  EXPECT_NEAR(progress(), 1, 1e-4);
  EXPECT_NEAR(puzzle->dump()["tiles"][to - 1]["x"].get<double>(), target.x, 1e-3);
  EXPECT_NEAR(puzzle->dump()["tiles"][to - 1]["y"].get<double>(), target.y, 1e-3);
}

TEST_F(PuzzleTest, DiagonalTileDoesNothing) {
  open_and_shuffle();
  const auto diagonal = slots_around_gap(true);
  // Guards the front() below. On a 2 x 3 board the gap has a diagonal neighbour wherever it
  // stands.
  ASSERT_FALSE(diagonal.empty());
  const auto was = board();
  const size_t before = audio().events().size();
  tap_slot(diagonal.front());
  EXPECT_TRUE(puzzle->accepting_moves());
  EXPECT_EQ(board(), was);
  EXPECT_TRUE(sounds_since(before).empty());
}

TEST_F(PuzzleTest, TapsDuringTheShuffleOrASlideAreIgnored) {
  open();
  ASSERT_TRUE(run_until([&] { return puzzle->slides_made() == 3; }));
  // Every tile, even those beside the gap, is tapped while the shuffle runs.
  for (int slot = 1; slot <= 6; ++slot) tap_slot(slot);
  EXPECT_FALSE(puzzle->accepting_moves());
  // Six taps take six frames, 100 ms, in which at most two more 75 ms slides can be counted after
  // the third.
  EXPECT_LE(puzzle->slides_made(), 5);
  ASSERT_TRUE(run_until([&] { return puzzle->accepting_moves(); }));
  EXPECT_EQ(puzzle->slides_made(), 15);

  tap_slot(slots_around_gap(false).front());
  const auto sliding = board();
  const size_t before = audio().events().size();
  // These are the neighbours of the gap's new slot, as the list has already changed. There are at
  // most three, so the taps take 50 ms and fall well within the 200 ms slide.
  for (int slot : slots_around_gap(false)) tap_slot(slot);
  EXPECT_EQ(board(), sliding);
  EXPECT_TRUE(sounds_since(before).empty());
}

TEST_F(PuzzleTest, SolvingFadesInTheLastTileThenFlashesWinsAndFadesTheFrames) {
  open_and_shuffle();
  const size_t before = audio().events().size();
  solve();
  EXPECT_FALSE(puzzle->accepting_moves());
  const auto& last = *puzzle->tiles().back();
  EXPECT_FLOAT_EQ(last.group->alpha, 1);
  // The tile's group is shown at once and the picture inside it fades in, so the two alphas differ
  // here. solve() returns as this fade begins.
  EXPECT_LT(last.tile->alpha, 0.1f);
  EXPECT_FALSE(puzzle->flash());

  // Half-way through the 500 ms fade.
  run_ms(250);
  EXPECT_NEAR(last.tile->alpha, 0.5f, 0.05f);
  EXPECT_FALSE(puzzle->flash());
  ASSERT_TRUE(run_until([&] { return puzzle->flash() != nullptr; }, 300));
  EXPECT_FLOAT_EQ(last.tile->alpha, 1);
  EXPECT_NEAR(puzzle->flash()->alpha, 1, 0.05f);
  EXPECT_FLOAT_EQ(puzzle->flash()->width, puzzle->board_width());
  EXPECT_FLOAT_EQ(puzzle->flash()->height, puzzle->board_height());
  auto win = last_play(sounds_since(before));
  ASSERT_TRUE(win);
  EXPECT_EQ(win->key, "puzzle_win");
  EXPECT_EQ(win->channel, 16);
  EXPECT_EQ(win->loops, 0);
  EXPECT_DOUBLE_EQ(win->volume, 0.6);

  // The later times are measured from the frame in which the flash is first seen, which is also
  // when the fade has ended.
  const double flashed = e().now_ms();
  ASSERT_TRUE(run_until([&] { return puzzle->flash() == nullptr; }, 600));
  EXPECT_NEAR(e().now_ms() - flashed, 500, 17);
  // The frames stay until a second after the fade, then go in 500 ms.
  run_ms(1000 - (e().now_ms() - flashed) - 20);
  for (const auto& t : puzzle->tiles()) EXPECT_FLOAT_EQ(t->borderGroup->alpha, 1);
  // The wait above aims at 980 ms and overshoots by less than a frame, so it ends before the
  // frames start to fade at 1000 ms. These 270 ms then land about half-way through their 500 ms
  // fade.
  run_ms(20 + 250);
  EXPECT_NEAR(puzzle->tiles().front()->borderGroup->alpha, 0.5f, 0.06f);
  run_ms(300);
  for (const auto& t : puzzle->tiles()) EXPECT_FLOAT_EQ(t->borderGroup->alpha, 0);

  // Solved stays solved: taps do nothing until a restart.
  const auto was = board();
  // Slot 5 is beside the gap's home in slot 6, so this tap would slide a tile if moves were still
  // taken.
  tap_slot(5);
  EXPECT_EQ(board(), was);
  EXPECT_FALSE(puzzle->accepting_moves());
}

TEST_F(PuzzleTest, LevelButtonAfterSolvingGivesAFreshBoardThatNothingOfTheWinTouches) {
  open_and_shuffle();
  solve();
  ASSERT_TRUE(run_until([&] { return puzzle->flash() != nullptr; }));
  // Pressed while the flash is showing, with the fading of the frames still to come.
  tap_node(puzzle->level_button(2, false));
  EXPECT_FALSE(puzzle->flash());
  EXPECT_EQ(puzzle->tiles().size(), 12u);
  ASSERT_TRUE(run_until([&] { return puzzle->accepting_moves(); }));
  run_ms(1500);  // past when the old frames would have faded
  for (const auto& t : puzzle->tiles()) EXPECT_FLOAT_EQ(t->borderGroup->alpha, 1);
  // The win shows the gap tile, so a leftover of it acting on the new board would make this one
  // visible.
  EXPECT_FLOAT_EQ(puzzle->tiles()[static_cast<size_t>(gap_slot() - 1)]->group->alpha, 0);
  EXPECT_FALSE(puzzle->solved());
}

TEST_F(PuzzleTest, LevelButtonDuringTheShuffleStopsItAtOnceAndShufflesAnew) {
  open();
  ASSERT_TRUE(run_until([&] { return puzzle->slides_made() == 7; }));
  const size_t before = audio().events().size();
  tap_node(puzzle->level_button(2, false));
  auto ev = sounds_since(before);
  ASSERT_FALSE(ev.empty());
  // The old loop has to be stopped before anything else is heard; otherwise it would play on
  // through the new board's opening.
  EXPECT_EQ(ev.front().op, "stop");
  EXPECT_EQ(ev.front().channel, 16);
  EXPECT_FALSE(audio().is_playing(16));
  EXPECT_EQ(puzzle->tiles().size(), 12u);
  EXPECT_EQ(board(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  // Nothing of the old chain moves the new tiles.
  run_ms(300);
  // The 300 ms have room for four slides of the old chain, while the new board is still opening.
  EXPECT_EQ(puzzle->slides_made(), 0);
  ASSERT_TRUE(run_until([&] { return puzzle->slides_made() > 0; }));
  // Read just after the first slide, when the plan is still the level's own 30. The possible extra
  // slide is why the final count is checked only from below.
  EXPECT_EQ(puzzle->slides_planned(), 30);
  EXPECT_TRUE(audio().is_playing(16));
  ASSERT_TRUE(run_until([&] { return puzzle->accepting_moves(); }));
  EXPECT_GE(puzzle->slides_made(), 30);
}

// Where close is pressed: how far the run has got by then.
class PuzzleCloseTest;
// Pairs a test name with the method that brings the puzzle to that state. The class is declared
// ahead because the pointer's type names it.
struct CloseCase {
  const char* name;
  void (PuzzleCloseTest::*reach)();
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

// The methods are public so that the list of cases outside the class can take their addresses.
class PuzzleCloseTest : public PuzzleTest, public ::testing::WithParamInterface<CloseCase> {
 public:
  // Early enough to catch the board still growing, before any slide.
  void reach_opening() {
    open();
    run_ms(200);
  }
  void reach_shuffle() {
    open();
    ASSERT_TRUE(run_until([&] { return puzzle->slides_made() == 4; }));
  }
  void reach_playing() { open_and_shuffle(); }
  // The extra frame puts the tile between two slots when close is pressed.
  void reach_slide() {
    open_and_shuffle();
    tap_slot(slots_around_gap(false).front());
    frame();
    ASSERT_FALSE(puzzle->accepting_moves());
  }
  void reach_solving_fade() {
    open_and_shuffle();
    solve();
    run_ms(100);
  }
  void reach_win() {
    open_and_shuffle();
    solve();
    ASSERT_TRUE(run_until([&] { return puzzle->flash() != nullptr; }));
    run_ms(100);
  }
  // The 500 ms fade of the last tile, the second's wait, then 200 ms into the 500 ms in which the
  // frames go.
  void reach_frames_fading() {
    open_and_shuffle();
    solve();
    run_ms(500 + 1000 + 200);
  }
  // Closes a board that replaced another, so that leftovers of either would show.
  void reach_restart_bounce() {
    open_and_shuffle();
    tap_node(puzzle->level_button(3, false));
    run_ms(100);
  }
};

TEST_P(PuzzleCloseTest, CloseCallsOnDoneOnceAndLeavesNothingBehind) {
  (this->*GetParam().reach)();
  // An ASSERT that fails in the reach method returns only from there. Without this check the test
  // would go on from the wrong state.
  ASSERT_FALSE(HasFatalFailure());
  const std::string picture = puzzle->picture_file();
  ASSERT_TRUE(fs::exists(picture));
  // Held here so that the group can still be asked whether it was removed after the puzzle has let
  // go of it.
  const auto root = puzzle->root();
  tap_node(puzzle->close_button());
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(puzzle->running());
  EXPECT_FALSE(fs::exists(picture));
  EXPECT_EQ(parent->size(), 0u);
  EXPECT_TRUE(root->removed());
  EXPECT_FALSE(audio().is_playing(16));
  frame();
  EXPECT_EQ(e().tweens.count(), 0u);
  EXPECT_EQ(e().timers.count(), 0u);
  // Nothing left fires later, and a second close is not possible.
  const size_t sounds = audio().events().size();
  run_ms(3000);
  // A second destroy() has to do nothing: no second callback and no sound.
  puzzle->destroy();
  EXPECT_EQ(done, 1);
  EXPECT_EQ(parent->size(), 0u);
  EXPECT_EQ(audio().events().size(), sounds);
  EXPECT_TRUE(fs::is_empty(e().system.temp_dir));
}

INSTANTIATE_TEST_SUITE_P(States, PuzzleCloseTest,
                         ::testing::Values(CloseCase{"Opening", &PuzzleCloseTest::reach_opening},
                                           CloseCase{"Shuffle", &PuzzleCloseTest::reach_shuffle},
                                           CloseCase{"Playing", &PuzzleCloseTest::reach_playing},
                                           CloseCase{"Slide", &PuzzleCloseTest::reach_slide},
                                           CloseCase{"SolvingFade", &PuzzleCloseTest::reach_solving_fade},
                                           CloseCase{"Win", &PuzzleCloseTest::reach_win},
                                           CloseCase{"FramesFading", &PuzzleCloseTest::reach_frames_fading},
                                           CloseCase{"RestartBounce", &PuzzleCloseTest::reach_restart_bounce}),
                         [](const ::testing::TestParamInfo<CloseCase>& p) { return p.param.name; });

TEST_F(PuzzleTest, BackgroundTakesEveryTouchOutsideTheBoard) {
  testing::Backdrop beneath(320, 480, true);
  scene->insert(beneath.rect);
  open_and_shuffle();
  // Both points lie near the corners, clear of the board in the middle.
  tap({5, 5});
  tap({315, 475});
  EXPECT_EQ(beneath.touches, 0);
  puzzle->destroy();
  // The same tap now reaches the backdrop, which proves that the zero above came from the puzzle's
  // background and not from a backdrop that hears nothing.
  tap({5, 5});
  EXPECT_EQ(beneath.touches, 1);
}

TEST_F(PuzzleTest, OnTallScreensTheBackgroundStillCoversTheVisibleScreen) {
  open_engine(640, 1386);  // visible 320 x 693 points
  testing::Backdrop beneath(320, 693, true);
  scene->insert(beneath.rect);
  open_and_shuffle();
  const eng::Bounds vis = e().visible();
  // Two points inside the visible edges. They are taken from visible() because that area need not
  // start at 0.
  tap({160, vis.y_max - 2});
  tap({160, vis.y_min + 2});
  EXPECT_EQ(beneath.touches, 0);
  // Board and picture scale with the picture, not the screen: it still fits 220 x 380.
  EXPECT_LE(puzzle->board_width(), 220.01f);
  // The picture is 640 x 1386, so here the height decides: 380 / 1386 is about 0.274, which makes
  // the board about 175 x 380.
  EXPECT_LE(puzzle->board_height(), 380.01f);
}

// A side without a value is one the caller did not give. The want fields are the grid expected
// after a 3 x 4 game.
struct GridCase {
  std::optional<int> columns, rows;
  int want_columns, want_rows;
};
void PrintTo(const GridCase& c, std::ostream* os) {
  *os << (c.columns ? std::to_string(*c.columns) : "none") << " x " << (c.rows ? std::to_string(*c.rows) : "none");
}

class PuzzleGridTest : public PuzzleTest, public ::testing::WithParamInterface<GridCase> {};

// Columns and rows take effect only together and only for a grid that can be shuffled.
TEST_P(PuzzleGridTest, GridIsTakenOnlyWhenBothAreGiven) {
  const GridCase c = GetParam();
  ASSERT_TRUE(puzzle->takeSnapshot(*scene));
  // Leaves 3 x 4 and level 2 behind in the module. The second start then shows what carries over:
  // the grid does when the new one is refused, but the level goes back to 1.
  ASSERT_TRUE(puzzle->startGame(3, 4, 2, parent, [this] { ++done; }));
  puzzle->destroy();
  ASSERT_TRUE(puzzle->takeSnapshot(*scene));
  ASSERT_TRUE(puzzle->startGame(c.columns, c.rows, std::nullopt, parent, [this] { ++done; }));
  EXPECT_EQ(puzzle->columns(), c.want_columns);
  EXPECT_EQ(puzzle->rows(), c.want_rows);
  EXPECT_EQ(puzzle->selected_level(), 1);
  ASSERT_TRUE(run_until([&] { return puzzle->accepting_moves(); }));
  EXPECT_FALSE(puzzle->solved());
}

INSTANTIATE_TEST_SUITE_P(Grids, PuzzleGridTest,
                         ::testing::Values(GridCase{4, 5, 4, 5}, GridCase{5, std::nullopt, 3, 4},
                                           GridCase{std::nullopt, std::nullopt, 3, 4}, GridCase{1, 1, 3, 4},
                                           GridCase{0, 6, 3, 4}, GridCase{1, 4, 1, 4}, GridCase{3, 1, 3, 1}),
                         [](const ::testing::TestParamInfo<GridCase>& p) {
                           auto side = [](std::optional<int> v) {
                             return v ? std::to_string(*v) : std::string("none");
                           };
                           // Gives names such as 4x5 and 5xnone.
                           return side(p.param.columns) + "x" + side(p.param.rows);
                         });

TEST_F(PuzzleTest, SecondStartOrSnapshotWhileRunningIsRefused) {
  open();
  const std::string picture = puzzle->picture_file();
  // Pictures are named by the time, so a second one taken now would have another name and the
  // comparison below would notice it.
  run_ms(100);
  EXPECT_FALSE(puzzle->takeSnapshot(*scene));
  EXPECT_EQ(puzzle->picture_file(), picture);
  EXPECT_TRUE(fs::exists(picture));
  // The refused callback would add 10. A final count of 1 shows that it was neither called nor put
  // in place of the first.
  EXPECT_FALSE(puzzle->startGame(4, 5, 3, parent, [this] { done += 10; }));
  EXPECT_EQ(parent->size(), 1u);
  EXPECT_EQ(puzzle->columns(), 2);
  puzzle->destroy();
  EXPECT_EQ(done, 1);
}

TEST_F(PuzzleTest, NewSnapshotReplacesAnUnusedPicture) {
  ASSERT_TRUE(puzzle->takeSnapshot(*scene));
  const std::string first = puzzle->picture_file();
  // Lets the clock move on so that the two pictures get different names. With the same name the
  // first would seem to be still there.
  run_ms(100);
  ASSERT_TRUE(puzzle->takeSnapshot(*scene));
  EXPECT_FALSE(fs::exists(first));
  EXPECT_TRUE(fs::exists(puzzle->picture_file()));
  // Going away takes the unused picture with it.
  const std::string second = puzzle->picture_file();
  puzzle.reset();
  EXPECT_FALSE(fs::exists(second));
}

TEST_F(PuzzleTest, DroppingTheModuleMidRunRemovesItWithoutCallingBack) {
  open();
  run_ms(600);
  const std::string picture = puzzle->picture_file();
  // Destroying the object cleans up as destroy() does but leaves the callback alone, as whoever
  // asked may be gone as well.
  puzzle.reset();
  EXPECT_EQ(done, 0);
  EXPECT_EQ(parent->size(), 0u);
  EXPECT_FALSE(fs::exists(picture));
  EXPECT_FALSE(audio().is_playing(16));
  run_ms(2000);
  EXPECT_EQ(e().tweens.count(), 0u);
  EXPECT_EQ(e().timers.count(), 0u);
}

// A puzzle left over from an ended run goes without touching the next run's sounds, even when
// the next run's engine takes the same place in memory and hands out the same sound ids.
TEST_F(PuzzleTest, APuzzleFromAnEndedRunLeavesTheNextRunsSoundsAlone) {
  open_and_shuffle();
  // Moving it out leaves the fixture's pointer empty, so open_engine() does not destroy this
  // puzzle along with its run.
  std::unique_ptr<Puzzle> left_over = std::move(puzzle);
  open_engine(320, 480);  // ends the run the puzzle was opened in and starts another
  const std::string file = e().system.resource_dir + "/sfx/win.ogg";
  std::vector<eng::SoundId> sounds;
  for (const char* key : {"first", "second", "third"}) sounds.push_back(audio().load(key, file));
  // Takes the very channel the old puzzle used for its slides and loops there, so a stop sent by
  // the old puzzle would be noticed.
  const int channel = audio().play(sounds[0], -1, Puzzle::slide_channel);
  ASSERT_EQ(channel, Puzzle::slide_channel);
  left_over.reset();
  EXPECT_TRUE(audio().is_playing(channel)) << "its slide channel is this run's";
  // Playing each sound shows that it was not unloaded: play() gives a channel above 0 when it
  // works.
  for (eng::SoundId id : sounds) EXPECT_GT(audio().play(id), 0) << "sound " << id.value << " is still loaded";
}

TEST_F(PuzzleTest, InstalledOperationsRunThePuzzleAndDumpItWhileItRuns) {
  // Does nothing for each call, as the state needs a frame but this test does not look at it.
  struct NoFrame : Frame {
    void update_nav_buttons() override {}
    void hide_nav_buttons() override {}
    void open_item_bar(int) override {}
    void build_item_selector(int) override {}
    void clear_item_selector() override {}
    void show_item_selector(std::optional<bool>) override {}
    void hide_item_selector(std::optional<bool>) override {}
    void hide_banner() override {}
    void restore_banner() override {}
  } frame;
  GameState state(frame);
  const auto game = install_puzzle(state);
  ASSERT_TRUE(game);
  // Runs every registered writer into a new object, so each call shows the state of that moment.
  // The puzzle adds its entry only while it runs.
  auto written = [&] {
    nlohmann::json j = nlohmann::json::object();
    for (auto& w : state.state_writers) w(j);
    return j;
  };
  EXPECT_FALSE(written().contains("puzzle"));
  game->takeSnapshot(*scene);
  game->startGame(2, 3, 1, parent, [this] { ++done; });
  // Enough for the opening and the 15 slides, which take 1125 ms together.
  run_ms(3000);
  const nlohmann::json p = written()["puzzle"];
  EXPECT_EQ(p["columns"], 2);
  EXPECT_EQ(p["rows"], 3);
  EXPECT_EQ(p["accepting_moves"], true);
  EXPECT_EQ(p["slides_planned"], 15);
  EXPECT_EQ(p["slides_made"], 15);
  ASSERT_EQ(p["tiles"].size(), 6u);
  // A tap at a dumped centre slides that tile when it is beside the gap.
  int gap = 0, beside = 0;
  for (int s = 1; s <= 6; ++s)
    if (p["tiles"][s - 1]["tile_index"] == 6) gap = s;
  // The slots above, below and beside the gap in two columns: an even slot has its neighbour on
  // the left, an odd one on the right. The last valid one is kept, so a gap in slot 4 tries 2, 6
  // and 3 and taps 3.
  for (int s : {gap - 2, gap + 2, gap % 2 == 0 ? gap - 1 : gap + 1})
    if (s >= 1 && s <= 6) beside = s;
  const int index = p["tiles"][beside - 1]["tile_index"];
  tap({p["tiles"][beside - 1]["x"].get<float>(), p["tiles"][beside - 1]["y"].get<float>()});
  // Longer than the 200 ms slide, so the tile is at rest in the gap's old slot.
  run_ms(300);
  EXPECT_EQ(written()["puzzle"]["tiles"][gap - 1]["tile_index"], index);
  // Close through the dumped close button's place.
  auto root = parent->at(0);
  eng::NodePtr close;
  // Found by its name in the tree, since the installed game is used here without the puzzle's own
  // accessors.
  eng::visit(*root, [&](eng::Node& n) {
    if (n.name == "puzzle_close") close = n.ptr();
  });
  ASSERT_TRUE(close);
  tap_node(close);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(written().contains("puzzle"));
}

}  // namespace
}  // namespace tavimo
