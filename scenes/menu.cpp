#include "scenes/menu.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "ads/crosspromo.h"
#include "ads/lib_ads.h"
#include "engine/core/translations.h"
#include "engine/context/engine.h"
#include "shell/database.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/sound.h"
#include "shell/utils.h"
#include "ui/lib_loading.h"
#include "ui/parental_gate.h"
#include "ui/toggle.h"
#include "ui/ui.h"
#include "ui/ui_effects.h"

namespace tavimo {

namespace {

constexpr double kSecondsPerDay = 86400;
constexpr float kStripPanelWidth = 360;
// Beside the picture on a screen with at least this much room at each side.
constexpr float kWideSideRoom = 80;
// Clear of the start button's ring.
constexpr float kPrivacyX = 150;
constexpr float kWideLogoLeft = 70, kWidePrivacyX = 352, kWideMusicX = -12;

// The squash-and-stretch of a press.
ui_effects::BounceParams press_bounce(std::function<void()> done) {
  ui_effects::BounceParams p;
  // The lists pair up by position: 100 ms to 1.2, 50 ms to 0.9 and so on, 300 ms in all. The last
  // scale is 1, so the node ends at its own size.
  p.times = {100, 50, 50, 50, 50};
  p.scales = {1.2f, 0.9f, 1.1f, 0.95f, 1};
  p.callback = std::move(done);
  return p;
}

eng::ImagePtr image(eng::Group& parent, const std::string& name, const std::string& file, float w, float h) {
  auto img = eng::Image::create("menu/" + file, w, h);
  img->name = name;
  parent.insert(img);
  return img;
}

class MenuScene : public eng::Scene {
 public:
  void create(eng::Group& view) override {
    auto bg = image(view, "background", "bg.png", kBackdropWidth, kBackdropHeight);
    bg->x = 160;
    bg->y = 240;

    auto logo = image(view, "title_picture", "logo.png", 154, 152);
    logo->set_reference_point(eng::RefPoint::TopLeft);

    auto privacy = image(view, "privacy_link", "privacy.png", 93, 27);
    privacy->set_reference_point(eng::RefPoint::BottomCenter);
    privacy->on_touch = [](const eng::TouchEvent& ev) {
      if (ev.phase == eng::TouchPhase::Began) open_privacy_link();
      return true;
    };

    auto strip_bg = image(view, "strip_background", "crosspromotion_bg.png", kStripPanelWidth, 118);
    strip_bg->set_reference_point(eng::RefPoint::BottomCenter);
    strip_bg->x = 160;

    auto caption = image(view, "strip_caption", "firstscreen_download_more.png", 119, 11);
    caption->set_reference_point(eng::RefPoint::BottomCenter);
    caption->x = 160;

    ui::ButtonOptions start;
    start.defaultSrc = "menu/button_start.png";
    start.defaultX = 97;
    start.defaultY = 97;
    start.multiClick = true;
    start.x = 247;
    start.onRelease = [this](const eng::TouchEvent&) {
      on_start_pressed();
      return true;
    };
    start_button_ = ui::newButton(start);
    start_button_->name = "start_button";
    view.insert(start_button_);

    toggle::ToggleOptions music;
    music.on = "menu/button_sound_11.png";
    music.onWidth = 55;
    music.onHeight = 55;
    music.off = "menu/button_sound_12.png";
    music.offWidth = 55;
    music.offHeight = 55;
    const MenuState* state = menu_state();
    music.state = state ? state->music_on : true;
    music.callback = [this](toggle::Toggle&) { on_music_toggled(); };
    music_toggle_ = toggle::new_(music);
    music_toggle_->name = "music_toggle";
    music_toggle_->x = 35;
    view.insert(music_toggle_);

    auto version = eng::Text::create(settings().app_version, 8);
    version->name = "version_text";
    version->set_reference_point(eng::RefPoint::BottomLeft);
    view.insert(version);

    // Filled by the cross-promotion strip.
    auto strip = eng::Group::create();
    strip->name = "promotion_strip";
    view.insert(strip);
    crosspromo_ = std::make_unique<CrossPromo>();
    crosspromo_->init(CrossPromoParams{.size_x = 58.5f,
                                       .size_y = 81,
                                       .parent_group = strip,
                                       .item_callback =
                                           [this](int game) {
                                             parental_gate::show_dialog(
                                                 parental_gate::DialogOptions{.success_callback = [this, game] {
                                                   if (crosspromo_) crosspromo_->openDownloadURL(game);
                                                 }});
                                           },
                                       .start_x = 29});

    // Against the visible edges, at the start and after every change of the screen's size.
    const auto weak = [](const eng::NodePtr& n) { return std::weak_ptr<eng::Node>(n); };
    eng::engine().relayout.place(
        view.id(),
        [logo = weak(logo), privacy = weak(privacy), strip_bg = weak(strip_bg), caption = weak(caption),
         start = weak(start_button_), music = weak(music_toggle_), version = weak(version), strip = weak(strip)] {
          const eng::Bounds v = eng::engine().visible();
          const float bottom = static_cast<float>(calcYBottom(480));
          const auto at = [](const std::weak_ptr<eng::Node>& node, std::optional<float> x, float y) {
            if (auto n = node.lock()) {
              if (x) n->x = *x;
              n->y = y;
            }
          };
          // A wide screen has room beside the picture: the sound button and "Privacy" step
          // off the mascot's bucket into it, and the logo stays near the picture.
          const bool wide = -v.x_min >= kWideSideRoom;
          at(logo, wide ? -kWideLogoLeft : v.x_min - 1, v.y_min - 1);
          at(privacy, wide ? kWidePrivacyX : kPrivacyX, bottom - 109);
          at(music, wide ? kWideMusicX : 35, static_cast<float>(calcYBottom(460 - 118)));
          at(strip_bg, {}, bottom);
          // The "More games" panel reaches both sides of a wide screen.
          if (auto panel = strip_bg.lock()) panel->x_scale = std::max(1.0f, v.width() / kStripPanelWidth);
          at(caption, {}, bottom - 85);
          at(start, {}, static_cast<float>(calcYBottom(314)));
          at(version, v.x_min + 2, v.y_max);
          at(strip, {}, static_cast<float>(calcYBottom(455)));
        });
  }

