#include "engine/host/alert_panel.h"

#include "engine/context/engine.h"

namespace eng::host {

void AlertPanel::sync(Engine& e) {
  const AlertRecord* top = e.alerts.top();
  const AlertId id = top ? top->id : AlertId{};
  const Bounds v = e.visible();
  // Built again for a screen of another size: the shade covers all of it.
  if (id == shown_ && v.x_min == shown_on_.x_min && v.y_min == shown_on_.y_min && v.x_max == shown_on_.x_max &&
      v.y_max == shown_on_.y_max)
    return;
  shown_ = id;
  shown_on_ = v;
  if (group_) group_->remove_self();
  group_.reset();
  buttons_.clear();
  // With no alert open the old panel is already gone and buttons_ is empty, so button_at returns
  // 0.
  if (!top) return;
  group_ = Group::create();
  auto shade = Rect::create(v.width(), v.height(), {0, 0, 0, 0.45f});
  shade->x = (v.x_min + v.x_max) / 2;
  shade->y = (v.y_min + v.y_max) / 2;
  group_->insert(shade);
  auto title = Text::create(top->title, 15, {0.1f, 0.1f, 0.1f, 1}, 240, true);
  auto message = Text::create(top->message, 12, {0.2f, 0.2f, 0.2f, 1}, 240);
  const float button_h = 34;
  // The 24 and the 8 after the last button leave 16 below it, matching the 16 above the title; two
  // buttons add 2 * 34 + 2 * 8 = 84.
  const float panel_h = 24 + title->height + 10 + message->height + 18 +
                        button_h * static_cast<float>(top->buttons.size()) + 8 * top->buttons.size();
  auto panel = Rect::create(270, panel_h, {0.98f, 0.97f, 0.94f, 1});
  panel->corner_radius = 12;
  panel->x = 160;
  panel->y = 240;
  group_->insert(panel);
  float y = 240 - panel_h / 2 + 16;
  title->set_reference_point(RefPoint::TopCenter);
  title->align = Text::Align::Center;
  title->x = 160;
  title->y = y;
  group_->insert(title);
  y += title->height + 10;
  message->set_reference_point(RefPoint::TopCenter);
  message->align = Text::Align::Center;
  message->x = 160;
  message->y = y;
  group_->insert(message);
  y += message->height + 18;
  for (const auto& label : top->buttons) {
    auto b = Rect::create(230, button_h, {0.30f, 0.64f, 1.0f, 1});
    b->corner_radius = 10;
    b->x = 160;
    b->y = y + button_h / 2;
    group_->insert(b);
    auto t = Text::create(label, 14, {1, 1, 1, 1}, 0, true);
    t->x = 160;
    t->y = b->y;
    group_->insert(t);
    buttons_.push_back(b);
    y += button_h + 8;
  }
  overlay_.insert(group_);
}

}  // namespace eng::host
