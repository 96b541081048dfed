#include "decorating/photo.h"

#include <memory>
#include <optional>
#include <string>

#include "engine/core/translations.h"
#include "engine/context/engine.h"
#include "shell/settings.h"
#include "shell/sound.h"
#include "ui/parental_gate.h"

namespace tavimo {

namespace {

void show_photo_result(const std::optional<std::string>& photo) {
  auto& e = eng::engine();
  if (photo && e.system.can_offer_files()) {
    // Where there is no photo library (a web page) the saved picture is also offered as a file,
    // past the parental gate: the download leads out of the app.
    e.show_alert(eng::tr("Success"), eng::tr(settings().gallery_save_message), {eng::tr("OK"), eng::tr("Download")}, [path = *photo](int button) {
      if (button != 2) return;
      parental_gate::show_dialog(
          parental_gate::DialogOptions{.success_callback = [path] { eng::engine().system.offer_file(path); }});
    });
  } else if (photo) {
    e.show_alert(eng::tr("Success"), eng::tr(settings().gallery_save_message), {eng::tr("OK")}, [](int) {});
  } else
    e.show_alert(eng::tr("Photo not saved"), eng::tr("The photo could not be saved."), {eng::tr("OK")}, [](int) {});
}

}  // namespace

// Everything happens in this one handler: the screen is not redrawn between the steps, so the
// player never sees the buttons go or the logo come.
void save_photo(GameState& state) {
  auto& e = eng::engine();
  state.set_picture_buttons_visible(false);
  auto logo = eng::Image::create("logo_small.png", 103, 85);
  logo->name = "logo_small";
  logo->set_reference_point(eng::RefPoint::TopLeft);
  const eng::Bounds screen = e.visible();
  logo->x = screen.x_min;
  logo->y = screen.y_min;
  logo->set_layer(eng::stage_layer::kPhoto);
  e.stage->insert(logo);
  state.frame.hide_banner();

  // Only the read-back happens here; the answer comes once the photo is written. "Success" only
  // for a photo saved whole; a full or failing library says so. The answer touches nothing but
  // the engine, so it may come after the scene has gone.
  struct Answer {
    bool in_handler = true;
    std::optional<std::optional<std::string>> photo;
  };
  auto answer = std::make_shared<Answer>();
  e.system.capture_to_photos([answer](const std::optional<std::string>& photo) {
    if (answer->in_handler)
      answer->photo = photo;  // an answer at once still comes after the screen is back
    else
      show_photo_result(photo);
  });

  state.frame.restore_banner();
  playSound("camera");
  // Made after the capture, so it is not in the picture.
  auto flash = eng::Rect::create(780, 780, {1, 1, 1, 1});
  flash->name = "photo_flash";
  flash->set_reference_point(eng::RefPoint::TopLeft);
  flash->x = -100;
  flash->y = -100;
  flash->set_layer(eng::stage_layer::kPhoto);
  e.stage->insert(flash);
  eng::TweenOptions fade;
  fade.time_ms = 800;
  std::weak_ptr<eng::Rect> weak = flash;
  fade.on_complete = [weak] {
    if (auto f = weak.lock()) f->remove_self();
  };
  e.tweens.to(flash, {.alpha = 0.0f}, fade);
  state.set_picture_buttons_visible(true);
  logo->remove_self();
  answer->in_handler = false;
  if (answer->photo) show_photo_result(*answer->photo);
}

}  // namespace tavimo
