#include "decorating/plate.h"

#include <memory>
#include <optional>
#include <string>

#include "decorating/selector.h"
#include "engine/context/engine.h"
#include "shell/sound.h"
#include "shell/utils.h"

namespace tavimo {

namespace {

constexpr float kPlateX = 160, kPlateY = 290;
const char* const kSceneObjects[] = {"scene_bg", "plate_shadow", "plate", "popcorn"};

eng::ImagePtr add_image(GameState& state, const std::string& name, eng::Group& layer, const std::string& file, float w,
                        float h, float x, float y) {
  auto img = eng::Image::create(file, w, h);
  img->name = name;
  img->x = x;
  img->y = y;
  layer.insert(img);
  state.objects[name] = img;
  return img;
}

}  // namespace

void setup_plate_step(GameState& state) {
  // A scene left over from before would otherwise stay on screen unreachable once its name is
  // taken by the new one.
  for (const char* name : kSceneObjects) state.remove_object(name);
  add_image(state, "scene_bg", *state.layers.back_group, "images/bg_scene3.png", kBackdropWidth, kBackdropHeight, 160,
            240);
  add_image(state, "plate_shadow", *state.layers.back_group, "images/plate_shadow.png", 285, 284, kPlateX, kPlateY);
  add_image(state, "plate", *state.layers.back_group, "images/plate_1.png", 266, 266, kPlateX, kPlateY);
  auto popcorn =
      add_image(state, "popcorn", *state.layers.eat_group, "images/popcorn_plate.png", 209, 195, kPlateX, kPlateY);
  popcorn->rotation = static_cast<float>(eng::engine().random_range(0, 360));
}

void set_plate(GameState& state, int k) {
  state.remove_object("plate");
  playSound("button");
  add_image(state, "plate", *state.layers.back_group, "images/plate_" + std::to_string(k) + ".png", 266, 266, kPlateX,
            kPlateY);
}

void clear_plate_step(GameState& state) {
  for (const char* name : kSceneObjects) state.remove_object(name);
}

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
    hide_item_selector(g_, true);
    clear_plate_step(g_);
  }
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
