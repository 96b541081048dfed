// The game scene's frame: layers, fixed buttons and the step machine behind next and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/scenes/game_run.h"

namespace tavimo::testing {
namespace {

// Plays the game scene through simulated taps and key presses and checks what its frame shows and
// which steps it calls. The first tests run the real cob and stove, steps 1 and 2. Later ones put
// logging steps in slots 3 to 5 before play gets there, then compare the log with the expected
// calls after each press. The log is emptied at each reading, so a check sees only the calls since
// the one before. The last tests hand the scene a fake puzzle, whose closing call the test itself
// makes, and a canvas, to see what blocks input and what asks for a redraw.
std::vector<std::string> child_names(const eng::Group& g) {
  std::vector<std::string> out;
  for (const auto& c : g.children()) out.push_back(c->name);
  return out;
}

TEST(GameFrame, EnteringShowsStepOneWithBackOnly) {
  GameRun run;
  const auto s = run.state();
  EXPECT_EQ(s["current_step"], 1);
  EXPECT_EQ(s["step_count"], 5);
  EXPECT_EQ(s["current_scene"], "main");
  EXPECT_EQ(s["kernels_left"], 33);
  EXPECT_EQ(child_names(*run.g().layers.main_group), layer_names());
  EXPECT_TRUE(run.shown("button_back"));
  EXPECT_FALSE(run.shown("button_next"));
  for (const char* name : {"button_puzzle", "button_screenshot", "button_home"}) {
    // Stops the test here if the button is missing, since the lines below go through the pointer.
    // The buttons must already exist on entry and only be hidden.
    ASSERT_TRUE(run.obj(name)) << name;
    EXPECT_FALSE(run.shown(name)) << name;
    EXPECT_EQ(run.obj(name)->parent(), run.g().layers.interface_group.get()) << name;
  }
  EXPECT_EQ(run.cob_kernels().size(), 33u);
}

TEST(GameFrame, WindowsBuildHasNoPhotoOrPuzzleButton) {
  // The same setup as the default run except for this setting, so the two missing buttons come
  // from the platform alone.
  GameRun run({.settings = {{"targetPlatform", "windows"}}});
  EXPECT_FALSE(run.obj("button_puzzle"));
  EXPECT_FALSE(run.obj("button_screenshot"));
  EXPECT_TRUE(run.obj("button_home"));
  EXPECT_TRUE(run.shown("button_back"));
}

TEST(GameFrame, NextShowsWithTheLastKernelAndSuccessPlaysOnce) {
  GameRun run;
  auto kernels = run.cob_kernels();
  // Stops one short: with 33 kernels it taps 32 times and leaves one. The list is read afresh each
  // turn because a tap takes a kernel off, and its last entry is the topmost, the one a tap at
  // that point meets.
  for (size_t i = 0; i + 1 < kernels.size(); ++i) {
    auto top = run.cob_kernels().back();
    run.tap(top->x, top->y);
  }
  EXPECT_EQ(run.state()["kernels_left"], 1);
  EXPECT_FALSE(run.shown("button_next"));
  EXPECT_EQ(run.plays("success_2"), 0u);
  run.knock_all_kernels();
  EXPECT_EQ(run.state()["kernels_left"], 0);
  EXPECT_TRUE(run.shown("button_next"));
  EXPECT_TRUE(run.shown("button_back"));
  EXPECT_EQ(run.plays("success_2"), 1u);
  // Knocking all 33 kernels off gives four pieces each, 33 x 4 = 132.
  EXPECT_EQ(run.g().corn_pieces.size(), 132u);
}

TEST(GameFrame, BackFromTheStoveRestoresAFullCobAndAnEmptyBowl) {
  GameRun run;
  run.to_stove();
  ASSERT_EQ(run.state()["current_step"], 2);
  EXPECT_TRUE(run.obj("cook_pot"));
  EXPECT_FALSE(run.obj("corn"));
  EXPECT_TRUE(run.cob_kernels().empty());
  EXPECT_FALSE(run.shown("button_next"));
  run.press("button_back");
  EXPECT_EQ(run.state()["current_step"], 1);
  EXPECT_EQ(run.state()["kernels_left"], 33);
  EXPECT_EQ(run.cob_kernels().size(), 33u);
  EXPECT_TRUE(run.g().corn_pieces.empty());
  // The exact list, in drawing order, also proves that no corn piece is left among the bowl's own
  // three nodes.
  EXPECT_EQ(child_names(*run.g().layers.bowl_group),
            (std::vector<std::string>{"bowl_shadow", "bowl_back", "bowl_front"}));
  EXPECT_FALSE(run.obj("cook_pot"));
  EXPECT_FALSE(run.shown("button_next"));
}

TEST(GameFrame, BackFromStepOneLeavesForTheMenuAndTheNextEntryStartsAgain) {
  GameRun run;
  // One kernel is knocked off first, so that leaving has something to clear and the full 33 on the
  // next entry shows a fresh start.
  auto top = run.cob_kernels().back();
  run.tap(top->x, top->y);
  run.press("button_back");
  EXPECT_EQ(run.e().scenes.current_name(), "menu");
  EXPECT_EQ(run.state()["current_step"], 1);
  EXPECT_TRUE(run.g().layers.back_group->children().empty());
  EXPECT_TRUE(run.g().corn_pieces.empty());
  EXPECT_FALSE(run.e().physics.running());
  run.e().scenes.go_to("game");
  // As in GameRun's constructor, a frame has to run after go_to before the scene is looked at.
  run.frame();
  EXPECT_EQ(run.state()["current_step"], 1);
  EXPECT_EQ(run.state()["kernels_left"], 33);
  EXPECT_EQ(run.cob_kernels().size(), 33u);
}

TEST(GameFrame, BackKeyStepsBackUnlessAnOverlayIsOpen) {
  GameRun run;
  run.to_stove();
  run.g().overlay_busy = true;
  run.back_key();
  EXPECT_EQ(run.state()["current_step"], 2);
  run.g().overlay_busy = false;
  run.back_key();
  EXPECT_EQ(run.state()["current_step"], 1);
}

// The steps beyond the stove are other modules' work: the frame is given recording steps in
// their place, so what is checked is the order in which the frame calls them.
struct Recorder {
  std::vector<std::string> calls;
  // Hands over the log and leaves it empty in one move, so each expectation covers only the calls
  // made since the last take.
  std::vector<std::string> take() { return std::exchange(calls, {}); }
};

class RecordingStep final : public Step {
 public:
  RecordingStep(int k, GameState& g, Recorder& r) : k_(k), g_(g), r_(r) {}
  void set_up() override { log("set_up"); }
  void tear_down() override { log("tear_down"); }
  void next() override { log("next"); }
  // Eating shows the top row of buttons, as the real step's selector does.
  void begin() override {
    log("begin");
    // Only the step numbered step_count, 5, does this. Without it the puzzle and home buttons
    // would stay hidden and the presses on them in later tests would fail.
    if (k_ == GameState::step_count) g_.set_top_row_visible(true);
  }
  // Decorating keeps the back press while copies are left, taking the newest off.
  bool back() override {
    log("back");
    // The result steers the frame: true means the press is used up and the step stays, false lets
    // the frame tear this step down and go to the one before.
    if (k_ != 4 || g_.placed_items.empty()) return false;
    g_.placed_items.pop_back();
    return true;
  }
  void resume() override { log("resume"); }
  void reset() override {
    log("reset");
    if (k_ == GameState::step_count) g_.set_top_row_visible(false);
  }

