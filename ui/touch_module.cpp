#include "ui/touch_module.h"

#include <memory>
#include <utility>
#include <vector>

#include "engine/context/engine.h"
#include "ui/remove.h"
#include "ui/run_local.h"

namespace tavimo::touch_module {
namespace {

constexpr double kDiscMs = 550;
constexpr double kRingMs = 300;
constexpr double kRingStaggerMs = 50;
constexpr float kStartScale = 0.3f;
constexpr float kRingStroke = 5;
const eng::Color kDefaultColour{1, 130.0f / 255.0f, 1, 1};

// The hints of a run share one group in its own band of the stage, above the scenes: a scene that is
// shown later is inserted in front, and a hint must stay over it until it ends.
struct HintState {
  eng::GroupPtr layer;
};

HintState& state() { return ui_detail::run_local<HintState>(); }

void drop_layer(HintState& s) { ui::remove_object(s.layer); }

eng::Group& layer() {
  auto& s = state();
  auto& stage = *eng::engine().stage;
  if (!s.layer || s.layer->removed() || s.layer->parent() != &stage) {
    drop_layer(s);
    s.layer = eng::Group::create();
    s.layer->name = "touch_hints";
    s.layer->set_layer(eng::stage_layer::kTouchHints);
    stage.insert(s.layer);
  }
  return *s.layer;
}

void remove_piece(const std::weak_ptr<eng::Node>& weak) {
  auto piece = weak.lock();
  ui::remove_object(piece);  // cancels its tween first
  auto& s = state();
  if (s.layer && s.layer->size() == 0) drop_layer(s);
}

void animate(const eng::NodePtr& piece, float end_scale, double ms) {
  piece->x_scale = piece->y_scale = kStartScale;
  piece->alpha = 1;
  std::weak_ptr<eng::Node> weak = piece;
  eng::engine().tweens.to(piece, {.x_scale = end_scale, .y_scale = end_scale, .alpha = 0.0f},
                          {.time_ms = ms, .on_complete = [weak] { remove_piece(weak); }});
}

}  // namespace

// At a point of the content, which stands where the thing hinted stands on every screen.
void start(std::optional<float> x, std::optional<float> y, std::optional<float> size,
           std::optional<eng::Color> colour) {
  auto& e = eng::engine();
  const float cx = x.value_or(e.letterbox.content_width / 2);
  const float cy = y.value_or(e.letterbox.content_height / 2);
  const float radius = size.value_or(30);
  eng::Color c = colour.value_or(kDefaultColour);
  c.a = 1;

  auto& group = layer();
  auto disc = eng::Circle::create(radius / 2, c);
  disc->x = cx;
  disc->y = cy;
  group.insert(disc);
  animate(disc, 1, kDiscMs);

  for (int k = 1; k <= 2; ++k) {
    const float end_scale = 1 - 0.35f * static_cast<float>(k - 1);
    // Keyed by the layer: a stage torn down under a pending hint takes the ring with it.
    e.timers.after(
        kRingStaggerMs * (k - 1),
        [cx, cy, radius, c, end_scale] {
          auto ring = eng::Circle::create(radius, eng::Color{c.r, c.g, c.b, 0});
          ring->stroke = c;
          ring->stroke_width = kRingStroke;
          ring->x = cx;
          ring->y = cy;
          layer().insert(ring);
          animate(ring, end_scale, kRingMs);
        },
        group.id());
  }
}

eng::TimerId repeat_when_idle(eng::OwnerId owner, std::function<std::string()> progress,
                              std::function<std::optional<eng::Point>()> next) {
  struct Watch {
    std::string last;
    double since_ms = 0;
  };
  auto& e = eng::engine();
  auto watch = std::make_shared<Watch>(Watch{progress(), e.now_ms()});
  return e.timers.start(
      kIdleCheckMs,
      [watch, progress = std::move(progress), next = std::move(next)](const eng::TimerEvent&) {
        const double now = eng::engine().now_ms();
        std::string seen = progress();
        const std::optional<eng::Point> at = next();
        if (seen != watch->last || !at) {
          watch->last = std::move(seen);
          watch->since_ms = now;
          return;
        }
        if (now - watch->since_ms < kIdleHintMs) return;
        watch->since_ms = now;
        start(at->x, at->y);
      },
      0, owner);
}

eng::GroupPtr hint_layer() {
  if (!eng::Engine::exists()) return nullptr;
  return state().layer;
}

}  // namespace tavimo::touch_module
