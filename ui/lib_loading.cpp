/*
 * Builds the row of loading dots as a layered object. Each dot is an item whose timer starts a
 * looping fade, staggered along the row so that the pulse travels from left to right. Timer and
 * fade are both registered where the layered object's destroy() finds them.
 */
#include "ui/lib_loading.h"

#include <cstdio>

#include "engine/context/engine.h"
#include "ui/ui_config.h"
#include "ui/ui_effects.h"

namespace tavimo::lib_loading {
namespace {

void debug(const std::string& message) {
  if (!ui_detail::debug_on()) return;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f", eng::engine().now_ms() / 1000.0);
  ui_detail::debug_print("LIB_LOADING (" + std::string(seconds) + "): " + message);
}

}  // namespace

lib_object::LayeredObjectPtr new_loading_dots(const LoadingDotsOptions& options) {
  debug("new_loading_dots");
  auto dots = lib_object::new_object();
  const int cnt = options.cnt;
  const float spacing = options.spacing;
  const double period = options.time;
  const float min_alpha = options.min_alpha;

  for (int i = 1; i <= cnt; ++i) {
    auto dot = eng::Image::create("menu/crosspromotion_dot.png", 16, 16);
    dot->name = "dot_" + std::to_string(i);
    // Centres the row on x = 0: 3 dots at spacing 30 stand at -30, 0 and 30.
    dot->x = -static_cast<float>(cnt - 1) * spacing / 2 + static_cast<float>(i - 1) * spacing;
    dot->y = 0;
    dot->alpha = min_alpha;
    auto& entry = dots->add_item(dot->name, dot);

    // Held weakly, so a waiting timer does not keep a removed dot alive.
    std::weak_ptr<eng::Node> weak = dot;
    // Start times split one period evenly: 3 dots over 1000 ms start at 0, about 333 and about 667
    // ms. Keeping the id in the entry lets destroy() cancel a dot that has not started yet.
    entry.timer = eng::engine().timers.after(
        static_cast<double>(i - 1) * period / cnt,
        [weak, period, min_alpha] {
          auto node = weak.lock();
          if (!node) return;
          ui_effects::bounce_alpha(node, ui_effects::BounceAlphaParams{
                                             .name = "transition",
                                             .times = {0, period * 0.5, period * 0.5},
                                             .values = {1, min_alpha, min_alpha},
                                             .loop = true,
                                         });
        },
        dot->id());
  }
  return dots;
}

}  // namespace tavimo::lib_loading
