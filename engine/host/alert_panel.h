#pragma once
#include <vector>

#include "engine/platform/alerts.h"
#include "engine/scene/node.h"

namespace eng {
class Engine;
}

namespace eng::host {

// The modal panel that stands for a native alert in the window and in screenshots.
class AlertPanel {
 public:
  explicit AlertPanel(Group& overlay) : overlay_(overlay) {}

  // Shows the top open alert, or nothing when none is open; a no-op while the same one shows.
  void sync(Engine& e);

  // The 1-based button under a point, 0 for none.
  int button_at(float x, float y) const {
    for (size_t i = 0; i < buttons_.size(); ++i)
      if (buttons_[i]->hit(x, y)) return static_cast<int>(i) + 1;
    return 0;
  }

 private:
  Group& overlay_;
  GroupPtr group_;
  std::vector<RectPtr> buttons_;
  AlertId shown_;
  Bounds shown_on_;  // the visible screen it was built for
};

}  // namespace eng::host
