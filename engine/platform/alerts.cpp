/*
 * Keeps the open alerts as a stack beside a history of every alert shown. show() pushes to both;
 * an answer or a dismissal pops the newest open one and notes its value in the history; cancel()
 * takes one off the stack alone, so its record stays unanswered.
 */
#include "engine/platform/alerts.h"

#include <algorithm>

#include "engine/core/errors.h"

namespace eng {

AlertId Alerts::show(double t_ms, const std::string& title, const std::string& message,
                     std::vector<std::string> buttons, Callback cb) {
  const AlertId id{++last_id_};
  history_.push_back({id, t_ms, title, message, std::move(buttons), std::nullopt});
  open_.push_back({id, std::move(cb)});
  return id;
}

void Alerts::cancel(AlertId id) {
  std::erase_if(open_, [id](const Open& o) { return o.id == id; });
}

const AlertRecord* Alerts::top() const {
  if (open_.empty()) return nullptr;
  for (const auto& r : history_)
    if (r.id == open_.back().id) return &r;
  return nullptr;
}

bool Alerts::finish(int value) {
  if (open_.empty()) return false;
  // Moved out and popped before the callback runs, so the callback may itself show, cancel or
  // answer alerts.
  Open o = std::move(open_.back());
  open_.pop_back();
  for (auto& r : history_)
    if (r.id == o.id) r.answer = value;
  if (o.cb) guarded("alert", [&] { o.cb(value); });
  return true;
}

bool Alerts::answer(int button) {
  const AlertRecord* r = top();
  if (!r || button < 1 || button > static_cast<int>(r->buttons.size())) return false;
  return finish(button);
}

bool Alerts::dismiss() { return finish(0); }

}  // namespace eng
