// The game scene's frame: layers, fixed buttons and the step machine behind next and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/game/game_run.h"

namespace tavimo::testing {
namespace {

// Names come in child order, so comparing them with a list checks the order as well as which
// children are there.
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
  // The layers must match layer_names() in order too, not just in number.
  EXPECT_EQ(child_names(run.g().layer("main_group")), layer_names());
  EXPECT_TRUE(run.shown("button_back"));
  EXPECT_FALSE(run.shown("button_next"));
  // These three exist from the start but are hidden, so obj() finds them while shown() is false.
  for (const char* name : {"button_puzzle", "button_screenshot", "button_home"}) {
    ASSERT_TRUE(run.obj(name)) << name;
    EXPECT_FALSE(run.shown(name)) << name;
    EXPECT_EQ(run.obj(name)->parent(), &run.g().layer("interface_group")) << name;
  }
  EXPECT_EQ(run.cob_kernels().size(), 33u);
}

TEST(GameFrame, WindowsBuildHasNoPhotoOrPuzzleButton) {
  // Here the two buttons are not created at all, which is why obj() is checked and not shown();
  // home and back stay as elsewhere.
  GameRun run({.settings = {{"targetPlatform", "windows"}}});
  EXPECT_FALSE(run.obj("button_puzzle"));
  EXPECT_FALSE(run.obj("button_screenshot"));
  EXPECT_TRUE(run.obj("button_home"));
  EXPECT_TRUE(run.shown("button_back"));
}

TEST(GameFrame, NextShowsWithTheLastKernelAndSuccessPlaysOnce) {
  GameRun run;
  auto kernels = run.cob_kernels();
  // Stops one short of the full count: 33 kernels give 32 taps, which leaves one on the cob.
  for (size_t i = 0; i + 1 < kernels.size(); ++i) {
    // The kernels are fetched again on each turn because every tap takes one away; the list made
    // before the loop only supplies the count.
    auto top = run.cob_kernels().back();
    run.tap(top->x, top->y);
  }
  EXPECT_EQ(run.state()["kernels_left"], 1);
  EXPECT_FALSE(run.shown("button_next"));
  // Checked before the last kernel falls, so the single play counted below can only come from
  // finishing the cob.
  EXPECT_EQ(run.plays("success_2"), 0u);
  run.knock_all_kernels();
  EXPECT_EQ(run.state()["kernels_left"], 0);
  EXPECT_TRUE(run.shown("button_next"));
  EXPECT_TRUE(run.shown("button_back"));
  EXPECT_EQ(run.plays("success_2"), 1u);
  // 132 pieces for 33 kernels works out at four for each.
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
  // An exact list, so a piece of corn left in the bowl would show up as an extra name.
  EXPECT_EQ(child_names(run.g().layer("bowl_group")), (std::vector<std::string>{"bowl_shadow", "bowl_back", "bowl_front"}));
  EXPECT_FALSE(run.obj("cook_pot"));
  EXPECT_FALSE(run.shown("button_next"));
}

// The reset is checked twice: right after leaving, when the layers are empty and physics is
// stopped, and again after the next entry, when a full cob is back. One kernel is tapped first so
// that there is progress to lose.
TEST(GameFrame, BackFromStepOneLeavesForTheMenuAndTheNextEntryStartsAgain) {
  GameRun run;
  auto top = run.cob_kernels().back();
  run.tap(top->x, top->y);
  run.press("button_back");
  EXPECT_EQ(run.e().scenes.current_name(), "menu");
  EXPECT_EQ(run.state()["current_step"], 1);
  EXPECT_TRUE(run.g().layer("back_group").children().empty());
  EXPECT_TRUE(run.g().corn_pieces.empty());
  EXPECT_FALSE(run.e().physics.running());
  run.e().scenes.go_to("game");
  run.frame();
  EXPECT_EQ(run.state()["current_step"], 1);
  EXPECT_EQ(run.state()["kernels_left"], 33);
  EXPECT_EQ(run.cob_kernels().size(), 33u);
}

// The same key is pressed twice at the stove with only overlay_busy changed in between, so the
// flag alone decides whether the step moves.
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

// The steps beyond the stove are other modules' work: their operations are replaced by
// recorders here, so what is checked is the order in which the frame calls them.
struct Recorder {
  std::vector<std::string> calls;
  // Hands over the calls and leaves the log empty, so each check sees only what was called since
  // the one before it.
  std::vector<std::string> take() { return std::exchange(calls, {}); }
};

// Keeps three cases apart: no flag gives "()", while a flag that was passed gives "(true)" or
// "(false)".
std::string flag_text(std::optional<bool> f) { return f ? (*f ? "(true)" : "(false)") : "()"; }

// Replaces the operations in g with ones that log their name into r. The frame relies on some of
// their effects, so those recorders also change the state: the step, the top buttons and the list
// of placed items. Install them before the run goes past the stove.
void record_later_steps(GameState& g, Recorder& r) {
  // The lambda keeps only the pointer to the name, which is enough because the names passed in are
  // string literals.
  auto plain = [&r](const char* name) { return [&r, name] { r.calls.push_back(name); }; };
  for (auto [op, name] : std::initializer_list<std::pair<std::function<void()>*, const char*>>{
           {&g.ops.setup_plate_step, "setup_plate_step"},
           {&g.ops.clear_plate_step, "clear_plate_step"},
           {&g.ops.show_mmm_banner, "show_mmm_banner"},
           {&g.ops.remove_mmm_banner, "remove_mmm_banner"},
           {&g.ops.create_eat_particles, "create_eat_particles"},
           {&g.ops.start_eating, "start_eating"},
           {&g.ops.stop_item_animations, "stop_item_animations"},
           {&g.ops.end_eating, "end_eating"},
           {&g.ops.clear_item_selector, "clear_item_selector"},
           {&g.ops.close_item_menu, "close_item_menu"},
           {&g.ops.clear_dish, "clear_dish"}})
    *op = plain(name);
  // The frame leaves the change of step to this operation, so without the assignment a back press
  // in eating would stay at step 5.
  g.ops.backToLobby = [&r, &g] {
    r.calls.push_back("backToLobby");
    g.current_step = 4;
  };
  g.ops.build_item_selector = [&r](int step) { r.calls.push_back("build_item_selector(" + std::to_string(step) + ")"); };
  // The selector's flag false also shows or hides the top row of buttons.
  auto top_row = [&g](bool shown) {
    // A button may be missing, as on the Windows build, so each one is looked up before it is
    // changed.
    for (const char* name : {"button_puzzle", "button_screenshot", "button_home"})
      if (auto b = g.object<eng::Node>(name)) b->visible = shown;
  };
  g.ops.show_item_selector = [&r, top_row](std::optional<bool> f) {
    r.calls.push_back("show_item_selector" + flag_text(f));
    // Only an explicit false touches the buttons; true or no flag leaves them as they are.
    if (f && !*f) top_row(false);
  };
  g.ops.hide_item_selector = [&r, top_row](std::optional<bool> f) {
    r.calls.push_back("hide_item_selector" + flag_text(f));
    if (f && !*f) top_row(true);
  };
  // The index counts from 1, so with three items an index of 3 erases the last. It must lie
  // between 1 and the number of items, because nothing here checks it.
  g.ops.remove_placed_item = [&r, &g](size_t index) {
    r.calls.push_back("remove_placed_item(" + std::to_string(index) + ")");
    g.placed_items.erase(g.placed_items.begin() + static_cast<long>(index) - 1);
  };
}

// Needs the run to be at the stove already. The loop has no limit of its own: it ends only because
// cook_progress climbs to 100 while the pot is tapped.
void finish_cooking_by_taps(GameRun& run) {
  run.pour_oil();
  run.pour_corn();
  run.heater();
  while (run.g().cook_progress < 100) run.tap(GameRun::kPot.x, GameRun::kPot.y);
}

// Walks from the stove to eating and all the way back. After each press the log is taken and
// compared as a whole, so a call that is extra, missing or out of order fails at the press that
// caused it.
TEST(GameFrame, StepMachineCallsTheLaterStepsInOrder) {
  GameRun run;
  Recorder r;
  record_later_steps(run.g(), r);
  run.to_stove();
  // Going from the cob to the stove uses none of the recorded operations.
  EXPECT_TRUE(r.take().empty());
  finish_cooking_by_taps(run);
  EXPECT_TRUE(run.shown("button_next"));

  run.press("button_next");
  EXPECT_EQ(run.state()["current_step"], 3);
  EXPECT_FALSE(run.obj("cook_pot"));
  EXPECT_EQ(r.take(), (std::vector<std::string>{"setup_plate_step", "show_item_selector()", "build_item_selector(3)"}));
  EXPECT_TRUE(run.shown("button_next"));
  EXPECT_TRUE(run.shown("button_back"));

  run.press("button_next");
  EXPECT_EQ(run.state()["current_step"], 4);
  // Step 4 keeps the plate that step 3 set up, so only the selector is shown and built again.
  EXPECT_EQ(r.take(), (std::vector<std::string>{"show_item_selector()", "build_item_selector(4)"}));

  // Earlier steps may have played this sound already, so the check is on the difference and not on
  // the total.
  const size_t success_before = run.plays("success");
  run.press("button_next");
  EXPECT_EQ(run.state()["current_step"], 5);
  EXPECT_EQ(run.state()["current_scene"], "eating");
  EXPECT_EQ(run.plays("success"), success_before + 1);
  // The closing hide_item_selector(false) is what makes the top row visible, so the home button
  // checked below depends on it.
  EXPECT_EQ(r.take(), (std::vector<std::string>{"show_item_selector()", "build_item_selector(5)", "show_mmm_banner",
                                                "create_eat_particles", "start_eating", "clear_item_selector",
                                                "hide_item_selector(false)"}));
  EXPECT_FALSE(run.shown("button_next"));
  EXPECT_TRUE(run.shown("button_back"));
  EXPECT_TRUE(run.shown("button_home"));

  // Back from eating, then three placed items go newest first before step 3 comes back.
  run.press("button_back");
  EXPECT_EQ(run.state()["current_step"], 4);
  EXPECT_EQ(r.take(), (std::vector<std::string>{"remove_mmm_banner", "backToLobby"}));
  // Empty items are enough, since the recorder only erases them from the list.
  for (int i = 0; i < 3; ++i) run.g().placed_items.push_back(std::make_shared<PlacedItem>());
  // The index asked for equals the number of items left, so 3, 2 and 1 each name the last one. The
  // step stays at 4 as long as a press still has an item to remove.
  for (int left = 3; left >= 1; --left) {
    run.press("button_back");
    EXPECT_EQ(run.state()["current_step"], 4);
    EXPECT_EQ(r.take(), (std::vector<std::string>{"remove_placed_item(" + std::to_string(left) + ")"}));
  }
  run.press("button_back");
  EXPECT_EQ(run.state()["current_step"], 3);
  // With no items left the press finally changes the step, and the selector is rebuilt without
  // setting up the plate again.
  EXPECT_EQ(r.take(), (std::vector<std::string>{"build_item_selector(3)"}));

  // Back from the plate builds a fresh stove.
  run.press("button_back");
  EXPECT_EQ(run.state()["current_step"], 2);
  // Cooking had reached 100 before, so the zero shows that the old stove's progress was not
  // carried over.
  EXPECT_EQ(run.state()["cook_progress"], 0);
  EXPECT_EQ(run.state()["pot_stage"], 0);
  EXPECT_TRUE(run.obj("cook_pot"));
  EXPECT_EQ(r.take(), (std::vector<std::string>{"clear_item_selector", "hide_item_selector(true)", "clear_plate_step"}));
  EXPECT_FALSE(run.shown("button_next"));
}

TEST(GameFrame, HomeInEatingClearsTheDishAndTheNextEntryStartsAtStepOne) {
  GameRun run;
  Recorder r;
  record_later_steps(run.g(), r);
  run.to_stove();
  finish_cooking_by_taps(run);
  // Three presses lead from step 2 through 3 and 4 to 5.
  for (int i = 0; i < 3; ++i) run.press("button_next");
  ASSERT_EQ(run.state()["current_step"], 5);
  // Drops the calls made on the way in, so the searches below can only find those made by leaving.
  r.take();
  run.press("button_home");
  EXPECT_EQ(run.e().scenes.current_name(), "menu");
  const auto calls = r.take();
  // Only the presence of these two calls is checked here, not their order.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "clear_dish"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "end_eating"), calls.end());
  EXPECT_FALSE(run.shown("button_home"));
  run.e().scenes.go_to("game");
  run.frame();
  EXPECT_EQ(run.state()["current_step"], 1);
  // The scene was "eating" when the player left, so this shows that it is reset along with the
  // step.
  EXPECT_EQ(run.state()["current_scene"], "main");
  EXPECT_EQ(run.cob_kernels().size(), 33u);
}

// Both puzzle operations are replaced: one looks at the screen at the moment the picture is taken,
// the other keeps the callback so that the test decides when the puzzle ends.
TEST(GameFrame, PuzzleBlocksTheBackKeyAndTopButtonsUntilItCloses) {
  GameRun run;
  Recorder r;
  record_later_steps(run.g(), r);
  GameState& g = run.g();
  // Both flags start at the value that fails, so the test also fails if no picture is taken.
  bool logo_in_picture = false, buttons_in_picture = true;
  g.ops.takeSnapshot = [&](eng::Group& group) {
    EXPECT_EQ(&group, &g.layer("main_group"));
    for (const auto& c : g.layer("interface_group").children()) {
      if (c->name == "logo_small") logo_in_picture = c->visible;
      // Turns false once either button is found hidden and cannot turn true again.
      if (c->name == "button_back" || c->name == "button_home") buttons_in_picture = buttons_in_picture && c->visible;
    }
  };
  std::function<void()> close;
  g.ops.startGame = [&](int columns, int rows, int level, const eng::GroupPtr& parent, std::function<void()> on_done) {
    EXPECT_EQ(columns, 2);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(parent, g.layers.at("interface_group"));
    // Held back until the checks on the blocked buttons are done; calling it is how the puzzle
    // reports that it is over.
    close = on_done;
  };
  run.to_stove();
  finish_cooking_by_taps(run);
  for (int i = 0; i < 3; ++i) run.press("button_next");
  run.press("button_puzzle");
  EXPECT_TRUE(logo_in_picture);
  EXPECT_FALSE(buttons_in_picture);
  EXPECT_TRUE(g.overlay_busy);
  EXPECT_TRUE(run.shown("button_back"));  // shown again once the picture is taken
  // The small logo was there for the picture alone, so no child of that name may remain.
  for (const auto& c : g.layer("interface_group").children()) EXPECT_NE(c->name, "logo_small");

  // Both ways out are tried while overlay_busy is set: neither the step nor the scene may change.
  run.back_key();
  run.press("button_home");
  EXPECT_EQ(run.state()["current_step"], 5);
  EXPECT_EQ(run.e().scenes.current_name(), "game");

  ASSERT_TRUE(close);
  close();
  close();  // a second report changes nothing
  EXPECT_FALSE(g.overlay_busy);
  run.back_key();
  // The key works again, and the recorder for backToLobby sets the step to 4.
  EXPECT_EQ(run.state()["current_step"], 4);
}

TEST(GameFrame, ResumeRedrawsTheEatingCanvasOnly) {
  GameRun run;
  run.e().send_app_event(eng::AppEvent::Suspend);
  run.e().send_app_event(eng::AppEvent::Resume);  // no canvas: nothing to do
  auto canvas = eng::Canvas::create(100, 100);
  // Clears any request the canvas may hold from its creation, so a later one can only come from
  // the app events.
  canvas->clear_requests();
  run.g().snapshot = canvas;
  run.e().send_app_event(eng::AppEvent::Suspend);
  // Suspending alone must ask for nothing; the request belongs to the resume.
  EXPECT_FALSE(canvas->wants_full());
  run.e().send_app_event(eng::AppEvent::Resume);
  EXPECT_TRUE(canvas->wants_full());
  run.g().snapshot = nullptr;
}

}  // namespace
}  // namespace tavimo::testing
