#include "cooking/eating.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/context/engine.h"
#include "items/toys.h"
#include "shell/sound.h"
#include "shell/utils.h"
#include "ui/remove.h"
#include "ui/touch_module.h"
#include "ui/ui_effects.h"

namespace tavimo {

namespace {

constexpr const char* kParticleType = "Eat";
constexpr const char* kEmitter = "EatEmmiter";
constexpr const char* kCelebrationType = "Celebration";
constexpr const char* kCelebrationEmitter = "CelebrationEmitter";
constexpr const char* kEndingEmitter = "EatenEmitter";
constexpr const char* kHomePulse = "home_pulse";

// The dish counts as eaten once bites cover this share of the heap: a child need not hunt down
// the last crumb under the plate's rim.
constexpr double kEatenShare = 0.85;
// The heap is sampled on a grid this fine, inside a circle a little smaller than its picture
// (its pieces stop short of the corners, and the circle holds however the heap is turned).
constexpr float kFoodStep = 8;
constexpr float kFoodRadiusShare = 0.42f;
// What of a bite mark surely cuts: its teeth leave the rim ragged.
constexpr float kBiteCutRx = 17, kBiteCutRy = 14;

struct Eating : std::enable_shared_from_this<Eating> {
  GameState& state;
  eng::NodePtr mmm;  // the "mmm" banner while it shows
  eng::TweenId mmm_transition;
  eng::TimerId mmm_timer;
  // The tap hints that follow the banner belong to this stretch of eating, not to the banner
  // (which is gone by then), so leaving eating cancels the ones still pending.
  std::unique_ptr<eng::Owner> hints = std::make_unique<eng::Owner>();
  // The heap's sample points (screen points) not bitten yet, and how many it had.
  std::vector<eng::Point> food;
  size_t food_total = 0;
  bool eaten = false;
  // The ending: the mascot and the pulse that follows it, gone when eating ends.
  eng::NodePtr mascot;
  std::unique_ptr<eng::Owner> ending = std::make_unique<eng::Owner>();

