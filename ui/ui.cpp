#include "ui/ui.h"

#include "engine/context/engine.h"

namespace tavimo::ui {

std::shared_ptr<Button> Button::create(const ButtonOptions& options) {
  std::shared_ptr<Button> button(new Button());
  button->default_face = eng::Image::create(options.defaultSrc, options.defaultX, options.defaultY);
  button->insert(button->default_face);
  if (!options.overSrc.empty()) {
    button->over_face = eng::Image::create(options.overSrc, options.overX, options.overY);
    button->over_face->visible = false;
    button->insert(button->over_face);
  }
  button->_onPress = options.onPress;
  button->_onRelease = options.onRelease;
  button->_multiClick = options.multiClick;
  // The handler lives on the button, so the button is alive whenever it runs.
  Button* self = button.get();
  button->on_touch = [self](const eng::TouchEvent& event) { return self->handle(event); };
  if (options.x) button->x = *options.x;
  if (options.y) button->y = *options.y;
  return button;
}

void Button::show_pressed(bool pressed) {
  if (!over_face) return;
  default_face->visible = !pressed;
  over_face->visible = pressed;
}

bool Button::handle(const eng::TouchEvent& event) {
  auto& touch = eng::engine().touch;
  if (event.phase == eng::TouchPhase::Began) {
    show_pressed(true);
    bool consumed = true;
    if (_onPress) {
      auto press = _onPress;  // the callback may drop the button's own copy
      consumed = press(event);
    }
    touch.set_focus(*this, event.finger);
    isFocus = true;
    return consumed;
  }
  if (!isFocus) return true;

  if (event.phase == eng::TouchPhase::Moved) {
    show_pressed(content_bounds().contains(event.x, event.y));
    return true;
  }

  // Lifted or cancelled.
  show_pressed(false);
  bool consumed = true;
  const bool inside = content_bounds().contains(event.x, event.y);
  if (event.phase == eng::TouchPhase::Ended && inside && _onRelease) {
    // Switched off before the callback runs, so a callback that re-enters sees it off.
    if (!_multiClick) on_touch = nullptr;
    auto release = _onRelease;  // the callback may drop the button's own copy
    consumed = release(event);
  }
  touch.clear_focus(event.finger);
  isFocus = false;
  return consumed;
}

ButtonPtr newButton(const ButtonOptions& options) { return Button::create(options); }

}  // namespace tavimo::ui
