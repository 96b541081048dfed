#include "cooking/cooking.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "cooking/corn.h"
#include "engine/scene/geometry.h"
#include "items/items.h"
#include "shell/sound.h"

namespace tavimo {

namespace {

constexpr double kTickMs = 50;
constexpr double kFullBarMs = 26000;
constexpr double kPopSoundGapMs = 100;
constexpr double kPushCircleMs = 100;
constexpr float kFlyRadius = 5, kFlyDensity = 0.1f;
constexpr double kFlySpinDraw = 0.05;       // the largest spin the draw gives
constexpr double kFastestFlySpinDeg = 360;  // degrees a second at that draw

eng::Engine& E() { return eng::engine(); }
int rr(int lo, int hi) { return E().random_range(lo, hi); }
// A random sign: the second draw of 1..2.
float signed_draw(float v) { return rr(1, 2) == 2 ? -v : v; }

eng::FixtureDef circle(float radius, float density, float friction, float bounce, eng::CollisionFilter filter = {}) {
  eng::FixtureDef f;
  f.radius = radius;
  f.density = density;
  f.friction = friction;
  f.bounce = bounce;
  f.filter = filter;
  return f;
}

void push_aside(StoveStep& s, const eng::ImagePtr& piece) {
  const float r = piece->height / 2;
  auto push = eng::Circle::create(r, {1, 1, 1, 0});
  push->x = piece->x;
  push->y = piece->y;
  // Outside every layer: it is not drawn, it only shoves.
  (s.game.view ? *s.game.view : *s.game.layers.main_group).insert(push);
  E().physics.add_body(push, eng::BodyType::Dynamic, {circle(r, 1, 0, 0.95f, {1, 1, 0})});
  s.push_circles.push_back(push);
  std::weak_ptr<eng::Circle> weak = push;
  E().timers.after(
      kPushCircleMs,
      [&s, weak] {
        auto c = weak.lock();
        if (!c) return;
        c->remove_self();
        std::erase(s.push_circles, c);
      },
      push->id());
}

// The angular impulse that turns a flying piece at the drawn share of the fastest spin. The
// draw taken as an impulse would spin a piece this light far past the physics engine's cap
// of a quarter turn a frame, which flickers; scaled to the piece's inertia it tumbles
// visibly and smoothly, the faster the larger the draw.
float fly_spin_impulse(float spin) {
  const double r = kFlyRadius / eng::Physics::kPointsPerMeter;
  const double inertia = 0.5 * (kFlyDensity * std::numbers::pi * r * r) * r * r;  // a disc about its centre
  // A draw of 0.025 is half of 0.05 and so asks for 180 degrees a second, about 3.14 radians; a
  // negative draw turns the piece the other way.
  const double omega = spin / kFlySpinDraw * kFastestFlySpinDeg * std::numbers::pi / 180;
  return static_cast<float>(inertia * omega);
}

}  // namespace

void corn_cook_particles(StoveStep& s) {
  eng::Group& bowl = *s.game.layers.bowl_group;
  for (int i = 0; i < kPotKernels; ++i) {
    const Item& row = item_at(cob_kernel_count + rr(1, 3));
    auto kernel = eng::Image::create(row.image_file_name, static_cast<float>(row.image_width),
                                     static_cast<float>(row.image_height));
    kernel->x = kPotCentre.x;
    kernel->y = kPotCentre.y;
    kernel->x_scale = kernel->y_scale = 0.7f;
    kernel->rotation = static_cast<float>(rr(0, 360));
    bowl.insert(kernel);
    const auto body = E().physics.add_body(kernel, eng::BodyType::Dynamic,
                                           {circle(static_cast<float>(row.image_height) / 2 * 0.7f, 0.1f, 0.2f, 0.1f)});
    const float ix = rr(-5, 5) / 100.0f, iy = rr(-5, 5) / 100.0f;
    E().physics.apply_linear_impulse(body, ix, iy, kernel->x, kernel->y);
    s.game.corn_pieces.push_back(kernel);
  }
  shuffle(s.game.corn_pieces);
}

void shuffle(std::vector<eng::ImagePtr>& list) {
  auto& e = E();
  e.random.seed(static_cast<uint64_t>(e.clock.wall_seconds()));
  // A Fisher-Yates pass from the back: slot i swaps with a random slot from 1 to i, possibly
  // itself. Lists of none or one skip the loop.
  for (size_t i = list.size(); i >= 2; --i) {
    const size_t j = static_cast<size_t>(e.random_range(1, static_cast<int>(i)));
    std::swap(list[i - 1], list[j - 1]);
  }
}

void stop_cooking_timer(StoveStep& s) {
  E().timers.cancel(s.stove_timers.cooking_timer);
  s.stove_timers.cooking_timer = {};
}

void start_cooking(StoveStep& s) {
  if (s.pot_stage <= 1) return;
  stop_cooking_timer(s);
  s.tick_count = 0;
  s.interval = 70;
  auto& e = E();
  if (auto bar = s.objects.progress_bar) {
    e.tweens.cancel(s.stove_tweens.tween_progress_bar);
    const double ms = std::max(0.0, kFullBarMs * (1 - (s.game.cook_progress + 1) / 100.0));
    s.stove_tweens.tween_progress_bar = e.tweens.to(bar, {.x_scale = 1}, {.time_ms = ms});
  }
  auto pot = s.objects.pot;
  s.stove_timers.cooking_timer = e.timers.start(
      kTickMs, [&s](const eng::TimerEvent&) { cooking_tick(s); }, 0, pot ? pot->id() : eng::OwnerId{});
}

void cooking_tick(StoveStep& s) {
  ++s.tick_count;
  // A pop falls on a multiple of the current interval counted from the start, not from the last
  // pop. The first comes at tick 70 and sets 19.5; the next is tick 78, four times 19.5, then tick
  // 95, five times 19. Halves are exact in binary, so comparing the remainder with 0 works.
  if (std::fmod(static_cast<double>(s.tick_count), s.interval) == 0) {
    ++s.game.cook_progress;
    pop_corn(s, s.game.cook_progress);
    // The interval shrinks by a half per pop and stays at 1, from where each tick pops a piece.
    if (s.interval - 1 > 0) {
      if (s.interval == 70) s.interval = 20;
      s.interval -= 0.5;
    }
  }
  if (s.game.cook_progress == 100 && s.heater_on) finish_cooking(s);
}

bool touch_pot(StoveStep& s, const eng::TouchEvent& ev) {
  if (ev.phase != eng::TouchPhase::Began) return false;
  auto pot = s.objects.pot;
  if (!pot || eng::distance_between({ev.x, ev.y}, {pot->x, pot->y}) >= kPotWidth - 138) return false;
  // Before the corn is in there is nothing to pop: a tap then would pass numbers whose pieces
  // never pop, and a hundred of them would end the cooking with an empty pot.
  if (s.pot_stage < 2) return false;
  ++s.game.cook_progress;
  pop_corn(s, s.game.cook_progress);
  if (s.game.cook_progress == 100 && s.heater_on) finish_cooking(s);
  return true;
}

void pop_corn(StoveStep& s, int n) {
  auto& pieces = s.game.corn_pieces;
  if (n < 1 || static_cast<size_t>(n) > pieces.size() || !pieces[n - 1]) return;
  auto& e = E();
  if (e.now_ms() - s.last_pop_sound_ms >= kPopSoundGapMs) {
    playSound("popcorn_" + std::to_string(rr(1, 3)));
    s.last_pop_sound_ms = e.now_ms();
  }
  eng::ImagePtr kernel = pieces[n - 1];
  const float x = kernel->x, y = kernel->y;
  kernel->remove_self();

  const Item& row = item_at(cob_kernel_count + 3 + rr(1, 4));
  auto piece = eng::Image::create(row.image_file_name, static_cast<float>(row.image_width),
                                  static_cast<float>(row.image_height));
  piece->x = x;
  piece->y = y;
  piece->rotation = static_cast<float>(rr(0, 360));
  eng::Group& bowl = *s.game.layers.bowl_group;
  // Two children stay above it: the cover, once on, is one of them.
  bowl.insert(piece, bowl.size() >= 2 ? bowl.size() - 2 : 0);
  pieces[n - 1] = piece;

  if (s.pot_stage == 2 && rr(1, 100) > 70) {
    // Flies out: collides with nothing and drifts off the screen.
    const auto body =
        e.physics.add_body(piece, eng::BodyType::Dynamic, {circle(kFlyRadius, kFlyDensity, 0.2f, 0.1f, {1, 4, 0})});
    const float spin = signed_draw(rr(0, 50) / 1000.0f);
    const float ix = signed_draw(rr(1, 8) / 100.0f);
    float iy = rr(1, 8) / 100.0f;
    if (std::fabs(ix) < 0.05f && iy < 0.05f) iy = rr(5, 8) / 100.0f;
    iy = signed_draw(iy);
    e.physics.apply_linear_impulse(body, ix, iy, piece->x, piece->y);
    e.physics.apply_angular_impulse(body, fly_spin_impulse(spin));
    return;
  }
  e.physics.add_body(piece, eng::BodyType::Dynamic,
                     {circle(static_cast<float>(row.image_height) / 2 - 12, 0.1f, 0.2f, 0.1f, {2, 3, 0})});
  push_aside(s, piece);
}

void finish_cooking(StoveStep& s) {
  auto& e = E();
  s.heater_on = false;
  if (auto pot = s.objects.pot) pot->on_touch = nullptr;
  auto knob = s.objects.knob;
  if (knob) knob->on_touch = nullptr;
  e.tweens.cancel(s.stove_tweens.cook_button_transition);
  s.stove_tweens.cook_button_transition = e.tweens.to(knob, {.rotation = -30}, {.time_ms = 250});
  stop_cooking_timer(s);
  animate_flame(s, false);
  e.particles.remove_all();
  fade_channel(s.boil_channel);
  fade_channel(s.fire_channel);
  e.tweens.cancel(s.stove_tweens.tween_progress_bar);
  s.stove_tweens.tween_progress_bar = {};
  if (auto bar = s.objects.progress_bar) bar->x_scale = 1;
  s.game.frame.update_nav_buttons();
  playSound("cooking_end");
}

}  // namespace tavimo
