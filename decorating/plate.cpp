#include "decorating/plate.h"

#include <string>

#include "shell/sound.h"
#include "engine/context/engine.h"

namespace tavimo {

namespace {

constexpr float kPlateX = 160, kPlateY = 290;
const char* const kSceneObjects[] = {"scene_bg", "plate_shadow", "plate", "popcorn"};

eng::ImagePtr add_image(GameState& state, const std::string& name, const std::string& layer, const std::string& file,
                        float w, float h, float x, float y) {
  auto img = eng::Image::create(file, w, h);
  img->name = name;
  img->x = x;
  img->y = y;
  state.layer(layer).insert(img);
  state.objects[name] = img;
  return img;
}

void setup_plate_step(GameState& state) {
  // A scene left over from before would otherwise stay on screen unreachable once its name is
  // taken by the new one.
  for (const char* name : kSceneObjects) state.remove_object(name);
  add_image(state, "scene_bg", "back_group", "images/bg_scene3.png", 360, 570, 160, 240);
  add_image(state, "plate_shadow", "back_group", "images/plate_shadow.png", 285, 284, kPlateX, kPlateY);
  add_image(state, "plate", "back_group", "images/plate_1.png", 266, 266, kPlateX, kPlateY);
  auto popcorn = add_image(state, "popcorn", "eat_group", "images/popcorn_plate.png", 209, 195, kPlateX, kPlateY);
  popcorn->rotation = static_cast<float>(eng::engine().random_range(0, 360));
}

}  // namespace

void set_plate(GameState& state, int k) {
  state.remove_object("plate");
  playSound("button");
  add_image(state, "plate", "back_group", "images/plate_" + std::to_string(k) + ".png", 266, 266, kPlateX, kPlateY);
}

void clear_plate_step(GameState& state) {
  for (const char* name : kSceneObjects) state.remove_object(name);
}

void install_plate_step(GameState& state) {
  GameState* s = &state;
  state.ops.setup_plate_step = [s] { setup_plate_step(*s); };
  state.ops.clear_plate_step = [s] { clear_plate_step(*s); };
}

}  // namespace tavimo