 private:
  // Entries read like "3.set_up", the step's number first, so one log can show the order across
  // several steps.
  void log(const char* what) { r_.calls.push_back(std::to_string(k_) + "." + what); }
  int k_;
  GameState& g_;
  Recorder& r_;
};

// Must run before play reaches step 3. Steps 1 and 2 stay real, and step k sits at index k - 1, so
// step 3 replaces steps[2].
void record_later_steps(GameRun& run, Recorder& r) {
  auto& steps = run.scene().steps();
  ASSERT_EQ(steps.size(), static_cast<size_t>(GameState::step_count));
  for (int k = 3; k <= GameState::step_count; ++k)
    steps[static_cast<size_t>(k - 1)] = std::make_shared<RecordingStep>(k, run.g(), r);
}

using Calls = std::vector<std::string>;

// The loop relies on taps raising cook_progress to 100, which needs the oil and corn in the pot
// and the heater lit first.
void finish_cooking_by_taps(GameRun& run) {
  run.pour_oil();
  run.pour_corn();
  run.heater();
  while (run.g().cook_progress < 100) run.tap(GameRun::kPot.x, GameRun::kPot.y);
}

TEST(GameFrame, StepMachineCallsTheLaterStepsInOrder) {
  GameRun run;
  Recorder r;
  record_later_steps(run, r);
  run.to_stove();
  EXPECT_TRUE(r.take().empty());
  finish_cooking_by_taps(run);
  EXPECT_TRUE(run.shown("button_next"));

  run.press("button_next");
  EXPECT_EQ(run.state()["current_step"], 3);
  EXPECT_FALSE(run.obj("cook_pot"));  // the stove's own next took it down
  EXPECT_EQ(r.take(), (Calls{"3.set_up", "3.begin"}));
  EXPECT_TRUE(run.shown("button_next"));
  EXPECT_TRUE(run.shown("button_back"));

  run.press("button_next");
  EXPECT_EQ(run.state()["current_step"], 4);
  // The step being left gets its next before the following one is set up.
  EXPECT_EQ(r.take(), (Calls{"3.next", "4.set_up", "4.begin"}));

  run.press("button_next");
  EXPECT_EQ(run.state()["current_step"], 5);
  EXPECT_EQ(r.take(), (Calls{"4.next", "5.set_up", "5.begin"}));
  EXPECT_FALSE(run.shown("button_next"));
  EXPECT_TRUE(run.shown("button_back"));
  EXPECT_TRUE(run.shown("button_home"));

  // Back from eating, then three placed items go newest first before step 3 comes back.
  run.press("button_back");
  EXPECT_EQ(run.state()["current_step"], 4);
  // Going back calls resume on the earlier step, not set_up and begin, so what was made there is
  // kept.
  EXPECT_EQ(r.take(), (Calls{"5.back", "5.tear_down", "4.resume"}));
  for (int i = 0; i < 3; ++i) run.g().placed_items.push_back(std::make_shared<PlacedItem>());
  // Sizes after each press are 2, 1 and 0. Only "4.back" is logged, as a back that returns true
  // stops the frame from tearing the step down.
  for (int left = 3; left >= 1; --left) {
    run.press("button_back");
    EXPECT_EQ(run.state()["current_step"], 4);
    EXPECT_EQ(run.g().placed_items.size(), static_cast<size_t>(left - 1));
    EXPECT_EQ(r.take(), (Calls{"4.back"}));
  }
  run.press("button_back");
  EXPECT_EQ(run.state()["current_step"], 3);
  // With nothing placed, the same press now gets false from back and the step changes.
  EXPECT_EQ(r.take(), (Calls{"4.back", "4.tear_down", "3.resume"}));

  // Back from the plate builds a fresh stove.
  run.press("button_back");
  EXPECT_EQ(run.state()["current_step"], 2);
  EXPECT_EQ(run.state()["cook_progress"], 0);
  EXPECT_EQ(run.state()["pot_stage"], 0);
  EXPECT_TRUE(run.obj("cook_pot"));
  EXPECT_EQ(r.take(), (Calls{"3.back", "3.tear_down"}));
  EXPECT_FALSE(run.shown("button_next"));
}

TEST(GameFrame, HomeInEatingResetsTheLaterStepsLastFirstAndTheNextEntryStartsAtStepOne) {
  GameRun run;
  Recorder r;
  record_later_steps(run, r);
  run.to_stove();
  finish_cooking_by_taps(run);
  // Three presses lead from step 2 to step 5.
  for (int i = 0; i < 3; ++i) run.press("button_next");
  ASSERT_EQ(run.state()["current_step"], 5);
  // Drops the calls logged on the way, so the next take starts with those caused by the home
  // button.
  r.take();
  run.press("button_home");
  EXPECT_EQ(run.e().scenes.current_name(), "menu");
  const Calls calls = r.take();
  // Leaving the scene resets once more; each reset goes from the last step to the first.
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(Calls(calls.begin(), calls.begin() + 3), (Calls{"5.reset", "4.reset", "3.reset"}));
  EXPECT_EQ(calls.size() % 3, 0u);
  // Compares each later round with the first: calls[4], for one, must equal calls[1], "4.reset".
  for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i], calls[i % 3]) << i;
  EXPECT_FALSE(run.shown("button_home"));
  run.e().scenes.go_to("game");
  run.frame();
  EXPECT_EQ(run.state()["current_step"], 1);
  EXPECT_EQ(run.state()["current_scene"], "main");
  EXPECT_EQ(run.cob_kernels().size(), 33u);
}

