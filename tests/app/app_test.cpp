/*
 * Runs the whole app on simulated time and checks its start-up state, layer order, image suffix,
 * clean restart and back key. An AppRun builds the engine and the app and starts it, then each
 * test moves time on with wait or frame, or sends input with key, and reads the result from the
 * engine's services. Nothing happens between those calls, so expectations can name exact alphas
 * and sound counts. The tests that press the back key first answer the alert left open by
 * start-up, because they take an open alert as the sign that the key acted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app.h"
#include "engine/gfx/renderer.h"
#include "scenes/menu.h"
#include "tests/shell/shell_fixture.h"
#include "ui/touch_module.h"

namespace tavimo {
namespace {

using testing::AppRun;
using testing::RunOptions;

TEST(StartUp, LeavesTheAppAsItsUsersSeeIt) {
  AppRun run;
  EXPECT_TRUE(run.e().system.status_bar_hidden());
  EXPECT_EQ(run.e().scenes.current_name(), "menu");
  EXPECT_FLOAT_EQ(run.e().scenes.current()->view()->alpha, 0) << "fading in";
  run.wait(400);
  EXPECT_FLOAT_EQ(run.e().scenes.current()->view()->alpha, 1);
  ASSERT_NE(run.app->console, nullptr);
  EXPECT_TRUE(run.app->console->enabled);
  EXPECT_EQ(run.app->console->font_size, 6);
  ASSERT_NE(run.app->ads, nullptr);
}

TEST(StartUp, StateForTheDump) {
  AppRun run;
  int calls = 0;
  const int id = run.app->add_state_provider([&](nlohmann::json& j) {
    ++calls;
    j["current_step"] = 1;
  });
  nlohmann::json s = run.app->state();
  EXPECT_EQ(s["menu_ready"], true);
  EXPECT_EQ(s["music_on"], true);
  EXPECT_EQ(s["returned_to_menu"], false);
  EXPECT_EQ(s["suffix"], "");
  EXPECT_EQ(s["console"]["enabled"], true);
  EXPECT_EQ(s["current_step"], 1);
  run.app->remove_state_provider(id);
  EXPECT_FALSE(run.app->state().contains("current_step"));
  // Still one after two state() calls: the second came after the provider was removed, so its
  // lambda did not run.
  EXPECT_EQ(calls, 1);
}

TEST(StartUp, HintsBannerAndConsoleStayAboveEverySceneThatComesIn) {
  AppRun run;
  run.wait(400);
  touch_module::start();
  ASSERT_NE(touch_module::hint_layer(), nullptr);
  // The scene changes after the hints and console are in place, since a view that arrives later is
  // the one that could cover them.
  run.e().scenes.go_to("game", 0);
  run.frame();
  // Stage order, back to front, by name; scene views have none of these names.
  std::vector<std::string> order;
  for (const auto& child : run.e().stage->children()) order.push_back(child->name);
  // A name that is not on the stage gives order.size(), past every real index. Missing hints
  // therefore fail the comparison with the console instead of passing as the front layer.
  const auto at = [&](const std::string& name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
  const auto view = std::find(order.begin(), order.end(), run.e().scenes.current()->view()->name) - order.begin();
  ASSERT_LT(view, static_cast<long>(order.size()));
  EXPECT_LT(view, at("touch_hints"));
  EXPECT_LT(at("touch_hints"), at("console"));
  EXPECT_EQ(order.back(), "console");
}

TEST(StartUp, SuffixFromTheScaleFactor) {
  EXPECT_EQ(suffix_for_scale(1.75), "-hd");
  EXPECT_EQ(suffix_for_scale(1.7499), "");
  EXPECT_EQ(suffix_for_scale(1.74999999999), "-hd");  // rounded to 10 places first
  struct Case {
    int w, h;
    const char* suffix;
  };
  // 560x840 is 1.75 times the default 320x480 window both ways, just enough for -hd, while 480x720
  // is only 1.5 times and stays plain.
  for (const Case& c : {Case{320, 480, ""}, Case{640, 960, "-hd"}, Case{560, 840, "-hd"}, Case{480, 720, ""},
                        Case{1536, 2048, "-hd"}}) {
    AppRun run({.width = c.w, .height = c.h});
    EXPECT_EQ(run.app->suffix, c.suffix) << c.w << "x" << c.h;
    EXPECT_EQ(suffix(), c.suffix);
    const std::string bg =
        eng::Renderer::resolve_image(TAVIMO_RESOURCE_DIR, "menu/bg.png", run.e().letterbox.scale_factor());
    // Comparing two booleans checks both directions: a plain run that picked the -hd file fails
    // just as an -hd run that missed it does.
    EXPECT_EQ(bg.ends_with("menu/bg-hd.png"), std::string(c.suffix) == "-hd") << bg;
  }
}

TEST(StartUp, NothingOfARunSurvivesIntoTheNext) {
  testing::TempDir docs;
  const std::string dir = docs.path();
  {
    // The inner scope destroys the first app and engine before the second run starts. The shared
    // folder makes this a restart, so anything kept outside the documents has to be reset.
    AppRun first({.settings = {{"debug", "true"}}, .documents = &dir});
    menu_state()->music_on = false;
    first.app->utils.error_budget = 3;
  }
  AppRun second({.documents = &dir});
  EXPECT_FALSE(settings().debug);
  EXPECT_TRUE(menu_state()->music_on);
  EXPECT_EQ(second.app->utils.error_budget, 9);
  EXPECT_EQ(second.e().key_listeners.empty(), false);
}

// The back key on each platform: which names match, and that only "down" acts.
TEST(BackKey, MatchingKeysAreConsumedInBothPhasesOtherKeysPassOn) {
  AppRun run;
  run.wait(500);
  run.e().alerts.answer(1);  // the privacy notice
  struct Case {
    const char* platform;
    bool simulator;
    const char* key;
    bool consumed;
  };
  for (const Case& c :
       {Case{"android", false, "back", true}, Case{"winphone", false, "back", true}, Case{"android", false, "q", false},
        Case{"ios", false, "back", false}, Case{"desktop", true, "q", true}, Case{"desktop", true, "back", false},
        Case{"android", false, "volumeUp", false}, Case{"desktop", true, "a", false}}) {
    // The device is swapped within one run, so the key match has to follow the current platform,
    // not the one seen at start.
    run.e().system.device = {c.platform, c.simulator};
    // The up phase goes first, so an alert found open after the down phase can only come from the
    // down phase.
    EXPECT_EQ(handle_back_key({c.key, false}), c.consumed) << c.platform << " " << c.key << " up";
    EXPECT_FALSE(run.e().alerts.is_open()) << "the up phase changes nothing";
    EXPECT_EQ(handle_back_key({c.key, true}), c.consumed) << c.platform << " " << c.key << " down";
    EXPECT_EQ(run.e().alerts.is_open(), c.consumed);
    // Button 2 is No: it closes the question without requesting exit, and the next case starts
    // with no alert open.
    if (run.e().alerts.is_open()) run.e().alerts.answer(2);
  }
}

TEST(BackKey, OnTheMenuAsksToExitNoKeepsEverythingYesRequestsExit) {
  AppRun run;
  run.wait(500);
  run.e().alerts.answer(1);  // the privacy notice
  // Counted after the notice is answered, so only the back key's own sound can add to it. As key()
  // sends down and up, exactly one more also shows that the release is silent.
  const size_t plays = run.sound_events("play").size();
  run.key("back");
  auto* alert = run.e().alerts.top();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title, "Confirmation");
  EXPECT_EQ(alert->message, "Do you really want to exit?");
  EXPECT_EQ(alert->buttons, (std::vector<std::string>{"Yes", "No"}));
  EXPECT_EQ(run.sound_events("play").back().key, "button");
  EXPECT_EQ(run.sound_events("play").size(), plays + 1);
  run.e().alerts.answer(2);
  run.wait(100);
  EXPECT_FALSE(run.e().system.exit_requested());
  EXPECT_EQ(run.e().scenes.current_name(), "menu");
  run.key("back");
  ASSERT_TRUE(run.e().alerts.is_open()) << "asks again";
  // Closing the question without choosing a button must count as No.
  run.e().alerts.dismiss();
  EXPECT_FALSE(run.e().system.exit_requested());
  run.key("back");
  run.e().alerts.answer(1);
  EXPECT_TRUE(run.e().system.exit_requested());
}

class OwnBackScene : public eng::Scene {
 public:
  explicit OwnBackScene(int& calls) : calls_(calls) {}
  // Returning true here sends the back key to on_back_button; the plain scene below does not
  // override it and is left for the menu.
  bool has_back_handler() const override { return true; }
  void on_back_button() override { ++calls_; }

 private:
  int& calls_;
};

TEST(BackKey, AnotherSceneGoesBackToTheMenuOrHandlesItItself) {
  AppRun run;
  run.e().alerts.answer(1);
  int calls = 0;
  run.e().scenes.register_scene("plain", [] { return std::make_unique<eng::Scene>(); });
  run.e().scenes.register_scene("own", [&calls] { return std::make_unique<OwnBackScene>(calls); });
  run.e().scenes.go_to("plain");
  run.key("back");
  EXPECT_EQ(run.e().scenes.current_name(), "menu");
  // key() runs a single frame, so a fade like the one at start-up would still be below 1 here.
  EXPECT_FLOAT_EQ(run.e().scenes.current()->view()->alpha, 1) << "no transition";
  EXPECT_FALSE(run.e().alerts.is_open());
  run.e().scenes.go_to("own");
  const size_t plays = run.sound_events("play").size();
  run.key("back");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(run.e().scenes.current_name(), "own");
  EXPECT_EQ(run.sound_events("play").size(), plays + 1) << "the button sound first";
  EXPECT_FALSE(run.e().alerts.is_open());
}

}  // namespace
}  // namespace tavimo
