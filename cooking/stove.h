#pragma once
// Step 2: the pot on the stove, the shelf with oil, corn and cover, the heater knob, the
// flames and the bubbles. The popping itself is cooking.h; both share one StoveStep.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/context/engine.h"
#include "play/game_state.h"
#include "play/step.h"

namespace tavimo {

inline constexpr eng::Point kPotCentre{160, 299};
inline constexpr float kPotWidth = 244;
inline constexpr int kNoChannel = 0;

struct StoveStep final : Step {
  explicit StoveStep(GameState& g) : game(g) {}
  // Set up builds the stove afresh; next and tear down clear it.
  void set_up() override;
  void tear_down() override;
  void next() override { tear_down(); }
  // The oil, the corn, the cover, then the knob while the heater is off; nothing while a finger
  // holds one of them or the corn cooks.
  std::optional<eng::Point> next_hint() const override;
  // pot_stage, heater_on, the looping sounds' channels, and the cooking timer's count and
  // interval while it runs.
  void dump(nlohmann::json& j) const override;

  GameState& game;

  int pot_stage = 0;  // 0 empty, 1 oil in, 2 corn in, 3 cover on
  bool heater_on = false;
  // Channels of the looping sounds while this step owns them, else kNoChannel.
  int fire_channel = kNoChannel;
  int boil_channel = kNoChannel;

  struct {
    eng::TimerId flame_timer;
    eng::TimerId cooking_timer;
  } stove_timers;
  struct {
    eng::TweenId flame_transition;
    eng::TweenId cook_button_transition;
    eng::TweenId tween_progress_bar;
  } stove_tweens;

  std::vector<eng::RectPtr> pot_wall;

  // Flame flicker: the sign of the next scale step.
  float flame_step = 0.05f;

  // Pop schedule of the running cooking timer.
  int tick_count = 0;
  double interval = 70;
  // A pop sound may play again 100 ms after the last one.
  double last_pop_sound_ms = -1e300;
  // Push circles of pieces popped in the last 100 ms (each removes itself).
  std::vector<eng::CirclePtr> push_circles;

  // The step's objects (its backdrop is the shared one), empty while it is not on the screen.
  struct Objects {
    eng::ImagePtr panel, shelf, knob, flame, pot, pot_oil, oil_bowl, oil, corn_bowl, corn, cover;
    eng::RectPtr progress_bar_bg, progress_bar;
  } objects;

  // The home of a draggable on the shelf.
  struct Home {
    float x = 0, y = 0;
  };
  std::map<std::string, Home> original;  // by object name

  // Objects in the middle of a shake: a second shake waits for the first to end, so
  // quick taps cannot walk an object away from its place.
  std::set<eng::OwnerId> shaking;
  // Bowls touched out of turn on their way home, by name: they shake when they arrive.
  std::set<std::string> shake_when_home;
  // The finger that holds each draggable, by object name, from grab to release.
  std::map<std::string, int> held_by;
  // Keys the tap hints that show, as the stove appears, what to drag first.
  eng::Owner opening_hints;
};

// The second step.
std::shared_ptr<Step> make_stove_step(GameState& state);

// The heater knob's centre: where the stove has it, lifted just enough to stay whole above the
// screen's visible bottom edge and the progress bar along it.
float knob_y();

// The point at `angle` degrees and `distance` points from the pot's centre.
eng::Point ring_point(float angle, float distance);

// Effects, both harmless on an absent object.
void shake_object(StoveStep& step, const eng::NodePtr& object);
void pulse_object(const eng::NodePtr& object, float base_scale, float peak_scale);

// Flames up (true) or down (false).
void animate_flame(StoveStep& step, bool on);
// The two bubble emitters of the boiling oil (not started).
void create_fryer_bubbles(StoveStep& step);
// Starts the boil sound and the bubbles.
void start_boiling(StoveStep& step);
// Fades a looping sound this step owns and forgets its channel.
void fade_channel(int& channel);

}  // namespace tavimo