  void enter() override {
    MenuState* state = menu_state();
    if (!state) return;
    music_toggle_->setState(state->music_on);
    // Raised on each entry, so a lock left by the last start press cannot outlast the visit to the
    // game.
    state->menu_ready = true;
    start_idle_bounce();
    check_rate_reminder();
  }

  void destroy() override {
    crosspromo_.reset();
    stop_waiting();
  }

  void exit() override {
    stop_waiting();
    MenuState* state = menu_state();
    if (!state) return;
    state->music_on = music_toggle_->state;
    state->returned_to_menu = true;
  }

 private:
  void on_start_pressed() {
    MenuState* state = menu_state();
    if (!state || !state->menu_ready) return;
    state->menu_ready = false;
    playSound("button_start");
    std::weak_ptr<ui::Button> weak = start_button_;
    ui_effects::bounce(start_button_, press_bounce([this, weak] {
                         if (weak.lock()) start_when_ready();
                       }));
  }

  // Into the game once the steps' resources are in; until then loading dots over the button.
  // An alert on the screen (the exit question, a reminder) holds the start until it closes: the
  // game does not begin behind it. A menu that has left, or a run asked to end, drops the press.
  void start_when_ready() {
    auto& e = eng::engine();
    if (e.scenes.current() != this || e.system.exit_requested()) {
      stop_waiting();
      return;
    }
    const bool ready = e.system.package_ready(kGamePackage);
    if (!ready || e.alerts.is_open()) {
      if (!ready && !waiting_dots_) {
        waiting_dots_ = lib_loading::new_loading_dots();
        waiting_dots_->name = "start_loading_dots";
        waiting_dots_->x = start_button_->x;
        waiting_dots_->y = start_button_->y - kWaitingDotsAbove;
        if (eng::Group* parent = start_button_->parent()) parent->insert(waiting_dots_);
      }
      waiting_timer_ = e.timers.after(
          kReadyCheckMs, [this] { start_when_ready(); }, start_button_->id());
      return;
    }
    stop_waiting();
    lib_ads::show_interstitial("play_button");
    e.scenes.go_to("game");
    e.timers.after(
        100,
        [] {
          if (MenuState* s = menu_state()) s->menu_ready = true;
        },
        start_button_->id());
  }

  // A press left waiting when the menu goes is dropped with its dots.
  void stop_waiting() {
    if (waiting_timer_ && eng::Engine::exists()) eng::engine().timers.cancel(waiting_timer_);
    waiting_timer_ = {};
    if (waiting_dots_) waiting_dots_->destroy();
    waiting_dots_.reset();
  }

