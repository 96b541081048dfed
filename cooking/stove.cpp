/*
 * Runs the stove stage, from building its scene to driving the drags, the heater and their
 * effects. Set-up creates the pictures, records each draggable's home and installs touch handlers
 * whose callbacks work on one shared StoveStep. pot_stage decides which object may be dragged:
 * dropping it close enough to the pot advances the stage, and touching another one shakes it and
 * pulses what is due. The heater can be switched at each stage, so both the knob and the drops
 * start boiling and cooking, whichever comes second. Running tweens, timers and sound channels are
 * kept in the step so that switching off and clearing can stop them.
 */
#include "cooking/stove.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "cooking/cooking.h"
#include "engine/scene/geometry.h"
#include "shell/sound.h"
#include "shell/utils.h"
#include "ui/remove.h"
#include "ui/touch_module.h"

namespace tavimo {

namespace {

constexpr float kShelfBottom = 185;
constexpr float kKnobOff = -30, kKnobOn = 120;
constexpr float kKnobY = 460, kKnobSize = 71;
constexpr float kBarHeight = 5, kKnobMargin = 2;
// The front panel's picture: its top lies 35 above the knob's centre.
constexpr float kPanelWidth = 1068, kPanelHeight = 171, kPanelTopAboveKnob = 35;
// At rest the cover measures about 98 points across (227 * 0.43), small enough for the shelf; it
// is drawn at full scale while held.
constexpr float kCoverRestScale = 0.43f;
constexpr float kWallRadius = 82;
// Goes with the 10 degree step in build_pot_wall: 36 * 10 = 360 closes the ring, so the two must
// change together.
constexpr int kWallSegments = 36;
constexpr int kFade = 200;
// A child does not know where to begin: tap hints over the oil bowl, as the corn step does.
constexpr int kOpeningHints = 3;
constexpr double kOpeningHintGapMs = 200;

using Objects = StoveStep::Objects;

// Takes the backdrop and every object of the step off the screen.
void remove_step_objects(StoveStep& s) {
  Objects& o = s.objects;
  ui::remove_object(s.game.backdrop);
  // An image added to Objects has to be listed here too, or it stays behind after the step. The
  // two bars have another pointer type and are removed separately below.
  for (auto member :
       {&Objects::panel, &Objects::shelf, &Objects::knob, &Objects::flame, &Objects::pot, &Objects::oil_bowl,
        &Objects::oil, &Objects::corn_bowl, &Objects::corn, &Objects::cover, &Objects::pot_oil})
    ui::remove_object(o.*member);
  ui::remove_object(o.progress_bar_bg);
  ui::remove_object(o.progress_bar);
}

eng::Engine& E() { return eng::engine(); }

// Fills the slot in Objects or the game state that later code finds the picture by. The caller
// still has to insert the result into a layer, and the order of those inserts sets what covers
// what.
eng::ImagePtr make_image(eng::ImagePtr& slot, const char* name, const std::string& file, float w, float h, float x,
                         float y) {
  auto image = eng::Image::create(file, w, h);
  image->name = name;
  image->x = x;
  image->y = y;
  slot = image;
  return image;
}

// Creates the bar with width 0 and lets the relayout callback give it its width and position. The
// bottom-left reference point keeps the left end fixed, so scaling x stretches the bar to the
// right.
eng::RectPtr make_bar(GameState& game, eng::RectPtr& slot, const char* name, eng::Color fill) {
  auto bar = eng::Rect::create(0, kBarHeight, fill);
  bar->name = name;
  bar->set_reference_point(eng::RefPoint::BottomLeft);
  // Across the whole visible bottom edge, also after a change of the screen's size.
  E().relayout.place(bar->id(), [weak = std::weak_ptr<eng::Rect>(bar)] {
    // The callback holds the bar weakly, so registering it does not keep a removed bar alive, and
    // a late call does nothing.
    auto b = weak.lock();
    if (!b) return;
    const eng::Bounds vis = E().visible();
    b->width = vis.width();
    b->x = vis.x_min;
    b->y = vis.y_max;
  });
  // Above every layer: the bar is not part of the scene's content.
  (game.view ? *game.view : *game.layers.main_group).insert(bar);
  slot = bar;
  return bar;
}

// A null node is accepted and gives an empty id, so callers can pass content that a draggable
// lacks, as the cover does. In that case done is not called.
eng::TweenId move_to(const eng::NodePtr& node, float x, float y, double ms, std::function<void()> done = {}) {
  if (!node) return {};
  return E().tweens.to(node, {.x = x, .y = y}, {.time_ms = ms, .on_complete = std::move(done)});
}

void set_scale(const eng::NodePtr& node, float s) {
  if (!node) return;
  node->x_scale = s;
  node->y_scale = s;
}

// The three things that go into the pot, in this order.
struct Draggable {
  const char* name;  // keys its home and the finger holding it
  eng::ImagePtr Objects::*object;
  eng::ImagePtr Objects::*content;  // moves with it while it is there; nullptr for none
  int turn;                         // pot_stage at which it is used
  eng::GroupPtr Layers::*layer;     // brought to the top of this layer while handled
  float hold_scale;
  float drop_radius;
};

// drop, hint_next and touch_draggable tell the draggables apart by address, so they must be given
// these constants themselves, not copies. A bowl counts as dropped in the pot within 112 points of
// its centre (244 / 2 - 10).
const Draggable kOil{"oil_bowl", &Objects::oil_bowl, &Objects::oil, 0, &Layers::back_group, 1.1f, kPotWidth / 2 - 10};
const Draggable kCorn{"corn_bowl", &Objects::corn_bowl, &Objects::corn, 1, &Layers::back_group,
                      1.1f,        kPotWidth / 2 - 10};
// The cover has to land nearer than a bowl, within 97 points. Released 100 points from the pot's
// centre, a bowl is a hit and the cover a miss.
const Draggable kCover{"pot_cover", &Objects::cover, nullptr, 2, &Layers::bowl_group, 1, kPotWidth / 2 - 25};

eng::ImagePtr object_of(const StoveStep& s, const Draggable& d) { return s.objects.*d.object; }
eng::ImagePtr content_of(const StoveStep& s, const Draggable& d) { return d.content ? s.objects.*d.content : nullptr; }

void pulse_with_content(StoveStep& s, const Draggable& d, float base, float peak) {
  pulse_object(object_of(s, d), base, peak);
  if (d.content) pulse_object(content_of(s, d), base, peak);
}

void pulse_heater_if_off(StoveStep& s) {
  if (!s.heater_on) pulse_object(s.objects.knob, 1, 1.1f);
}

// What to use next, hinted when something is touched out of turn.
void hint_next(StoveStep& s, const Draggable& touched) {
  const bool is_oil = &touched == &kOil, is_corn = &touched == &kCorn;
  // Pulses the object that is due unless it is the one touched. Touching the cover at stage 0, for
  // example, pulses the oil bowl together with its oil.
  switch (s.pot_stage) {
    case 0:
      if (!is_oil) pulse_with_content(s, kOil, 1, 1.1f);
      break;
    case 1:
      if (!is_corn) pulse_with_content(s, kCorn, 1, 1.1f);
      break;
    case 2:
      if (is_oil || is_corn) pulse_object(s.objects.cover, 0.5f, 0.6f);
      break;
    case 3:
      if (is_oil || is_corn) pulse_heater_if_off(s);
      break;
    default:
      break;
  }
}

void shake_with_content(StoveStep& s, const Draggable& d) {
  shake_object(s, object_of(s, d));
  if (d.content) shake_object(s, content_of(s, d));
}

// Bowl and content take the same 350 ms, so they travel as one. Scale is restored only on arrival,
// and a shake that was asked for on the way is played then; erase returns 1 just once, so several
// taps on the way give one shake.
void return_bowl(StoveStep& s, const Draggable& d) {
  const auto home = s.original[d.name];
  auto bowl = object_of(s, d);
  if (auto content = content_of(s, d)) move_to(content, home.x, home.y, 350);
  // The draggable is captured by copy, which is enough here because the callback uses its name and
  // members and does not compare its address.
  move_to(bowl, home.x, home.y, 350, [&s, d] {
    set_scale(object_of(s, d), 1);
    if (d.content) set_scale(content_of(s, d), 1);
    if (s.shake_when_home.erase(d.name)) shake_with_content(s, d);
  });
}

// A bowl still gliding back from the pot. A shake started on the way would end where the way
// was, stranding the bowl off the shelf; putting it home at once would make it jump.
bool on_way_home(StoveStep& s, const Draggable& d) {
  const auto home = s.original[d.name];
  auto bowl = object_of(s, d);
  // The 3 point tolerance is wider than a shake, which strays at most 2 points from its start, so
  // a bowl shaking at home does not count as travelling.
  return bowl && eng::distance_between({bowl->x, bowl->y}, {home.x, home.y}) > 3;
}

// Applies the result of a release. A hit advances pot_stage before the bowl starts back, so a tap
// on the returning bowl is already out of turn and cannot grab it again. Hit or miss, a bowl goes
// home, while the cover stays on the pot after a hit.
void drop(StoveStep& s, const Draggable& d, bool hit) {
  auto object = object_of(s, d);
  if (&d == &kCover) {
    const auto home = s.original[d.name];
    if (hit) {
      s.pot_stage = 3;
      auto pot = s.objects.pot;
      move_to(object, pot->x, pot->y, 100);
      // The cover is final: without a handler it can no longer be picked up from the pot.
      object->on_touch = nullptr;
      playSound("cover");
    } else {
      // After a miss the cover glides at its held scale and shrinks to its shelf size only when it
      // arrives.
      move_to(object, home.x, home.y, 300, [&s] { set_scale(s.objects.cover, kCoverRestScale); });
    }
    return;
  }
  if (hit && &d == &kOil) {
    s.pot_stage = 1;
    if (auto oil = s.objects.pot_oil) E().tweens.to(oil, {.x_scale = 1, .y_scale = 1}, {.time_ms = 500});
    ui::remove_object(s.objects.oil);
    // With the heater already on, the oil boils as soon as it is in. Otherwise heater_on starts
    // the boiling, since pot_stage is then above 0.
    if (s.heater_on) start_boiling(s);
    playSound("oil");
  } else if (hit) {
    s.pot_stage = 2;
    corn_cook_particles(s);
    if (s.heater_on) start_cooking(s);
    ui::remove_object(s.objects.corn);
    playSound("popcorn_fall");
  }
  return_bowl(s, d);
}

bool touch_draggable(StoveStep& s, const Draggable& d, const eng::TouchEvent& ev) {
  auto object = object_of(s, d);
  if (!object) return false;
  // The turn is checked before anything else, so an object out of turn swallows each touch and
  // reacts only to the start of one.
  if (s.pot_stage != d.turn) {
    if (ev.phase == eng::TouchPhase::Began) {
      // On its way home the bowl glides on and shakes once it arrives.
      if (d.content && on_way_home(s, d))
        s.shake_when_home.insert(d.name);
      else
        shake_with_content(s, d);
      playSound("wrong");
      hint_next(s, d);
    }
    return true;
  }
  // One finger at a time: only the one that grabbed it moves and drops it.
  auto held = s.held_by.find(d.name);
  const bool mine = held != s.held_by.end() && held->second == ev.finger;
  // A new touch is refused while some finger holds the object, and other phases are refused unless
  // they come from the holder. If finger 1 holds the bowl, both a start and a move from finger 2
  // end here.
  if (ev.phase == eng::TouchPhase::Began ? held != s.held_by.end() : !mine) return true;

  eng::Group& layer = *(s.game.layers.*d.layer);
  auto content = content_of(s, d);
  // The content goes in after its bowl, so that it is drawn over it.
  layer.insert(object);
  if (content) layer.insert(content);
  switch (ev.phase) {
    case eng::TouchPhase::Began:
      // The finger takes over: a hint's pulse or the way home would fight the drag.
      for (const auto& n : {object, content})
        if (n) {
          E().tweens.cancel_all(*n);
          // shake_object refuses an object whose id is still in this set, so an id left over from
          // an interrupted shake would block later ones.
          s.shaking.erase(n->id());
        }
      if (&d == &kOil) s.opening_hints.cancel_all();  // found where to begin
      set_scale(object, d.hold_scale);
      set_scale(content, d.hold_scale);
      // Focus keeps this finger's later events coming to the object even when it slides off the
      // picture. It is given back on release and in clear_stove_step.
      E().touch.set_focus(*object, ev.finger);
      s.held_by[d.name] = ev.finger;
      playSound("button");
      break;
    case eng::TouchPhase::Moved:
      object->x = ev.x;
      object->y = ev.y;
      if (content) {
        content->x = ev.x;
        content->y = ev.y;
      }
      break;
    case eng::TouchPhase::Ended:
    // A cancelled touch is treated like a release, so the object never stays stuck to a finger
    // that is gone. The hit test uses the object's position from the last move, not the position
    // in this event.
    case eng::TouchPhase::Cancelled: {
      E().touch.clear_focus(ev.finger);
      s.held_by.erase(d.name);
      auto pot = s.objects.pot;
      const bool hit = eng::distance_between({object->x, object->y}, {pot->x, pot->y}) < d.drop_radius;
      drop(s, d, hit);
      break;
    }
  }
  return true;
}

void heater_on(StoveStep& s) {
  s.heater_on = true;
  auto knob = s.objects.knob;
  E().tweens.cancel(s.stove_tweens.cook_button_transition);
  s.stove_tweens.cook_button_transition = E().tweens.to(knob, {.rotation = kKnobOn}, {.time_ms = 250});
  // The pot reacts to touches only while the heater is on; heater_off takes the handler away
  // again.
  if (auto pot = s.objects.pot) pot->on_touch = [&s](const eng::TouchEvent& ev) { return touch_pot(s, ev); };
  start_cooking(s);
  animate_flame(s, true);
  playSound("fire_start");
  // The old channel is faded before its number is overwritten, because a looping sound whose
  // number is lost could not be stopped.
  fade_channel(s.fire_channel);
  s.fire_channel = playSound("fire_burning", -1);
  if (s.pot_stage > 0) start_boiling(s);
}

void heater_off(StoveStep& s) {
  s.heater_on = false;
  E().tweens.cancel(s.stove_tweens.tween_progress_bar);
  s.stove_tweens.tween_progress_bar = {};
  auto knob = s.objects.knob;
  E().tweens.cancel(s.stove_tweens.cook_button_transition);
  s.stove_tweens.cook_button_transition = E().tweens.to(knob, {.rotation = kKnobOff}, {.time_ms = 250});
  if (auto pot = s.objects.pot) pot->on_touch = nullptr;
  animate_flame(s, false);
  fade_channel(s.fire_channel);
  // Boiling needs oil in the pot, so at stage 0 there are no bubbles or boil sound to end.
  if (s.pot_stage > 0) {
    E().particles.remove_all();
    fade_channel(s.boil_channel);
  }
  stop_cooking_timer(s);
}

bool touch_heater_button(StoveStep& s, const eng::TouchEvent& ev) {
  // Only the start of a touch toggles the heater. Reacting to the end as well would switch it
  // straight back.
  if (ev.phase != eng::TouchPhase::Began) return true;
  if (s.heater_on)
    heater_off(s);
  else
    heater_on(s);
  return true;
}

// Builds a closed ring of 36 invisible static bars around the pot's centre to keep physics bodies
// inside. Each bar is the chord between two neighbouring ring points, about 14 points long at
// radius 82, placed at the chord's middle and turned along it.
void build_pot_wall(StoveStep& s) {
  std::vector<eng::Point> p;
  for (int k = 0; k < kWallSegments; ++k) p.push_back(ring_point(static_cast<float>(k * 10), kWallRadius));
  for (int k = 0; k < kWallSegments; ++k) {
    // The modulo joins the last point to the first; without it the final segment would read past
    // the end of the vector.
    const eng::Point a = p[k], b = p[(k + 1) % kWallSegments];
    auto segment = eng::Rect::create(eng::distance_between(a, b), 5);
    const eng::Point m = eng::midpoint(a, b);
    segment->x = m.x;
    segment->y = m.y;
    segment->rotation = eng::angle_between(a, b);
    segment->visible = false;
    s.game.layers.back_group->insert(segment);
    eng::FixtureDef f;
    f.bounce = 1;
    f.density = 10;
    f.friction = 0.7f;
    E().physics.add_body(segment, eng::BodyType::Static, {f});
    s.pot_wall.push_back(segment);
  }
}

void setup_stove_step(StoveStep& s) {
  GameState& g = s.game;
  // Whatever a visit left behind goes first, so a set-up always starts from nothing.
  remove_step_objects(s);
  s.pot_stage = 0;
  g.cook_progress = 0;
  s.heater_on = false;
  s.original.clear();
  s.held_by.clear();
  s.shaking.clear();
  s.shake_when_home.clear();
  eng::Group& back = *g.layers.back_group;
  constexpr float cx = 160, cy = 240;

  back.insert(make_image(g.backdrop, "scene_bg", "images/bg_scene2.png", kBackdropWidth, kBackdropHeight, cx, cy));
  auto shelf = make_image(s.objects.shelf, "scene_bg_shelf", "images/shelf.png", 360, 232, cx, kShelfBottom);
  shelf->set_reference_point(eng::RefPoint::BottomCenter);
  back.insert(shelf);
  // The knob, its marks and the small knobs beside it: lifted together, on every screen size.
  auto panel = make_image(s.objects.panel, "stove_panel", "images/stove_panel.png", kPanelWidth, kPanelHeight, cx, 0);
  panel->set_reference_point(eng::RefPoint::TopCenter);
  back.insert(panel);
  auto knob = make_image(s.objects.knob, "cook_button", "images/button_heater.png", kKnobSize, kKnobSize, cx, kKnobY);
  knob->rotation = kKnobOff;
  back.insert(knob);
  // The objects are looked up through the step on each call, so the callback skips those that are
  // absent. The panel is created at y 0 and gets its real place here, 35 points above the knob's
  // centre.
  E().relayout.place(knob->id(), [&s] {
    const float y = knob_y();
    if (auto k = s.objects.knob) k->y = y;
    if (auto p = s.objects.panel) p->y = y - kPanelTopAboveKnob;
  });
  back.insert(make_image(s.objects.flame, "cook_flame", "images/flames.png", 235, 235, kPotCentre.x, kPotCentre.y));
  auto pot = make_image(s.objects.pot, "cook_pot", "images/pot.png", 244, 245, kPotCentre.x, kPotCentre.y);
  back.insert(pot);
  auto pot_oil = make_image(s.objects.pot_oil, "pot_oil", "images/oil.png", 161, 161, pot->x, pot->y);
  // The oil in the pot exists from the start but is scaled to nothing; dropping the oil bowl grows
  // it to full size.
  set_scale(pot_oil, 0);
  auto oil_bowl = make_image(s.objects.oil_bowl, "oil_bowl", "images/bowl_oil.png", 75, 75, cx - 120,
                             kShelfBottom - 22 - 75.0f / 2);
  // The home is taken from the bowl as placed, here (40, 125.5), so moving the bowl in this set-up
  // moves its home too.
  s.original["oil_bowl"] = {oil_bowl->x, oil_bowl->y};
  back.insert(make_image(s.objects.oil, "cook_oil", "images/bowl_oil_oil.png", 62, 62, oil_bowl->x, oil_bowl->y));
  auto corn_bowl = make_image(s.objects.corn_bowl, "corn_bowl", "images/bowl_corn.png", 98, 98, cx - 20,
                              kShelfBottom - 22 - 98.0f / 2);
  s.original["corn_bowl"] = {corn_bowl->x, corn_bowl->y};
  back.insert(corn_bowl);
  back.insert(make_image(s.objects.corn, "cook_corn", "images/bowl_corn_corn.png", 81, 71, corn_bowl->x, corn_bowl->y));
  auto cover = make_image(s.objects.cover, "pot_cover", "images/pot_cover.png", 227, 227, 0, 0);
  set_scale(cover, kCoverRestScale);
  cover->x = cx + 100;
  // A quarter of 227 is half the cover's height at about half scale, which puts its centre at y
  // 114.25, near the corn bowl's 114.
  cover->y = kShelfBottom - 22 - 227.0f / 4 + 8;
  s.original["pot_cover"] = {cover->x, cover->y};
  back.insert(cover);
  // A dark, nearly opaque track: the bar reads against the knob and the stove behind it.
  make_bar(g, s.objects.progress_bar_bg, "progress_bar_bg", {0.25f, 0.13f, 0.05f, 0.9f});
  auto bar = make_bar(g, s.objects.progress_bar, "progress_bar", {1, 0.78f, 0.2f, 1});
  bar->x_scale = 0.0001f;
  back.insert(oil_bowl);
  back.insert(pot_oil);

  oil_bowl->on_touch = [&s](const eng::TouchEvent& ev) { return touch_draggable(s, kOil, ev); };
  corn_bowl->on_touch = [&s](const eng::TouchEvent& ev) { return touch_draggable(s, kCorn, ev); };
  cover->on_touch = [&s](const eng::TouchEvent& ev) { return touch_draggable(s, kCover, ev); };
  knob->on_touch = [&s](const eng::TouchEvent& ev) { return touch_heater_button(s, ev); };

  // The world is started and gravity set to zero before the wall's bodies are added, so pieces in
  // the ring are not pulled to one side.
  E().physics.start();
  E().physics.set_gravity(0, 0);
  build_pot_wall(s);

  s.opening_hints.cancel_all();
  // The taps come at 0, 200 and 400 ms. They are keyed to opening_hints, so grabbing the oil or
  // leaving the step cancels those still waiting.
  for (int k = 0; k < kOpeningHints; ++k) {
    const float x = oil_bowl->x, y = oil_bowl->y;
    E().timers.after(
        k * kOpeningHintGapMs, [x, y] { touch_module::start(x, y); }, s.opening_hints.id());
  }
}

// Stops what could still call back into the step before removing its objects. The stored ids are
// used for cancelling first and reset afterwards. pot_stage and heater_on are not reset here;
// setup_stove_step does that.
void clear_stove_step(StoveStep& s) {
  auto& e = E();
  s.opening_hints.cancel_all();
  e.physics.stop();
  e.particles.remove_all();
  fade_channel(s.boil_channel);
  fade_channel(s.fire_channel);
  stop_cooking_timer(s);
  e.tweens.cancel(s.stove_tweens.cook_button_transition);
  e.timers.cancel(s.stove_timers.flame_timer);
  e.tweens.cancel(s.stove_tweens.flame_transition);
  e.tweens.cancel(s.stove_tweens.tween_progress_bar);
  s.stove_tweens = {};
  s.stove_timers = {};
  remove_step_objects(s);
  for (auto& piece : s.game.corn_pieces)
    if (piece) piece->remove_self();
  s.game.corn_pieces.clear();
  for (auto& segment : s.pot_wall) segment->remove_self();
  s.pot_wall.clear();
  for (auto& circle : s.push_circles) circle->remove_self();
  s.push_circles.clear();
  // A finger may still be holding something when the step ends, and its focus must not outlive the
  // object.
  for (auto& [name, finger] : s.held_by) e.touch.clear_focus(finger);
  s.held_by.clear();
  s.shaking.clear();
  s.shake_when_home.clear();
}

void flicker(StoveStep& s) {
  auto flame = s.objects.flame;
  if (!flame) return;
  // The target is relative to the current scale. Starting from 1.1 with a step of 0.05, the flame
  // goes to 1.15, and after the sign flips back to 1.1, while the rotation keeps adding half a
  // degree.
  const float to = flame->x_scale + s.flame_step;
  s.stove_tweens.flame_transition =
      E().tweens.to(flame, {.x_scale = to, .y_scale = to, .rotation = flame->rotation + 0.5f}, {.time_ms = 350});
}

}  // namespace

// Takes the smaller of the design position and the lowest one that fits. With the visible bottom
// at 480 that is 480 - 5 - 2 - 35.5 = 437.5; from 502.5 on, the knob stays at 460.
float knob_y() { return std::min(kKnobY, E().visible().y_max - kBarHeight - kKnobMargin - kKnobSize / 2); }

// Angle 0 lies to the left of the centre and, as y grows downward, 90 lies above it. For distance
// 82 these are (78, 299) and (160, 217).
eng::Point ring_point(float angle, float distance) {
  const double a = angle * std::numbers::pi / 180.0;
  return {static_cast<float>(kPotCentre.x - distance * std::cos(a)),
          static_cast<float>(kPotCentre.y - distance * std::sin(a))};
}

void shake_object(StoveStep& step, const eng::NodePtr& object) {
  if (!object || object->removed() || step.shaking.count(object->id())) return;
  step.shaking.insert(object->id());
  struct Move {
    float dx;
    double ms;
  };
  // The offsets add up to zero, so the object visits +2, -2, +2, -2 and ends where it began, after
  // 240 ms.
  static constexpr Move kMoves[] = {{2, 30}, {-4, 60}, {4, 60}, {-4, 60}, {2, 30}};
  // Each move starts where the previous one ended.
  auto run = std::make_shared<std::function<void(size_t)>>();
  // The function refers to itself weakly, since a strong reference would form a cycle and never be
  // freed. Between moves the pending on_complete holds the strong one that keeps it alive.
  std::weak_ptr<std::function<void(size_t)>> weak = run;
  const eng::OwnerId id = object->id();
  std::weak_ptr<eng::Node> target = object;
  *run = [&step, weak, target, id](size_t i) {
    auto node = target.lock();
    auto self = weak.lock();
    if (!node || !self) return;
    if (i == std::size(kMoves)) {
      step.shaking.erase(id);
      return;
    }
    E().tweens.to(node, {.x = kMoves[i].dx},
                  {.time_ms = kMoves[i].ms, .delta = true, .on_complete = [self, i] { (*self)(i + 1); }});
  };
  (*run)(0);
}

// Runs four legs of 150 ms: peak, base, peak, base. The object ends at base_scale whatever its
// scale was before, and the chain stops if the object is gone between legs.
void pulse_object(const eng::NodePtr& object, float base_scale, float peak_scale) {
  if (!object || object->removed()) return;
  auto& tw = E().tweens;
  std::weak_ptr<eng::Node> target = object;
  auto step = [target](float s, std::function<void()> next) {
    if (auto node = target.lock())
      E().tweens.to(node, {.x_scale = s, .y_scale = s}, {.time_ms = 150, .on_complete = next});
  };
  tw.to(object, {.x_scale = peak_scale, .y_scale = peak_scale},
        {.time_ms = 150,
         .on_complete = [=] { step(base_scale, [=] { step(peak_scale, [=] { step(base_scale, {}); }); }); }});
}

void animate_flame(StoveStep& s, bool on) {
  auto flame = s.objects.flame;
  if (!flame) return;
  auto& e = E();
  // The old timer and transition are cancelled first, so that only one sequence drives the flame
  // even when the heater is switched quickly.
  e.timers.cancel(s.stove_timers.flame_timer);
  s.stove_timers.flame_timer = {};
  e.tweens.cancel(s.stove_tweens.flame_transition);
  if (!on) {
    // Off means shrunk, not hidden: at scale 1 the 235 point flame fits under the 244 point pot
    // drawn over it, while at 1.1 it measures about 258 and shows around the rim.
    s.stove_tweens.flame_transition =
        e.tweens.to(flame, {.x_scale = 1, .y_scale = 1},
                    {.time_ms = 250, .on_complete = [&s] { s.stove_tweens.flame_transition = {}; }});
    return;
  }
  s.stove_tweens.flame_transition =
      e.tweens.to(flame, {.x_scale = 1.26f, .y_scale = 1.26f}, {.time_ms = 300, .on_complete = [&s] {
                                                                  auto f = s.objects.flame;
                                                                  if (!f) return;
                                                                  // Each stage stores its own tween id in the same
                                                                  // field, so a switch-off during the flare-up can
                                                                  // cancel whichever stage is running.
                                                                  s.stove_tweens.flame_transition = E().tweens.to(
                                                                      f, {.x_scale = 1.1f, .y_scale = 1.1f},
                                                                      {.time_ms = 250, .on_complete = [&s] {
                                                                         auto f2 = s.objects.flame;
                                                                         if (!f2) return;
                                                                         s.flame_step = 0.05f;
                                                                         flicker(s);
                                                                         // The 360 ms period is a little longer than
                                                                         // flicker's 350 ms tween, so one swing finishes
                                                                         // before the next reads the scale.
                                                                         s.stove_timers.flame_timer = E().timers.start(
                                                                             360,
                                                                             [&s](const eng::TimerEvent&) {
                                                                               s.flame_step = -s.flame_step;
                                                                               flicker(s);
                                                                             },
                                                                             0, f2->id());
                                                                       }});
                                                                }});
}

void create_fryer_bubbles(StoveStep& s) {
  auto& p = E().particles;
  // Bubbles that grow in the hot oil and burst within half a second.
  const eng::ParticleType t{.images = {"images/bubble.png"},
                            .width = 39,
                            .height = 39,
                            .speed_variation = 2,
                            .direction_variation = 360,
                            .alpha = 0,
                            .alpha_variation = 0.5f,
                            .fade_in_speed = 2,
                            .fade_out_speed = -2,
                            .fade_out_delay_ms = 400,
                            .scale = 0.05f,
                            .scale_variation = 0.1f,
                            .growth = 0.5f,
                            .weight = 0,
                            .random_start_rotation = false,
                            .rotation_speed = 360,
                            .life_ms = 500,
                            .kill_outside_screen = true,
                            .follow_emitter_rotation = true};
  p.create_type("FryerLeft", t);
  p.create_type("FryerRight", t);
  auto back = s.game.layers.back_group;
  // The two emitters sit 15 points either side of the pot's centre, at x 175 and 145; the same
  // definition is reused with only x changed.
  const float x = 160, y = 240 + 59;
  eng::EmitterDef def{.x = x + 15,
                      .y = y,
                      .rotation = 0,
                      .shape = eng::EmitShape::Area,
                      .radius = 50,
                      .step = 100,
                      .loop = true,
                      .auto_remove = false};
  p.create_emitter("FryerEmmiterLeft", def, back);
  def.x = x - 15;
  p.create_emitter("FryerEmmiterRight", def, back);
  p.attach("FryerEmmiterLeft", "FryerLeft", 10, 10000);
  p.attach("FryerEmmiterRight", "FryerRight", 10, 10000);
}

void start_boiling(StoveStep& s) {
  // A boil loop that is still playing is faded first, so that two never overlap under one stored
  // channel. The emitters are created before they are started because starting finds them by name.
  fade_channel(s.boil_channel);
  s.boil_channel = playSound("boil", -1);
  create_fryer_bubbles(s);
  E().particles.start("FryerEmmiterLeft");
  E().particles.start("FryerEmmiterRight");
}

// Takes the channel by reference and clears it, so a repeated call does nothing and each owner can
// call it without checking whether its sound plays.
void fade_channel(int& channel) {
  if (channel > 0) stopSound(channel, kFade);
  channel = kNoChannel;
}

void StoveStep::set_up() { setup_stove_step(*this); }
void StoveStep::tear_down() { clear_stove_step(*this); }

std::optional<eng::Point> StoveStep::next_hint() const {
  if (!held_by.empty() || game.cook_progress >= 100) return std::nullopt;
  eng::ImagePtr next;
  switch (pot_stage) {
    case 0:
      next = objects.oil_bowl;
      break;
    case 1:
      next = objects.corn_bowl;
      break;
    case 2:
      next = objects.cover;
      break;
    default:
      // With the cover on and the heater running there is nothing left to point at, so next stays
      // null and no hint is given. The knob is suggested only from stage 3 on, although it can be
      // used earlier.
      if (!heater_on) next = objects.knob;
      break;
  }
  if (!next || next->removed()) return std::nullopt;
  return eng::Point{next->x, next->y};
}

void StoveStep::dump(nlohmann::json& j) const {
  j["pot_stage"] = pot_stage;
  j["heater_on"] = heater_on;
  j["fire_channel"] = fire_channel;
  j["boil_channel"] = boil_channel;
  // Without a running timer the count and interval would be left over from an earlier run, so they
  // are written only while it is active.
  if (E().timers.active(stove_timers.cooking_timer)) {
    j["cook_tick_count"] = tick_count;
    j["cook_interval"] = interval;
  }
}

std::shared_ptr<Step> make_stove_step(GameState& state) { return std::make_shared<StoveStep>(state); }

}  // namespace tavimo
