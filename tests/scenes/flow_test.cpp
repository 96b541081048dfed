// The step flow under any input: an open item menu holds the steps still, and every screen the
// player can reach has a way out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "items/items.h"
#include "tests/scenes/game_run.h"

namespace tavimo::testing {
namespace {

struct Screen {
  int width, height;
};

std::string screen_name(const Screen& s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// Taps the step-4 bar icon of a top-level catalogue entry.
void open_category(GameRun& run, const std::string& name, int finger = 0) {
  const auto rows = bar_rows(4);
  const auto buttons = run.named("selector_group", "selector_button");
  ASSERT_EQ(buttons.size(), rows.size());
  for (size_t k = 0; k < rows.size(); ++k)
    if (item_at(rows[k]).name == name) {
      run.down(buttons[k]->x, buttons[k]->y, finger);
      run.up(buttons[k]->x, buttons[k]->y, finger);
      return;
    }
  FAIL() << "no bar entry " << name;
}

bool menu_open(GameRun& run) { return !run.state()["item_menu"].is_null(); }

// One free candy on the dish, finger lifted.
void place_candy(GameRun& run) {
  open_category(run, "candy");
  const auto icons = run.named("menu_group", "menu_button");
  ASSERT_FALSE(icons.empty());
  run.tap(icons.front()->x, icons.front()->y);
  run.wait(300);
  run.tap(160, 300);
}

struct MenuBackCase {
  Screen screen;
  int placed;  // copies on the dish before the menu opens
};

class MenuOpen : public ::testing::TestWithParam<MenuBackCase> {
 protected:
  GameRun run{{.window_width = GetParam().screen.width, .window_height = GetParam().screen.height}};
};

TEST_P(MenuOpen, TheBackKeyOnlyClosesTheMenuAndTheNextPressStepsBackAsUsual) {
  const MenuBackCase& c = GetParam();
  run.to_decorating();
  for (int i = 0; i < c.placed; ++i) place_candy(run);
  ASSERT_EQ(run.g().placed_items.size(), static_cast<size_t>(c.placed));
  open_category(run, "candy");
  ASSERT_TRUE(menu_open(run));
  const size_t clicks = run.plays("button");

  run.back_key();
  EXPECT_EQ(run.state()["current_step"], 4);
  EXPECT_FALSE(menu_open(run));
  EXPECT_TRUE(run.g().layers.menu_group->children().empty());
  EXPECT_EQ(run.g().placed_items.size(), static_cast<size_t>(c.placed));
  EXPECT_EQ(run.plays("button"), clicks + 1);  // one click, as the close button makes
  EXPECT_TRUE(run.shown("button_back"));
  EXPECT_TRUE(run.shown("button_next"));

  // With the menu gone the back key steps back again.
  run.back_key();
  EXPECT_EQ(run.state()["current_step"], c.placed > 0 ? 4 : 3);
  EXPECT_EQ(run.g().placed_items.size(), static_cast<size_t>(c.placed > 0 ? c.placed - 1 : 0));
}

TEST_P(MenuOpen, StepButtonsStayHiddenAndDeadWhileTheMenuIsOpen) {
  const MenuBackCase& c = GetParam();
  run.to_decorating();
  for (int i = 0; i < c.placed; ++i) place_candy(run);
  const auto next = run.obj("button_next"), back = run.obj("button_back");
  // A finger held on next while another opens the menu, lifted under the open window.
  run.down(next->x, next->y, 1);
  open_category(run, "candy");
  ASSERT_TRUE(menu_open(run));
  run.up(next->x, next->y, 1);
  EXPECT_EQ(run.state()["current_step"], 4);
  // Whatever asks for the step buttons now, the window keeps them hidden.
  run.scene().update_nav_buttons();
  EXPECT_FALSE(run.shown("button_back"));
  EXPECT_FALSE(run.shown("button_next"));
  // On a tall screen the buttons lie below the window, where a finger can reach them.
  const auto window = run.named("menu_group", "menu_bg");
  ASSERT_EQ(window.size(), 1u);
  if (next->content_bounds().y_min > window.front()->content_bounds().y_max) {
    run.tap(next->x, next->y);
    run.tap(back->x, back->y);
  }
  EXPECT_EQ(run.state()["current_step"], 4);
  EXPECT_EQ(run.g().placed_items.size(), static_cast<size_t>(c.placed));
  EXPECT_TRUE(menu_open(run));
  // The step machine itself stands still too.
  run.scene().step_next();
  run.scene().step_back();
  EXPECT_EQ(run.state()["current_step"], 4);
  EXPECT_EQ(run.g().placed_items.size(), static_cast<size_t>(c.placed));
}

// The sequence that once ended in eating with the menu open: back key, then next below the
// window, then a choice from the menu.
TEST_P(MenuOpen, EatingNeverStartsWithTheMenuOpen) {
  const MenuBackCase& c = GetParam();
  run.to_decorating();
  for (int i = 0; i < c.placed; ++i) place_candy(run);
  open_category(run, "candy");
  const auto next = run.obj("button_next");
  run.back_key();
  run.tap(next->x, next->y);
  for (const auto& icon : run.named("menu_group", "menu_button")) run.tap(icon->x, icon->y);
  const int step = run.state()["current_step"];
  EXPECT_FALSE(step == 5 && menu_open(run));
  if (step == 5) {
    const size_t placed = run.g().placed_items.size();
    EXPECT_FALSE(run.g().dish_touch_installed);
    run.wait(2000);  // the banner has gone: touches bite
    run.tap(160, 300);
    EXPECT_EQ(run.g().placed_items.size(), placed);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, MenuOpen,
                         ::testing::Values(MenuBackCase{{320, 480}, 0}, MenuBackCase{{320, 480}, 1},
                                           MenuBackCase{{640, 1136}, 0}, MenuBackCase{{640, 1136}, 1}),
                         [](const auto& p) {
                           return screen_name(p.param.screen) + "_placed" + std::to_string(p.param.placed);
                         });

// Back from step 1 leaves for the menu whatever the dish holds: step 0 is never a screen.
TEST(StepFlow, BackFromStepOneAlwaysReachesTheMenu) {
  GameRun run;
  run.g().placed_items.push_back(std::make_shared<PlacedItem>());
  run.back_key();
  EXPECT_EQ(run.e().scenes.current_name(), "menu");
  EXPECT_EQ(run.state()["current_step"], 1);
}

// The back button's click may land on the channel a toy used: leaving eating leaves it alone.
TEST(StepFlow, LeavingEatingKeepsTheBackClickAfterAToyPlayed) {
  GameRun run;
  run.to_decorating();
  open_category(run, "toy");
  const auto rows = menu_rows(4, "toy");
  const auto icons = run.named("menu_group", "menu_button");
  for (size_t k = 0; k < rows.size() && k < icons.size(); ++k)
    if (item_at(rows[k]).name == "toy-3") run.tap(icons[k]->x, icons[k]->y);
  run.wait(300);
  run.tap(160, 300);
  ASSERT_EQ(run.g().placed_items.size(), 1u);
  run.press("button_next");
  ASSERT_EQ(run.state()["current_step"], 5);
  run.wait(2600);  // the banner is gone
  const auto duck = run.g().placed_items.front();
  const eng::Point at = duck->group->to_content({0, 0});
  run.tap(at.x, at.y);
  const int channel = duck->sound;
  ASSERT_GT(channel, 0);
  eng::Audio& audio = *run.e().audio;
  for (int f = 0; f < 600 && audio.is_playing(channel); ++f) run.frame();
  ASSERT_FALSE(audio.is_playing(channel));
  const size_t events_before = audio.events().size();
  run.press("button_back");
  ASSERT_EQ(run.state()["current_step"], 4);
  int click = 0;
  for (size_t k = events_before; k < audio.events().size(); ++k) {
    const auto& ev = audio.events()[k];
    if (ev.op == "play" && ev.key == "button")
      click = ev.channel;
    else if (click && ev.channel == click)
      ADD_FAILURE() << ev.op << " on the click's channel " << click;
  }
  ASSERT_GT(click, 0);
  EXPECT_TRUE(audio.is_playing(click));
}

// Photo and home lifted in the same frame: the first lift acts and the second finds its
// button gone or covered, so the photo's alert never opens over the menu.
struct SameFrameCase {
  const char* first;
  const char* second;
  bool photo_taken;  // the photo acts and the game stays; otherwise home takes the menu
};

class SameFrameLift : public ::testing::TestWithParam<SameFrameCase> {};

TEST_P(SameFrameLift, OnlyTheFirstButtonActs) {
  const SameFrameCase& c = GetParam();
  GameRun run;
  run.to_decorating();
  run.press("button_next");
  ASSERT_EQ(run.state()["current_step"], 5);
  const auto first = run.obj(c.first), second = run.obj(c.second);
  ASSERT_TRUE(first && second);
  const size_t alerts_before = run.e().alerts.history().size();
  run.down(first->x, first->y, 1);
  run.down(second->x, second->y, 2);
  run.e().touch.queue({1, eng::TouchPhase::Ended, first->x, first->y});
  run.e().touch.queue({2, eng::TouchPhase::Ended, second->x, second->y});
  run.frame();
  EXPECT_EQ(run.e().scenes.current_name(), c.photo_taken ? "game" : "menu");
  EXPECT_EQ(run.e().alerts.history().size(), alerts_before + (c.photo_taken ? 1u : 0u));
  if (c.photo_taken) {
    ASSERT_TRUE(run.e().alerts.top());
    // This run has no renderer to capture with, so the photo's own answer is the failure one.
    EXPECT_EQ(run.e().alerts.top()->title, "Photo not saved");
  }
  EXPECT_EQ(run.plays("camera"), c.photo_taken ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Orders, SameFrameLift,
                         ::testing::Values(SameFrameCase{"button_home", "button_screenshot", false},
                                           SameFrameCase{"button_screenshot", "button_home", true}),
                         [](const auto& p) { return std::string(p.param.first) + "_first"; });

// ---- Random walk ------------------------------------------------------------------------

eng::NodePtr find_node(const eng::NodePtr& node, const std::string& name) {
  if (!node) return nullptr;
  if (node->name == name) return node;
  if (auto g = std::dynamic_pointer_cast<eng::Group>(node))
    for (const auto& c : g->children())
      if (auto found = find_node(c, name)) return found;
  return nullptr;
}

eng::Point centre_of(const eng::Node& n) {
  const eng::Bounds b = n.content_bounds();
  return {(b.x_min + b.x_max) / 2, (b.y_min + b.y_max) / 2};
}

bool on_screen(const eng::NodePtr& n) { return n && !n->removed() && n->visible_on_screen(); }

// Why the screen has no way out, or empty when it has one.
std::string dead_end(GameRun& run) {
  if (run.e().scenes.current_name() != "game") return {};
  if (run.e().alerts.is_open()) return {};  // the back key answers it
  const GameState& g = run.g();
  std::ostringstream why;
  if (g.current_step < 1 || g.current_step > GameState::step_count) why << "step " << g.current_step << "; ";
  if (!g.placed_items.empty() && g.current_step < 4) why << "placed items in step " << g.current_step << "; ";
  if (g.item_menu_open && g.current_step != 4) why << "item menu open in step " << g.current_step << "; ";
  if (g.dish_touch_installed && g.current_step != 4) why << "dish takes copies in step " << g.current_step << "; ";
  if (g.overlay_busy) {
    if (!on_screen(find_node(g.layers.interface_group, "puzzle_close"))) why << "puzzle without its close; ";
  } else if (g.item_menu_open) {
    if (!on_screen(find_node(g.layers.menu_group, "menu_close"))) why << "menu without its close; ";
  } else if (!on_screen(run.obj("button_back")) && !on_screen(run.obj("button_home"))) {
    why << "no back or home button; ";
  }
  return why.str();
}

// Every button a finger could press now, on top first.
std::vector<eng::NodePtr> pressable(GameRun& run) {
  std::vector<eng::NodePtr> out;
  GameState& g = run.g();
  if (auto close = find_node(g.layers.interface_group, "puzzle_close"); on_screen(close)) out.push_back(close);
  for (const char* layer : {"menu_group", "selector_group"})
    for (const auto& c : g.layers.named(layer)->children())
      if (on_screen(c) && c->on_touch) out.push_back(c);
  for (const char* name : {"button_back", "button_next", "button_home", "button_screenshot", "button_puzzle"})
    if (auto b = run.obj(name); on_screen(b)) out.push_back(b);
  return out;
}

int env_int(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

class RandomWalk : public ::testing::TestWithParam<Screen> {};

// Taps, drags, waits, button presses and back keys in a seeded order, with the moves that
// finish steps 1 and 2 mixed in so every step is visited. TAVIMO_WALK_ACTIONS and
// TAVIMO_WALK_SEED make the walk longer or different.
TEST_P(RandomWalk, EveryScreenHasAWayOut) {
  const Screen screen = GetParam();
  const int actions = env_int("TAVIMO_WALK_ACTIONS", 600);
  const auto seed = static_cast<uint64_t>(env_int("TAVIMO_WALK_SEED", 20261224));
  GameRun run({.seed = seed, .window_width = screen.width, .window_height = screen.height});
  std::mt19937_64 rng(seed);
  const auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const eng::Bounds vis = run.e().visible();
  const auto anywhere = [&] {
    return eng::Point{static_cast<float>(pick(static_cast<int>(vis.x_min), static_cast<int>(vis.x_max))),
                      static_cast<float>(pick(static_cast<int>(vis.y_min), static_cast<int>(vis.y_max)))};
  };
  std::vector<int> steps_seen(GameState::step_count + 1, 0);
  std::vector<std::string> log;
  for (int i = 0; i < actions; ++i) {
    if (run.e().scenes.current_name() == "menu") {
      log.push_back("enter");
      run.e().scenes.go_to("game");
      run.frame();
    }
    const int roll = pick(1, 100);
    if (roll <= 30) {
      const auto buttons = pressable(run);
      if (!buttons.empty()) {
        const auto& b = buttons[static_cast<size_t>(pick(0, static_cast<int>(buttons.size()) - 1))];
        const eng::Point at = centre_of(*b);
        log.push_back("press " + b->name);
        run.tap(at.x, at.y);
      }
    } else if (roll <= 50) {
      const eng::Point at = anywhere();
      log.push_back("tap");
      run.tap(at.x, at.y);
    } else if (roll <= 60) {
      log.push_back("drag");
      run.drag(anywhere(), anywhere(), pick(1, 6));
    } else if (roll <= 67) {
      log.push_back("back key");
      // The host answers an open alert with the back key before the game hears it.
      if (run.e().alerts.is_open())
        run.e().alerts.dismiss();
      else
        run.back_key();
    } else if (roll <= 72) {
      log.push_back("wait");
      run.wait(pick(16, 1500));
    } else {
      // The moves that finish a step, so that the walk reaches every step.
      const int step = run.g().current_step;
      if (step == 1 && run.g().kernels_left > 0) {
        log.push_back("knock kernels");
        // Bounded: a kernel under a finger held elsewhere may not come off.
        for (int k = 0; k < 40 && !run.cob_kernels().empty(); ++k) {
          const auto top = run.cob_kernels().back();
          run.tap(top->x, top->y);
        }
      } else if (step == 2 && run.state()["pot_stage"] == 0) {
        log.push_back("cook");
        run.pour_oil();
        run.pour_corn();
        run.put_cover();
        if (!run.state()["heater_on"].get<bool>()) run.heater();
        for (int k = 0; k < 120 && run.g().cook_progress < 100; ++k) run.tap(GameRun::kPot.x, GameRun::kPot.y);
      } else if (auto next = run.obj("button_next"); on_screen(next)) {
        log.push_back("next");
        run.tap(next->x, next->y);
      }
    }
    if (run.e().scenes.current_name() == "game") {
      const int step = run.g().current_step;
      if (step >= 0 && step <= GameState::step_count) ++steps_seen[static_cast<size_t>(step)];
    }
    const std::string why = dead_end(run);
    if (!why.empty()) {
      std::ostringstream tail;
      for (size_t k = log.size() > 12 ? log.size() - 12 : 0; k < log.size(); ++k) tail << log[k] << "; ";
      FAIL() << "after action " << i << " (seed " << seed << "): " << why << "\nlast actions: " << tail.str();
    }
  }
  for (int step = 1; step <= GameState::step_count; ++step)
    EXPECT_GT(steps_seen[static_cast<size_t>(step)], 0) << "step " << step << " never visited";
}

INSTANTIATE_TEST_SUITE_P(Screens, RandomWalk, ::testing::Values(Screen{320, 480}, Screen{640, 1136}),
                         [](const auto& p) { return screen_name(p.param); });

}  // namespace
}  // namespace tavimo::testing