  // A pause at rest, then a squash-and-stretch, again and again until another bounce replaces it.
  void start_idle_bounce() {
    ui_effects::BounceParams p;
    // Each time goes with one x and one y scale, so the three lists must keep the same length. The
    // first pair holds the button at rest for 2000 ms, and the movement takes 650 ms. The axes
    // work against each other: 1.2 wide goes with 0.9 high, then the reverse.
    p.times = {2000, 150, 150, 125, 125, 100};
    p.scales_x = std::vector<float>{1, 1.2f, 0.9f, 1.1f, 0.95f, 1};
    p.scales_y = std::vector<float>{1, 0.9f, 1.2f, 0.95f, 1.1f, 1};
    p.loop = true;
    ui_effects::bounce(start_button_, p);
  }

  void on_music_toggled() {
    // Two quick presses with the music on end at on again, and the sound calls run once, for that
    // last state.
    std::weak_ptr<toggle::Toggle> weak = music_toggle_;
    // A touch during the bounce replaces it, so only the final state is applied.
    ui_effects::bounce(music_toggle_, press_bounce([weak] {
                         if (auto t = weak.lock()) apply_music_toggle(*t);
                       }));
  }

  static void apply_music_toggle(const toggle::Toggle& t) {
    if (t.state)
      resumeSound(kMusicChannel);
    else
      pauseSound(kMusicChannel);
    // Played for both states, after the switch: only the music channel is paused, so the click is
    // heard when the music goes off too.
    playSound("button");
  }

  static void open_privacy_link() {
    const MenuState* state = menu_state();
    if (!state || !state->menu_ready) return;
    parental_gate::show_dialog(parental_gate::DialogOptions{
        .success_callback =
            [] {
              eng::engine().show_alert(
                  eng::tr("Confirm"), eng::tr("Would you like to visit our Privacy Policy webpage?"), {eng::tr("No"), eng::tr("Yes")}, [](int index) {
                    if (index == 2) eng::engine().system.open_url(settings().privacy_site + "/privacy-policy.shtml");
                  });
            },
        .fail_callback = nullptr});
  }

  static void check_rate_reminder() {
    database::new_record();
    const MenuState* state = menu_state();
    if (!state || !state->returned_to_menu) return;
    const auto rate = database::getRateDialog();
    auto& e = eng::engine();
    const int64_t now = e.clock.wall_seconds();
    if (rate.choice != 1 || !rate.date) return;
    if (static_cast<double>(*rate.date) + kSecondsPerDay * settings().rate_after_days > static_cast<double>(now))
      return;
    const Settings& s = settings();
    e.show_alert(eng::tr(s.rate_dialog_title), eng::tr(s.rate_dialog_message), {eng::tr("Rate"), eng::tr("Remind me later")}, [](int index) {
      if (index == 1) {
        // The store page leaves the app: behind the gate. A failed gate stores nothing, as any
        // other way of closing the reminder.
        parental_gate::show_dialog(parental_gate::DialogOptions{.success_callback = [] {
          auto& eng_ = eng::engine();
          if (!settings().ReviewURL.empty()) eng_.system.open_url(settings().ReviewURL);
          database::setRateDialog(2, eng_.clock.wall_seconds());
        }});
      } else if (index == 2) {
        database::setRateDialog(1, eng::engine().clock.wall_seconds());
      }
    });
  }

  static constexpr double kReadyCheckMs = 100;
  // Above the button, on the sky, where they stand out (below it the strip's board is the same orange).
  static constexpr float kWaitingDotsAbove = 62;  // from the button's centre

  ui::ButtonPtr start_button_;
  lib_object::LayeredObjectPtr waiting_dots_;
  eng::TimerId waiting_timer_;
  toggle::TogglePtr music_toggle_;
  std::unique_ptr<CrossPromo> crosspromo_;
};

}  // namespace

// The engine owns the state, so the pointer must not be kept beyond the engine's life. Callers
// test for nullptr, which means there is no engine.
MenuState* menu_state() { return eng::Engine::exists() ? &eng::engine().locals.get<MenuState>() : nullptr; }

void register_menu_scene(eng::Scenes& scenes) {
  if (Shell* shell = run_shell())
    shell->add_state_provider([](nlohmann::json& j) {
      const MenuState* m = menu_state();
      if (!m) return;
      j["menu_ready"] = m->menu_ready;
      j["music_on"] = m->music_on;
      j["returned_to_menu"] = m->returned_to_menu;
    });
  scenes.register_scene("menu", [] { return std::make_unique<MenuScene>(); });
}

}  // namespace tavimo
