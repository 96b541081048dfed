#pragma once
// A two-state button: an on face and an off face, of which only the current state's shows.
// A finger coming down flips it and tells the owner; the touch also goes on beneath.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/scene/node.h"

namespace tavimo::toggle {

// A state as callers give it: false and the text "false" are off; anything else is on,
// an absent value included.
class StateValue {
 public:
  StateValue() = default;
  StateValue(bool value) : on_(value) {}
  StateValue(int) {}
  StateValue(double) {}
  StateValue(const char* text) : on_(!text || std::string(text) != "false") {}
  StateValue(const std::string& text) : on_(text != "false") {}
  bool on() const { return on_; }

 private:
  bool on_ = true;
};

class Toggle;
using Rgb = std::array<int, 3>;  // 0..255

struct ToggleOptions {
  std::string on;
  std::optional<float> onWidth, onHeight;
  std::optional<std::string> onText;
  std::string off;
  std::optional<float> offWidth, offHeight;
  std::optional<std::string> offText;
  std::string font;               // the engine draws every text in its one face
  std::optional<float> textSize;  // absent: the platform's default
  Rgb textColorOn{255, 255, 255};
  std::optional<Rgb> textColorOff;  // absent: textColorOn
  eng::RefPoint referencePoint = eng::RefPoint::Center;
  StateValue state;
  std::function<void(Toggle&)> callback;
};

class Toggle : public eng::Group {
 public:
  bool state = true;
  eng::NodePtr on_face, off_face;
  eng::GroupPtr touch_area;  // text faces only: the pair of transparent rectangles

  // Shows the face of the state; calls the callback only when fire is true.
  void setState(StateValue value, bool fire = false);

 private:
  friend std::shared_ptr<Toggle> new_(const ToggleOptions& options);
  Toggle() = default;
  bool handle(const eng::TouchEvent& event);
  std::function<void(Toggle&)> callback_;
};

using TogglePtr = std::shared_ptr<Toggle>;

inline constexpr float kDefaultTextSize = 12;  // the engine's own default for text

// `new` of the toolkit (the word is taken in C++). Without options it throws
// std::invalid_argument("You must supply parameters to make a new Toggle").
TogglePtr new_(const ToggleOptions& options);
TogglePtr new_(const std::optional<ToggleOptions>& options);

}  // namespace tavimo::toggle
