/*
 * Lays out a row of game icons that shrink away from the middle of the screen, and moves it by
 * drag, flick and spring-back. Building fills icons_ from list_; from then on one icon is the
 * anchor, placed first, and layout puts the others around it. Touches set the anchor and
 * velocity_, which the per-frame glide then uses up until the row rests or springs off an end.
 * Separately, one of the saved games may be offered in an alert, with a file remembering which
 * were already offered.
 */
#include "ads/crosspromo_strip.h"

#include <algorithm>
#include <cmath>

#include "ads/crosspromo.h"
#include "ads/crosspromo_feed.h"
#include "ads/eu_policy.h"
#include "engine/core/translations.h"
#include "engine/context/engine.h"
#include "engine/platform/files.h"
#include "shell/load_save.h"
#include "shell/settings.h"
#include "shell/sound.h"
#include "ui/parental_gate.h"
#include "ui/remove.h"

namespace tavimo {

using nlohmann::json;
using namespace crosspromo_strip;
using crosspromo_feed::flag_one;
using crosspromo_feed::now_seconds;

// Full size at the middle, falling off linearly on both sides: a distance of half kFalloff gives
// 0.5. At kFalloff or beyond the result is 0.01 instead of zero or a negative scale, which would
// mirror the icon.
double CrossPromo::scale_at(double x, double content_width) {
  const double s = 1 - std::fabs(content_width / 2 - x) / kFalloff;
  return s > 0 ? s : 0.01;
}

void CrossPromo::remove_dots() {
  if (dots_) dots_->destroy();
  dots_.reset();
}

// touching_ and anchor_ are indexes into icons_, so they are dropped together with the icons they
// point at.
void CrossPromo::clear_icons() {
  touching_.reset();
  anchor_.reset();
  for (auto& icon : icons_) ui::remove_object(icon);
  icons_.clear();
}

// Needs group_ and does nothing without it. The loading dots stay while list_ is empty;
// readiness_check removes them itself when no list turns up.
void CrossPromo::build(bool from_resources) {
  if (!group_) return;
  clear_icons();
  if (!list_.empty()) remove_dots();
  next_x_ = first_x_;
  const std::string documents = eng::engine().system.documents_dir;
  for (size_t i = 0; i < list_.size(); ++i) {
    const std::string name = last_segment(list_[i].url_icon);
    if (!safe_icon_name(name)) continue;
    std::string file;
    if (from_resources) {
      file = "cross/" + name;
    } else if (auto path = eng::files::path_in(documents, name)) {
      file = *path;
    } else {
      continue;
    }
    auto icon = eng::Image::create(file, size_x_, size_y_);
    // The touch handler needs the position in icons_, while the tag keeps the position in list_.
    // They part when a game is skipped: if the second of three is, the third gets index 1 but tag
    // 3.
    const size_t index = icons_.size();
    icon->name = "crosspromo_icon_" + std::to_string(index + 1);
    icon->tag = std::to_string(i + 1);  // data_index: the game's number in the current list
    icon->anchor_x = 0.5f;
    icon->anchor_y = kIconAnchorY;
    icon->x = static_cast<float>(next_x_);
    icon->y = static_cast<float>(row_y_);
    group_->insert(icon);
    // Only a provisional place: layout(0) below keeps the first icon's x and moves the others.
    next_x_ += size_x_ + kGap;
    icon->on_touch = [this, index](const eng::TouchEvent& ev) { return on_icon_touch(index, ev); };
    icons_.push_back(std::move(icon));
  }
  if (!icons_.empty()) {
    anchor_ = 0;
    layout(0);
  }
}

void CrossPromo::relayout() {
  first_x_ = start_x_ + eng::engine().visible().x_min;
  // first_x_ is already updated for the next build, but a row under a finger is not pulled away
  // from it.
  if (icons_.empty() || touching_) return;
  stop_glide();
  velocity_ = 0;
  icons_.front()->x = static_cast<float>(first_x_);
  anchor_ = 0;
  layout(0);
}

double CrossPromo::screen_x(const eng::Node& icon) const { return group_->to_content({icon.x, icon.y}).x; }

// Inverts the group's mapping by sampling it at 0 and 1. With 0 landing on 100 and 1 on 102, the
// unit is 2, so a content x of 300 becomes (300 - 100) / 2 = 100 in the group.
void CrossPromo::set_screen_x(eng::Node& icon, double x) {
  const double origin = group_->to_content({0, 0}).x;
  const double unit = group_->to_content({1, 0}).x - origin;
  icon.x = static_cast<float>(unit != 0 ? (x - origin) / unit : x);
}

// Icon k keeps its x and only gets its scale; the rest are chained outwards from it, each from its
// already placed neighbour. The caller must therefore position icon k first.
void CrossPromo::layout(size_t k) {
  if (icons_.empty() || k >= icons_.size()) return;
  const double w = eng::engine().letterbox.content_width;
  auto set_scale = [](eng::Node& n, double s) { n.x_scale = n.y_scale = static_cast<float>(s); };
  set_scale(*icons_[k], scale_at(screen_x(*icons_[k]), w));
  const double half = size_x_ / 2.0;
  for (size_t j = k + 1; j < icons_.size(); ++j) {
    const eng::Node& prev = *icons_[j - 1];
    const double xp = screen_x(prev);
    // The scale is taken at a full icon width from the neighbour, because the real centre depends
    // on the scale itself. For a width of 100 and scales 0.8 and 0.6, the centres end up 40 + kGap
    // + 30 apart.
    const double s = scale_at(xp + size_x_, w);
    set_screen_x(*icons_[j], xp + half * prev.x_scale + kGap + half * s);
    set_scale(*icons_[j], s);
  }
  // The test comes before the decrement, so the unsigned index runs from k - 1 down to 0 and the
  // loop is skipped when k is 0.
  for (size_t j = k; j-- > 0;) {
    const eng::Node& next = *icons_[j + 1];
    const double xn = screen_x(next);
    const double s = scale_at(xn - size_x_, w);
    set_screen_x(*icons_[j], xn - half * next.x_scale - kGap - half * s);
    set_scale(*icons_[j], s);
  }
}

// Keeps the first icon from resting right of the middle and the last from resting left of it. The
// end that overshot is pinned to the middle and becomes the anchor, so the glide continues from
// there. Returns whether there is spring velocity left to glide on.
bool CrossPromo::spring_at_ends() {
  if (icons_.empty()) return false;
  const double middle = eng::engine().letterbox.content_width / 2.0;
  const size_t last = icons_.size() - 1;
  if (screen_x(*icons_.front()) > middle) {
    anchor_ = 0;
    set_screen_x(*icons_.front(), middle);
    layout(0);
    velocity_ = -kSpringVelocity;
  } else if (screen_x(*icons_[last]) < middle) {
    anchor_ = last;
    set_screen_x(*icons_[last], middle);
    layout(last);
    velocity_ = kSpringVelocity;
  } else {
    return false;
  }
  // A single icon is both ends: it rests in the middle.
  if (last == 0) velocity_ = 0;
  return velocity_ != 0;
}

bool CrossPromo::on_icon_touch(size_t index, const eng::TouchEvent& ev) {
  if (index >= icons_.size()) return true;
  // A touch takes over from a running glide, which would otherwise keep moving the row under the
  // finger.
  stop_glide();
  auto& e = eng::engine();
  eng::Image& icon = *icons_[index];
  switch (ev.phase) {
    case eng::TouchPhase::Began: {
      e.touch.set_focus(icon, ev.finger);
      const auto local = icon.to_local({ev.x, ev.y});
      grab_x_ = local ? local->x : 0;
      touch_start_x_ = ev.x;
      touch_start_y_ = ev.y;
      touch_start_ms_ = e.now_ms();
      touch_strayed_ = false;
      anchor_ = index;
      velocity_ = 0;
      touching_ = index;
      break;
    }
    case eng::TouchPhase::Moved: {
      if (touching_ != index) break;
      // Stays set until the next touch begins, so dragging away and coming back to the start does
      // not count as a tap.
      if (std::hypot(ev.x - touch_start_x_, ev.y - touch_start_y_) >= kTapDistance) touch_strayed_ = true;
      const double middle = e.letterbox.content_width / 2.0;
      set_screen_x(icon, ev.x - grab_x_);
      layout(index);
      // The first correction lays out the whole row again, so the check of the last icon reads the
      // new positions.
      if (screen_x(*icons_.front()) > middle) {
        set_screen_x(*icons_.front(), middle);
        layout(0);
      }
      if (screen_x(*icons_.back()) < middle) {
        set_screen_x(*icons_.back(), middle);
        layout(icons_.size() - 1);
      }
      break;
    }
    case eng::TouchPhase::Ended: {
      if (touching_ != index) break;
      e.touch.clear_focus(ev.finger);
      touching_.reset();
      const double dx = ev.x - touch_start_x_;
      const double held_ms = e.now_ms() - touch_start_ms_;
      const bool still = !touch_strayed_ && std::hypot(dx, ev.y - touch_start_y_) < kTapDistance;
      if (icon.hit(ev.x, ev.y) && still && held_ms <= kTapMaxMs) {
        playSound("button");
        velocity_ = 0;
        if (item_callback_) {
          auto callback = item_callback_;  // the callback may destroy the strip
          // Passes the 1-based number in list_, not the index in icons_. No member may be used
          // after this call.
          callback(std::stoi(icon.tag));
        }
      } else {
        // The lower bound on the time keeps a very short touch from giving a huge or infinite
        // speed. Above that bound, 120 units in 300 ms give 0.4 units per millisecond.
        const double duration = std::max(held_ms, kMinFlickMs);
        velocity_ = dx / duration;
        start_glide();
      }
      break;
    }
    case eng::TouchPhase::Cancelled:
      if (touching_ == index) {
        e.touch.clear_focus(ev.finger);
        touching_.reset();
      }
      break;
  }
  return true;
}

void CrossPromo::start_glide() {
  // One listener at most, so a second call cannot double the speed. velocity_ and anchor_ are set
  // beforehand.
  if (glide_listener_ || icons_.empty()) return;
  glide_listener_ = eng::engine().frame_listeners.add([this](double) {
    glide_frame();
    return false;
  });
}

void CrossPromo::stop_glide() {
  // The strip may be torn down after the engine, hence the check that it still exists.
  if (glide_listener_ && eng::Engine::exists()) eng::engine().frame_listeners.remove(glide_listener_);
  glide_listener_ = {};
}

// Moves by a fixed step per frame, not by elapsed time, and applies friction after the move. The
// layout has to precede spring_at_ends, which reads where both ends have landed.
void CrossPromo::glide_frame() {
  if (icons_.empty() || !anchor_ || *anchor_ >= icons_.size()) {
    velocity_ = 0;
    stop_glide();
    return;
  }
  eng::Node& anchor = *icons_[*anchor_];
  set_screen_x(anchor, screen_x(anchor) + kGlideStep * velocity_);
  velocity_ *= kFriction;
  bool done = false;
  if (std::fabs(velocity_) < kStopBelow) {
    velocity_ = 0;
    done = true;
  }
  layout(*anchor_);
  // Hitting an end springs back, and the glide goes on at the spring's velocity.
  if (spring_at_ends()) done = false;
  if (done || velocity_ == 0) stop_glide();
}

// Runs once per strip: the chance is spent before the checks, so an early return uses it up too.
// The version file must already be written, since its cross_dialog switch is read here.
void CrossPromo::offer_chance() {
  if (offer_used_) return;
  offer_used_ = true;
  if (eu_policy::load_eu_privacy() == 1) return;
  auto version = version_record();
  if (!version || !version->contains("cross_dialog") || !flag_one((*version)["cross_dialog"])) return;
  auto saved = saved_list();
  if (!saved) return;
  json used = json::object();
  if (fileExists(kCrossPromoUsedFile))
    if (auto record = Load(kCrossPromoUsedFile); record && record->is_object()) used = *record;
  // Reads used by reference, so calling it again after the record is emptied sees every flagged
  // game as new.
  auto candidates = [&] {
    std::vector<const CrossPromoGame*> out;
    for (const auto& g : *saved)
      if (g.cross_dialog && !used.contains(g.app_id)) out.push_back(&g);
    return out;
  };
  auto pick = candidates();
  const bool any_offerable =
      std::any_of(saved->begin(), saved->end(), [](const CrossPromoGame& g) { return g.cross_dialog; });
  // Once all flagged games have been offered, the round starts again: with A and B both used, the
  // record is emptied and both are candidates. When no game is flagged, the record is left alone.
  if (pick.empty() && any_offerable) {
    used = json::object();
    Save(used, kCrossPromoUsedFile);
    pick = candidates();
  }
  if (pick.empty()) return;
  auto& e = eng::engine();
  e.random.seed(static_cast<uint64_t>(now_seconds()));
  const CrossPromoGame& game = *pick[static_cast<size_t>(e.random_range(1, static_cast<int>(pick.size())) - 1)];
  // Empty when store_address refuses the address; the alert still appears, but Yes then does
  // nothing.
  const auto address = store_address(game.url_store, settings().targetPlatform, scheme_for(settings().server_url));
  // Recorded before the alert is answered, so a cancelled offer counts as used. A game without an
  // id is not recorded and stays a candidate.
  if (!game.app_id.empty()) {
    used[game.app_id] = true;
    Save(used, kCrossPromoUsedFile);
  }
  // TRANSLATORS: the title is the other game's name; the line break stays.
  e.show_alert(game.app_name, eng::tr("FREE for a limited time!\nTry it now?"), {eng::tr("Cancel"), eng::tr("Yes")}, [address](int button) {
    if (button == 2 && address)  // the store page leaves the app: behind the gate
      parental_gate::show_dialog(
          parental_gate::DialogOptions{.success_callback = [address] { eng::engine().system.open_url(*address); }});
  });
}

}  // namespace tavimo