// Stands in for the puzzle: checks what the frame hands it and keeps the closing call.
struct FakePuzzle final : PuzzleGame {
  explicit FakePuzzle(GameState& state) : g(state) {}
  void takeSnapshot(eng::Group& group) override {
    EXPECT_EQ(&group, g.layers.main_group.get());
    for (const auto& c : g.layers.interface_group->children()) {
      if (c->name == "logo_small") logo_in_picture = c->visible;
      // Starts true and turns false as soon as either button is found hidden while the picture is
      // taken.
      if (c->name == "button_back" || c->name == "button_home") buttons_in_picture = buttons_in_picture && c->visible;
    }
  }
  void startGame(int columns, int rows, int level, const eng::GroupPtr& parent,
                 std::function<void()> on_done) override {
    EXPECT_EQ(columns, 2);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(parent, g.layers.interface_group);
    // Kept rather than called, so the puzzle counts as open until the test closes it.
    close = std::move(on_done);
  }
  GameState& g;
  // Both start at the opposite of what the test expects, so a snapshot that was never taken fails
  // it.
  bool logo_in_picture = false, buttons_in_picture = true;
  std::function<void()> close;
};

TEST(GameFrame, PuzzleBlocksTheBackKeyAndTopButtonsUntilItCloses) {
  GameRun run;
  Recorder r;
  record_later_steps(run, r);
  GameState& g = run.g();
  auto puzzle = std::make_shared<FakePuzzle>(g);
  run.scene().set_puzzle(puzzle);
  // References, not copies: the values change only later, when the puzzle button is pressed.
  const bool& logo_in_picture = puzzle->logo_in_picture;
  const bool& buttons_in_picture = puzzle->buttons_in_picture;
  std::function<void()>& close = puzzle->close;
  run.to_stove();
  finish_cooking_by_taps(run);
  for (int i = 0; i < 3; ++i) run.press("button_next");
  run.press("button_puzzle");
  EXPECT_TRUE(logo_in_picture);
  EXPECT_FALSE(buttons_in_picture);
  EXPECT_TRUE(g.overlay_busy);
  EXPECT_TRUE(run.shown("button_back"));  // shown again once the picture is taken
  // The logo must be gone from the group altogether, not merely hidden.
  for (const auto& c : g.layers.interface_group->children()) EXPECT_NE(c->name, "logo_small");

  run.back_key();
  // The home button is still on screen, or press would fail, yet the tap must do nothing while the
  // overlay is busy.
  run.press("button_home");
  EXPECT_EQ(run.state()["current_step"], 5);
  EXPECT_EQ(run.e().scenes.current_name(), "game");

  // Calling an empty std::function throws, so the test stops here if startGame never ran.
  ASSERT_TRUE(close);
  close();
  close();  // a second report changes nothing
  EXPECT_FALSE(g.overlay_busy);
  run.back_key();
  EXPECT_EQ(run.state()["current_step"], 4);
}

TEST(GameFrame, ResumeRedrawsTheEatingCanvasOnly) {
  GameRun run;
  run.e().send_app_event(eng::AppEvent::Suspend);
  run.e().send_app_event(eng::AppEvent::Resume);  // no canvas: nothing to do
  auto canvas = eng::Canvas::create(100, 100);
  // Clears requests left from creating the canvas, so a full redraw seen below can only come from
  // the events sent after it.
  canvas->clear_requests();
  run.g().snapshot = canvas;
  run.e().send_app_event(eng::AppEvent::Suspend);
  EXPECT_FALSE(canvas->wants_full());
  run.e().send_app_event(eng::AppEvent::Resume);
  EXPECT_TRUE(canvas->wants_full());
  run.g().snapshot = nullptr;
}

}  // namespace
}  // namespace tavimo::testing
