#pragma once
// One run of the app inside a test, entered straight into the game scene: its own engine on
// simulated time, the App as the host builds it, and a player's hands.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app.h"
#include "engine/context/engine.h"
#include "scenes/game.h"
#include "tests/support/named.h"
#include "tests/support/run.h"

namespace tavimo::testing {

struct GameRunOptions {
  std::vector<std::pair<std::string, std::string>> settings;
  uint64_t seed = 1;
  bool enter = true;                            // go to the game scene at once
  int window_width = 320, window_height = 480;  // the device's screen in pixels
};

class GameRun : public Run {
 public:
  explicit GameRun(const GameRunOptions& o = {}) : Run(run_setup(o)) {
    if (o.enter) {
      engine->scenes.go_to("game");
      frame();
    }
  }
  GameRun(const GameRun&) = delete;
  GameRun& operator=(const GameRun&) = delete;

  eng::Engine& e() { return *engine; }
  GameScene& scene() { return *game_scene(); }
  GameState& g() { return scene().state(); }
  nlohmann::json state() { return scene().dump_state(); }
  template <typename T = eng::Node>
  std::shared_ptr<T> obj(const std::string& name) {
    GameState& st = g();
    return testing::named<T>(st.view ? *st.view : *st.layers.main_group, name);
  }
  bool shown(const std::string& name) {
    auto n = obj(name);
    return n && n->visible;
  }

  void wait(double ms) {
    const int64_t target = engine->clock.now_us() + std::llround(ms * 1000);
    while (engine->clock.now_us() < target) frame();
  }
  void down(float x, float y, int finger = 0) { touch(finger, eng::TouchPhase::Began, x, y); }
  void move(float x, float y, int finger = 0) { touch(finger, eng::TouchPhase::Moved, x, y); }
  void up(float x, float y, int finger = 0) { touch(finger, eng::TouchPhase::Ended, x, y); }
  void tap(float x, float y) {
    engine->touch.queue({0, eng::TouchPhase::Began, x, y});
    engine->touch.queue({0, eng::TouchPhase::Ended, x, y});
    frame();
  }
  // Press and slide in a few steps, then lift.
  void drag(eng::Point from, eng::Point to, int steps = 5) {
    down(from.x, from.y);
    for (int i = 1; i <= steps; ++i) move(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
    up(to.x, to.y);
  }
  // The back key as the desktop simulator has it.
  void back_key() {
    engine->queue_key({"q", true});
    engine->queue_key({"q", false});
    frame();
  }
  void press(const std::string& button) {
    auto b = obj(button);
    ASSERT_TRUE(b && b->visible_on_screen()) << button << " is not shown";
    tap(b->x, b->y);
  }

  // Requests to the mixer of one kind ("play", "fade", ...) for a sound key, in order.
  std::vector<eng::SoundEvent> sounds(const std::string& op, const std::string& key) const {
    std::vector<eng::SoundEvent> out;
    for (const auto& s : engine->audio->events())
      if (s.op == op && s.key == key) out.push_back(s);
    return out;
  }
  size_t plays(const std::string& key) const { return sounds("play", key).size(); }

  // The kernels still on the cob, bottom first.
  std::vector<eng::ImagePtr> cob_kernels() {
    std::vector<eng::ImagePtr> out;
    for (const auto& n : g().layers.back_group->children()) {
      auto image = std::dynamic_pointer_cast<eng::Image>(n);
      if (!image) continue;
      const std::string& f = image->file;
      if (f.starts_with("images/bottom_") || f.starts_with("images/top_") || f.starts_with("images/middle_"))
        out.push_back(image);
    }
    return out;
  }
  // Taps every kernel off the cob, the topmost first so each tap meets its own kernel.
  void knock_all_kernels() {
    for (auto kernels = cob_kernels(); !kernels.empty(); kernels = cob_kernels())
      tap(kernels.back()->x, kernels.back()->y);
  }
  // Plays step 1 and moves on to the stove.
  void to_stove() {
    knock_all_kernels();
    press("button_next");
  }

  // Step 2 moves.
  static constexpr eng::Point kPot{160, 299};
  eng::Point at(const std::string& name) {
    auto n = obj(name);
    return {n->x, n->y};
  }
  void pour_oil() { drag(at("oil_bowl"), kPot); }
  void pour_corn() { drag(at("corn_bowl"), kPot); }
  void put_cover() { drag(at("pot_cover"), kPot); }
  void heater() { tap(at("cook_button").x, at("cook_button").y); }
  // Fills the pot, lights the heater and taps the corn until it has all popped.
  void cook_by_taps() {
    pour_oil();
    pour_corn();
    heater();
    while (g().cook_progress < 100) tap(kPot.x, kPot.y);
  }
  // From a fresh step 1 to decorating (step 4) through the real steps.
  void to_decorating() {
    to_stove();
    cook_by_taps();
    press("button_next");
    press("button_next");
  }
  // Nodes of a layer with that name, in drawing order.
  std::vector<eng::NodePtr> named(const std::string& layer, const std::string& name) {
    std::vector<eng::NodePtr> out;
    for (const auto& c : g().layers.named(layer)->children())
      if (c->name == name) out.push_back(c);
    return out;
  }

 private:
  // Documents, temporary files and photos all in the run's own folder.
  static RunSetup run_setup(const GameRunOptions& o) {
    RunSetup s;
    s.seed = o.seed;
    s.window_width = o.window_width;
    s.window_height = o.window_height;
    s.documents = s.temp = s.photos = std::string();
    s.settings = o.settings;
    return s;
  }
  void touch(int finger, eng::TouchPhase phase, float x, float y) {
    engine->touch.queue({finger, phase, x, y});
    frame();
  }
};

}  // namespace tavimo::testing
