#include "decorating/plate.h"

#include <memory>
#include <optional>
#include <string>

#include "decorating/selector.h"
#include "engine/context/engine.h"
#include "shell/sound.h"
#include "shell/utils.h"
#include "ui/remove.h"

namespace tavimo {

namespace {

constexpr float kPlateX = 160, kPlateY = 290;

// Takes the plate scene and its backdrop off the screen.
void remove_scene(GameState& state) {
  PlateScene& p = state.plate_scene;
  for (auto* slot : {&state.backdrop, &p.shadow, &p.plate, &p.popcorn}) ui::remove_object(*slot);
}

eng::ImagePtr add_image(eng::ImagePtr& slot, const std::string& name, eng::Group& layer, const std::string& file,
                        float w, float h, float x, float y) {
  auto img = eng::Image::create(file, w, h);
  img->name = name;
  img->x = x;
  img->y = y;
  layer.insert(img);
  slot = img;
  return img;
}

}  // namespace

void setup_plate_step(GameState& state) {
  // A scene left over from before would otherwise stay on screen unreachable once its place is
  // taken by the new one.
  remove_scene(state);
  add_image(state.backdrop, "scene_bg", *state.layers.back_group, "images/bg_scene3.png", kBackdropWidth,
            kBackdropHeight, 160, 240);
  add_image(state.plate_scene.shadow, "plate_shadow", *state.layers.back_group, "images/plate_shadow.png", 285, 284,
            kPlateX, kPlateY);
  add_image(state.plate_scene.plate, "plate", *state.layers.back_group, "images/plate_1.png", 266, 266, kPlateX,
            kPlateY);
  auto popcorn = add_image(state.plate_scene.popcorn, "popcorn", *state.layers.eat_group, "images/popcorn_plate.png",
                           209, 195, kPlateX, kPlateY);
  popcorn->rotation = static_cast<float>(eng::engine().random_range(0, 360));
}

void set_plate(GameState& state, int k) {
  ui::remove_object(state.plate_scene.plate);
  playSound("button");
  add_image(state.plate_scene.plate, "plate", *state.layers.back_group, "images/plate_" + std::to_string(k) + ".png",
            266, 266, kPlateX, kPlateY);
}

void clear_plate_step(GameState& state) { remove_scene(state); }

namespace {

// Step 3: the plate scene with the bar of plates. Home puts the bar away with the top row shown.
class PlateStep final : public Step {
 public:
  explicit PlateStep(GameState& g) : g_(g) {}
  void set_up() override {
    setup_plate_step(g_);
    open_item_bar(g_, 3);
  }
  void tear_down() override {
    clear_item_selector(g_);
    // With true only the bar is hidden; the top row keeps whatever state it had.
    hide_item_selector(g_, true);
    clear_plate_step(g_);
  }
  // Only the buttons are rebuilt; the plate already chosen stays on the table.
  void resume() override { build_item_selector(g_, 3); }
  void reset() override {
    clear_item_selector(g_);
    show_item_selector(g_, false);
  }

 private:
  GameState& g_;
};

}  // namespace

std::shared_ptr<Step> make_plate_step(GameState& state) { return std::make_shared<PlateStep>(state); }

}  // namespace tavimo
