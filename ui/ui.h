#pragma once
// Pressable image buttons: a normal face and an optional pressed face in one group.
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "engine/scene/node.h"

namespace tavimo::ui {

// A press or release callback. Its result is what the button reports for that touch event:
// true consumes the touch; false (or a callback returning nothing) lets it reach what lies
// beneath the button.
namespace detail {
template <typename T>
inline constexpr bool is_std_function = false;
template <typename R, typename... A>
inline constexpr bool is_std_function<std::function<R(A...)>> = true;
}  // namespace detail

class ButtonCallback {
 public:
  ButtonCallback() = default;
  ButtonCallback(std::nullptr_t) {}
  template <typename F>
  requires std::invocable<F&, const eng::TouchEvent&> &&
      (!std::same_as<std::remove_cvref_t<F>, ButtonCallback>)ButtonCallback(F f) {
    if constexpr (std::is_pointer_v<F> || detail::is_std_function<F>) {
      if (!f) return;  // a null pointer or an empty std::function counts as absent
    }
    if constexpr (std::is_void_v<std::invoke_result_t<F&, const eng::TouchEvent&>>) {
      fn_ = [f = std::move(f)](const eng::TouchEvent& e) mutable {
        f(e);
        return false;
      };
    } else {
      fn_ = [f = std::move(f)](const eng::TouchEvent& e) mutable { return static_cast<bool>(f(e)); };
    }
  }
  explicit operator bool() const { return static_cast<bool>(fn_); }
  bool operator()(const eng::TouchEvent& e) const { return fn_(e); }

 private:
  std::function<bool(const eng::TouchEvent&)> fn_;
};

struct ButtonOptions {
  std::string defaultSrc;  // required
  float defaultX = 0, defaultY = 0;
  std::string overSrc;  // empty: no pressed face
  float overX = 0, overY = 0;
  ButtonCallback onPress;
  ButtonCallback onRelease;
  bool multiClick = false;  // false: one-shot once it has fired onRelease
  std::optional<float> x, y;
};

class Button : public eng::Group {
 public:
  static std::shared_ptr<Button> create(const ButtonOptions& options);

  eng::ImagePtr default_face;
  eng::ImagePtr over_face;  // null without a pressed face

  ButtonCallback _onPress;
  ButtonCallback _onRelease;
  bool _multiClick = false;
  bool isFocus = false;

  // False once a one-shot button has fired: it ignores every touch for good.
  bool listening() const { return static_cast<bool>(on_touch); }

 private:
  Button() = default;
  bool handle(const eng::TouchEvent& event);
  void show_pressed(bool pressed);
};

using ButtonPtr = std::shared_ptr<Button>;

ButtonPtr newButton(const ButtonOptions& options);

}  // namespace tavimo::ui