  explicit Eating(GameState& s) : state(s) {}
};

// Above every layer of the scene, and gone with the scene.
eng::Group* top_layer(GameState& state) {
  if (state.view) return state.view.get();
  if (state.layers.main_group) return state.layers.main_group.get();
  return eng::engine().stage.get();
}

void remove_mmm_banner(Eating& m) {
  if (!m.mmm) return;
  auto& e = eng::engine();
  if (m.mmm_timer) e.timers.cancel(m.mmm_timer);
  if (m.mmm_transition) e.tweens.cancel(m.mmm_transition);
  m.mmm_timer = {};
  m.mmm_transition = {};
  ui::remove_object(m.mmm);
}

void start_hints(Eating& m) {
  struct Hint {
    double delay_ms;
    float x, y;
  };
  static constexpr Hint kHints[] = {{0, 100, 300}, {200, 140, 370}, {400, 220, 320}};
  auto& e = eng::engine();
  for (const Hint& h : kHints) {
    // On the dish, which stands where the content puts it on every screen.
    const auto hint = [x = h.x, y = h.y] { touch_module::start(x, y); };
    if (h.delay_ms <= 0)
      hint();
    else
      e.timers.after(h.delay_ms, hint, m.hints->id());
  }
}

struct BannerStep {
  float scale;
  double ms;
};
// The banner overshoots to 1.1, dips to 0.95 and settles at 1, which takes 450 ms. With the 1200
// ms it then stands, the first hint shows about 1650 ms after the banner appears.
constexpr BannerStep kBannerSteps[] = {{1.1f, 300}, {0.95f, 100}, {1.0f, 50}};
constexpr double kBannerStandMs = 1200;

// Runs scale step i of the banner's pop-in; after the last one the banner stands, then goes and
// shows where to bite. Every handle is kept so that removing the banner cancels whichever runs.
void banner_step(const std::weak_ptr<Eating>& module, const std::weak_ptr<eng::Image>& weak, size_t i) {
  auto m = module.lock();
  auto banner = weak.lock();
  if (!m || !banner || banner->removed()) return;
  auto& e = eng::engine();
  if (i == std::size(kBannerSteps)) {
    m->mmm_transition = {};
    m->mmm_timer = e.timers.after(
        kBannerStandMs,
        [module] {
          auto mm = module.lock();
          if (!mm) return;
          mm->mmm_timer = {};
          remove_mmm_banner(*mm);
          start_hints(*mm);
        },
        banner->id());
    return;
  }
  eng::TweenOptions opt;
  opt.time_ms = kBannerSteps[i].ms;
  opt.on_complete = [module, weak, i] { banner_step(module, weak, i + 1); };
  m->mmm_transition = e.tweens.to(banner, {.x_scale = kBannerSteps[i].scale, .y_scale = kBannerSteps[i].scale}, opt);
}

// A short burst of stars and confetti from behind the banner as it pops in. The emitter's
// marker goes in before the banner, so the pieces fly out from beneath it; it removes itself
// once the last piece has faded, and the scene's layers take it with them when they go.
void start_celebration(GameState& state, float x, float y, const char* emitter = kCelebrationEmitter) {
  auto& e = eng::engine();
  const eng::ParticleType t{.images = {"images/confetti_1.png", "images/confetti_2.png", "images/confetti_3.png",
                                       "images/confetti_4.png", "images/confetti_5.png"},
                            .width = 16,
                            .height = 16,
                            .speed = 150,
                            .speed_variation = 110,
                            .direction_variation = 360,
                            .fade_out_speed = -1.6f,
                            .fade_out_delay_ms = 550,
                            .scale = 0.7f,
                            .scale_variation = 0.6f,
                            .weight = 0.35f,
                            .random_start_rotation = true,
                            .rotation_variation = 360,
                            .rotation_speed = 240,
                            .life_ms = 1200};
  e.particles.create_type(kCelebrationType, t);
  eng::EmitterDef def;
  def.x = x;
  def.y = y;
  def.shape = eng::EmitShape::Area;
  def.radius = 45;
  def.auto_remove = true;
  eng::Group* layer = top_layer(state);
  e.particles.create_emitter(emitter, def, std::static_pointer_cast<eng::Group>(layer->ptr()));
  e.particles.attach(emitter, kCelebrationType, 120, 350, 0);
  e.particles.start(emitter);
}

// The heap as a grid of points inside its circle, in screen points.
std::vector<eng::Point> food_points(const eng::Image& heap) {
  const eng::Point c = heap.to_content({0, 0});
  const float r =
      kFoodRadiusShare * std::min(heap.width * std::abs(heap.x_scale), heap.height * std::abs(heap.y_scale));
  std::vector<eng::Point> out;
  for (float dy = -r; dy <= r; dy += kFoodStep)
    for (float dx = -r; dx <= r; dx += kFoodStep)
      if (dx * dx + dy * dy <= r * r) out.push_back({c.x + dx, c.y + dy});
  return out;
}

constexpr const char* kMascotImage = "images/mascot_happy.png";
constexpr float kMascotWidth = 96, kMascotHeight = 110;
constexpr double kPulseAfterMs = 1200;

// Where the mascot stands: the corner the next button leaves free in step 5.
float mascot_y() { return static_cast<float>(calcYBottom(400)); }

// The heap is gone: a cheer, a burst of stars and confetti over the dish, the mascot beaming
// from the corner the next button leaves free, then the home button pulses until eating ends.
// Bites go on as before. The mascot stands with the buttons, so the puzzle covers it.
void celebrate_eaten(Eating& m) {
  GameState& state = m.state;
  auto& e = eng::engine();
  playSound("cheer");
  if (auto heap = state.plate_scene.popcorn) {
    const eng::Point c = heap->to_content({0, 0});
    start_celebration(state, c.x, c.y, kEndingEmitter);
  }
  auto mascot = eng::Image::create(kMascotImage, kMascotWidth, kMascotHeight);
  mascot->name = "mascot";
  mascot->x = e.letterbox.content_width / 2 + 100;
  mascot->y = mascot_y();
  mascot->x_scale = mascot->y_scale = 0.001f;
  state.layers.interface_group->insert(mascot);
  m.mascot = mascot;
  ui_effects::BounceParams pop;
  pop.name = "pop_in";
  pop.times = {300, 100, 80};
  pop.scales = {1.15f, 0.95f, 1.0f};
  ui_effects::bounce(mascot, pop);
  const eng::NodePtr home = state.buttons.home;
  e.timers.after(
      kPulseAfterMs,
      [home] {
        if (!home || home->removed()) return;
        ui_effects::BounceParams pulse;
        pulse.name = kHomePulse;
        pulse.times = {400, 400};
        pulse.scales = {1.18f, 1.0f};
        pulse.start_scale_x = pulse.start_scale_y = 1.0f;
        pulse.loop = true;
        ui_effects::bounce(home, pulse);
      },
      m.ending->id());
}

// Leaving eating takes the ending with it: the mascot goes, the home button stands still.
void clear_ending(Eating& m) {
  m.ending = std::make_unique<eng::Owner>();
  ui::remove_object(m.mascot);
  if (const eng::NodePtr& home = m.state.buttons.home) {
    ui_effects::cancel(*home, kHomePulse);
    home->x_scale = home->y_scale = 1;
  }
  m.food.clear();
  m.food_total = 0;
  m.eaten = false;
}

// Counts a bite at the point; the one that leaves too little of the heap ends the dish.
void count_bite(Eating& m, float x, float y) {
  if (m.eaten || m.food_total == 0) return;
  std::erase_if(m.food, [x, y](const eng::Point& p) {
    const float u = (p.x - x) / kBiteCutRx, v = (p.y - y) / kBiteCutRy;
    return u * u + v * v <= 1;
  });
  const double share = 1.0 - static_cast<double>(m.food.size()) / static_cast<double>(m.food_total);
  if (share < kEatenShare) return;
  m.eaten = true;
  celebrate_eaten(m);
}

void show_mmm_banner(Eating& m) {
  remove_mmm_banner(m);
  auto& e = eng::engine();
  auto banner = eng::Image::create("mmm.png", 171, 134);
  banner->name = "mmm";
  banner->x = e.letterbox.content_width / 2;
  banner->y = static_cast<float>(calcYBottom(0.4 * e.letterbox.content_height));
  banner->x_scale = banner->y_scale = 0.001f;
  start_celebration(m.state, banner->x, banner->y);
  top_layer(m.state)->insert(banner);
  m.mmm = banner;
  banner_step(m.weak_from_this(), banner, 0);
}

void make_eat_particles(GameState& state) {
  auto& e = eng::engine();
  // Dots that burst from the bite and fade within a quarter second.
  const eng::ParticleType t{.images = {"colored_dot_1.png", "colored_dot_2.png", "colored_dot_1.png"},
                            .width = 10,
                            .height = 10,
                            .speed = 45,
                            .speed_variation = 10,
                            .direction_variation = 360,
                            .alpha = 1,
                            .alpha_variation = 0,
                            .fade_in_speed = 0,
                            .fade_out_speed = -0.2f,
                            .fade_out_delay_ms = 150,
                            .scale = 0.3f,
                            .scale_variation = 0.3f,
                            .growth = 0.1f,
                            .weight = 0,
                            .random_start_rotation = true,
                            .rotation_variation = 360,
                            .rotation_speed = 45,
                            .life_ms = 250,
                            .kill_outside_screen = true,
                            .follow_emitter_rotation = true};
  e.particles.create_type(kParticleType, t);
  eng::EmitterDef def;
  def.shape = eng::EmitShape::Point;
  def.loop = false;
  e.particles.create_emitter(kEmitter, def, state.layers.effect_group);
  e.particles.attach(kEmitter, kParticleType, 20, 200, 0);
}

eng::Node* emitter_marker(GameState& state) {
  eng::Group& effects = *state.layers.effect_group;
  for (const auto& c : effects.children())
    if (c->name == kEmitter) return c.get();
  return nullptr;
}

// Matches by address: the node has to be the item's own group, not a child of it. Returns null for
// nodes that are not placed items.
PlacedItemPtr placed_item_of(GameState& state, const eng::Node& node) {
  for (const auto& item : state.placed_items)
    if (item && item->group.get() == &node) return item;
  return nullptr;
}

void attach_toy_touch(GameState& state, const PlacedItemPtr& item) {
  GameState* s = &state;
  // The item owns the group and the group owns this handler, so the item is held weakly; a strong
  // pointer would keep all three alive for good.
  std::weak_ptr<PlacedItem> weak = item;
  item->group->on_touch = [s, weak](const eng::TouchEvent& ev) {
    auto it = weak.lock();
    return it && toys::touch(*s, it, ev);
  };
}

void take_dish_to_canvas(GameState& state) {
  auto& e = eng::engine();
  eng::Group& eat = *state.layers.eat_group;
  if (eat.size() > 0 && !state.snapshot) {
    auto canvas = eng::Canvas::create(e.letterbox.actual_width(), e.letterbox.actual_height());
    canvas->name = "snapshot";
    canvas->x = e.letterbox.content_width / 2;
    canvas->y = e.letterbox.content_height / 2;
    state.layers.capture_group->insert(canvas);
    state.snapshot = canvas;
    // Topmost first, each sent to the back: the drawing order stays as it was.
    while (eat.size() > 0) {
      eng::NodePtr child = eat.at(eat.size() - 1);
      eat.detach(*child);
      child->x -= canvas->x;
      child->y -= canvas->y;
      canvas->inner().insert(child, 0);
    }
    canvas->redraw();
    GameState* s = &state;
    canvas->on_touch = [s](const eng::TouchEvent& ev) { return touch_bite(*s, ev); };
  }
  for (const auto& item : state.placed_items) {
    if (!item || !item->group) continue;
    const eng::Group& g = *item->group;
    item->originalX = g.x;
    item->originalY = g.y;
    item->originalScaleX = g.x_scale;
    item->originalScaleY = g.y_scale;
    item->originalRotation = g.rotation;
    item->originalAlpha = g.alpha;
    if (item->parentx == "toy") attach_toy_touch(state, item);
  }
}

// Stops the placed items' motion. The end point, progress and distance are reset together, so no
// half-finished journey can be picked up again.
void stop_copies(GameState& state) {
  for (const auto& item : state.placed_items) {
    if (!item) continue;
    item->cancel_motion(eng::engine().timers, eng::engine().tweens);
    if (item->endPoint) {
      item->endPoint.reset();
      item->animation_progress = 0;
      item->distance = 0;
    }
  }
}

void end_eating(Eating& m) {
  GameState& state = m.state;
  // The banner and the hints after it belong to eating too: leaving it early leaves neither.
  remove_mmm_banner(m);
  m.hints = std::make_unique<eng::Owner>();
  clear_ending(m);
  if (auto canvas = state.snapshot) {
    canvas->on_touch = nullptr;
    eng::Group& inner = canvas->inner();
    eng::Group& eat = *state.layers.eat_group;
    std::vector<eng::NodePtr> children(inner.children().rbegin(), inner.children().rend());
    for (const auto& child : children) {
      if (child->tag == kBiteTag) continue;
      inner.detach(*child);
      child->x += canvas->x;
      child->y += canvas->y;
      eat.insert(child, 0);
      if (auto item = placed_item_of(state, *child)) item->dont_fix_coords = true;
    }
    canvas->remove_self();
    state.snapshot = nullptr;
  }
  for (const auto& item : state.placed_items) {
    if (!item || !item->group) continue;
    item->cancel_motion(eng::engine().timers, eng::engine().tweens);
    item->stop_sound();
    item->isFocus = false;
    toys::rest(*item);
    eng::Group& g = *item->group;
    if (!item->dont_fix_coords) {
      if (item->originalX) g.x = *item->originalX;
      if (item->originalY) g.y = *item->originalY;
    }
    if (item->originalScaleX) g.x_scale = *item->originalScaleX;
    if (item->originalScaleY) g.y_scale = *item->originalScaleY;
    if (item->originalRotation) g.rotation = *item->originalRotation;
    if (item->originalAlpha) g.alpha = *item->originalAlpha;
    g.visible = true;
    g.on_touch = nullptr;
  }
}

void back_to_lobby(Eating& m) {
  GameState& state = m.state;
  stop_copies(state);
  auto& e = eng::engine();
  e.particles.remove_all();
  e.particles.set_auto_update(true);
  end_eating(m);
  state.current_step = 4;
  state.current_scene = "lobby";
  state.frame.show_item_selector(false);
  state.frame.build_item_selector(4);
  state.frame.update_nav_buttons();
}

}  // namespace

bool touch_bite(GameState& state, const eng::TouchEvent& event) {
  if (mmm_banner(state)) return false;
  if (event.phase != eng::TouchPhase::Began) return false;
  auto canvas = state.snapshot;
  if (!canvas) return false;
  playSound("eat");
  auto mark = eng::Image::create(kBiteImage, kBiteWidth, kBiteHeight);
  mark->x = event.x - canvas->x;
  mark->y = event.y - canvas->y;
  mark->blend = eng::Blend::Erase;
  mark->tag = kBiteTag;
  canvas->inner().insert(mark);
  canvas->redraw_added();
  if (Eating* m = state.part<Eating>()) count_bite(*m, event.x, event.y);
  auto& e = eng::engine();
  if (e.particles.has_emitter(kEmitter)) {
    e.particles.set_emitter_position(kEmitter, event.x, event.y);
    e.particles.start(kEmitter);
    if (eng::Node* marker = emitter_marker(state)) state.layers.effect_group->to_front(*marker);
  }
  return false;
}

void install_eating(GameState& state) {
  Eating& eating = state.add_part<Eating>(state);
  GameState* s = &state;
  // The canvas is as large as the visible screen and the banner keeps its distance from the
  // bottom edge, also when the screen changes its size.
  eng::engine().relayout.add(state.layers.capture_group->id(), [s, w = eating.weak_from_this()] {
    if (!w.lock()) return;
    auto& e = eng::engine();
    if (s->snapshot) {
      s->snapshot->width = e.letterbox.actual_width();
      s->snapshot->height = e.letterbox.actual_height();
      s->snapshot->redraw();
    }
    if (auto m = w.lock(); m && m->mascot) m->mascot->y = mascot_y();
    if (auto banner = mmm_banner(*s)) {
      banner->y = static_cast<float>(calcYBottom(0.4 * e.letterbox.content_height));
      // Its burst goes with it.
      e.particles.move_emitter_with_particles(kCelebrationEmitter, banner->x, banner->y);
    }
  });
  state.state_writers.push_back([s](nlohmann::json& j) {
    size_t bites = 0;
    if (s->snapshot)
      for (const auto& c : s->snapshot->inner().children())
        if (c->tag == kBiteTag) ++bites;
    j["eating"] = {{"canvas", s->snapshot != nullptr}, {"bites", bites}, {"banner", mmm_banner(*s) != nullptr}};
    // Only once it is true, so the dumps of a dish still being eaten read as they did.
    if (dish_eaten(*s)) j["eating"]["eaten"] = true;
  });
}

// Each does nothing before install_eating.
void show_mmm_banner(GameState& state) {
  if (Eating* m = state.part<Eating>()) show_mmm_banner(*m);
}
void remove_mmm_banner(GameState& state) {
  if (Eating* m = state.part<Eating>()) remove_mmm_banner(*m);
}
eng::NodePtr mmm_banner(const GameState& state) {
  const Eating* m = state.part<Eating>();
  return m ? m->mmm : nullptr;
}
bool dish_eaten(const GameState& state) {
  const Eating* m = state.part<Eating>();
  return m && m->eaten;
}
eng::NodePtr eaten_mascot(const GameState& state) {
  const Eating* m = state.part<Eating>();
  return m ? m->mascot : nullptr;
}
void create_eat_particles(GameState& state) {
  if (state.part<Eating>()) make_eat_particles(state);
}
void start_eating(GameState& state) {
  Eating* m = state.part<Eating>();
  if (!m) return;
  take_dish_to_canvas(state);
  clear_ending(*m);
  // Only a heap in the canvas can be eaten up.
  const auto& heap = state.plate_scene.popcorn;
  if (state.snapshot && heap && heap->parent() == &state.snapshot->inner()) {
    m->food = food_points(*heap);
    m->food_total = m->food.size();
  }
}
void stop_item_animations(GameState& state) {
  if (state.part<Eating>()) stop_copies(state);
}
void end_eating(GameState& state) {
  if (Eating* m = state.part<Eating>()) end_eating(*m);
}
void backToLobby(GameState& state) {
  if (Eating* m = state.part<Eating>()) back_to_lobby(*m);
}

namespace {

// Step 5: the dish is eaten. Back returns to the decorating with the dish as it was.
class EatStep final : public Step {
 public:
  explicit EatStep(GameState& g) : g_(g) {}
  void set_up() override { g_.frame.open_item_bar(GameState::step_count); }
  void begin() override {
    playSound("success");
    show_mmm_banner(g_);
    create_eat_particles(g_);
    g_.current_scene = "eating";
    start_eating(g_);
    g_.frame.clear_item_selector();
    g_.frame.hide_item_selector(false);
  }
  void tear_down() override {
    remove_mmm_banner(g_);
    backToLobby(g_);
  }
  void reset() override {
    stop_item_animations(g_);
    auto& e = eng::engine();
    e.particles.remove_all();
    e.particles.set_auto_update(true);
    end_eating(g_);
  }

 private:
  GameState& g_;
};

}  // namespace

std::shared_ptr<Step> make_eat_step(GameState& state) { return std::make_shared<EatStep>(state); }

}  // namespace tavimo
