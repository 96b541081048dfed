#pragma once
// One step of the game scene as the frame drives it. The frame keeps the steps in a list, in
// order, and moves forward and back through it; what a step shows and starts is its own.
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/scene/node.h"

namespace tavimo {

class Step {
 public:
  virtual ~Step() = default;
  // Entered going forward; the first step when the scene is entered.
  virtual void set_up() = 0;
  // Left going back (or the scene is left from the first step): takes down what set_up put up.
  virtual void tear_down() = 0;
  // Left going forward, before the following step is set up.
  virtual void next() {}
  // Entered going forward, once the step's advert has had its turn.
  virtual void begin() {}
  // A back press: true when the step uses it itself and stays the current step.
  virtual bool back() { return false; }
  // Entered again going back from the following step.
  virtual void resume() { set_up(); }
  // The game goes home: drops what the step left behind. The frame asks the last step first.
  virtual void reset() {}
  // Where the next thing to do lies, for the hint that comes back when the child is stuck;
  // nothing while the step runs by itself or waits only on the frame's buttons.
  virtual std::optional<eng::Point> next_hint() const { return std::nullopt; }
  // Adds the step's own keys to the dumped state.
  virtual void dump(nlohmann::json&) const {}
};

}  // namespace tavimo
