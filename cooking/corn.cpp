#include "cooking/corn.h"

#include <array>
#include <memory>
#include <optional>

#include "cooking/bowl_physics.h"
#include "engine/context/engine.h"
#include "items/items.h"
#include "shell/sound.h"
#include "shell/utils.h"
#include "ui/remove.h"
#include "ui/touch_module.h"

namespace tavimo {

namespace {

// Column of each cob row, by row within its third of the catalogue.
constexpr std::array<int, 11> bottom_row_columns = {4, 5, 6, 7, 8, 9, 3, 2, 10, 11, 1};
constexpr std::array<int, 11> top_row_columns = {8, 7, 6, 5, 4, 3, 9, 10, 2, 1, 11};
constexpr std::array<int, 11> middle_row_columns = {6, 7, 5, 4, 8, 9, 3, 2, 10, 11, 1};

constexpr eng::Point kCob{160, 200};         // bottom centre of the cob
constexpr eng::Point kBowlBottom{160, 400};  // bottom centre of the bowl
constexpr float kBowlWidth = 259, kBowlHeight = 136;

eng::Engine& E() { return eng::engine(); }
int rr(int lo, int hi) { return E().random_range(lo, hi); }

struct CornStep final : Step, std::enable_shared_from_this<CornStep> {
  explicit CornStep(GameState& g) : game(g) {}

  void set_up() override { setup(weak_from_this()); }
  void tear_down() override { clear(); }
  void next() override { clear(); }
  // A kernel still on the cob, the lowest catalogue row first.
  std::optional<eng::Point> next_hint() const override {
    for (const auto& kernel : cob_kernels)
      if (kernel && !kernel->removed()) return eng::Point{kernel->x, kernel->y};
    return std::nullopt;
  }

  GameState& game;
  // The step's objects; its backdrop is the shared one.
  eng::ImagePtr bowl_shadow, bowl_back, bowl_front, cob;
  // Position k - 1 holds the kernel of catalogue row k; a tapped kernel stays as a removed image.
  std::vector<eng::ImagePtr> cob_kernels;

  eng::ImagePtr add_object(eng::ImagePtr& slot, const char* name, const std::string& file, float w, float h, float x,
                           float y, eng::Group& layer, bool bottom_centre = false) {
    auto image = eng::Image::create(file, w, h);
    image->name = name;
    if (bottom_centre) image->set_reference_point(eng::RefPoint::BottomCenter);
    image->x = x;
    image->y = y;
    layer.insert(image);
    slot = image;
    return image;
  }

  void remove_objects() {
    for (auto* slot : {&game.backdrop, &bowl_shadow, &bowl_back, &bowl_front, &cob}) ui::remove_object(*slot);
  }

  void add_kernel(int row, float x, float y, std::weak_ptr<CornStep> self) {
    const Item& it = item_at(row);
    auto kernel =
        eng::Image::create(it.image_file_name, static_cast<float>(it.image_width), static_cast<float>(it.image_height));
    kernel->x = x + static_cast<float>(it.offset_x);
    kernel->y = y + static_cast<float>(it.offset_y);
    game.layers.back_group->insert(kernel);
    kernel->on_touch = [self, row](const eng::TouchEvent& ev) {
      auto step = self.lock();
      return step && step->touchCorn(row, ev);
    };
    cob_kernels[row - 1] = kernel;
  }

  void setup(std::weak_ptr<CornStep> self) {
    clear_cob();
    remove_objects();
    game.frame.hide_item_selector(true);
    game.kernels_left = 1;

    eng::Group& back = *game.layers.back_group;
    eng::Group& bowl = *game.layers.bowl_group;
    add_object(game.backdrop, "scene_bg", "images/bg_scene1.png", kBackdropWidth, kBackdropHeight, 160, 240, back);
    add_object(bowl_shadow, "bowl_shadow", "images/bg_scene_shadow.png", 145, 50, kBowlBottom.x, kBowlBottom.y, bowl);
    add_object(bowl_back, "bowl_back", "images/bowl_b.png", kBowlWidth, kBowlHeight, kBowlBottom.x, kBowlBottom.y, bowl,
               true);
    auto front = add_object(bowl_front, "bowl_front", "images/bowl_f.png", kBowlWidth, kBowlHeight, kBowlBottom.x,
                            kBowlBottom.y, bowl, true);
    auto corn = add_object(cob, "corn", "images/corn_empty.png", 250, 70, kCob.x, kCob.y, back, true);

    // Later kernels lie over earlier ones: each row runs from its outer columns inwards.
    cob_kernels.assign(cob_kernel_count, nullptr);
    for (int j = 11; j >= 1; --j) add_kernel(j, kCob.x - 126 + 22.0f * bottom_row_columns[j - 1], kCob.y - 8, self);
    for (int j = 11; j >= 1; --j) add_kernel(11 + j, kCob.x - 124 + 21.0f * top_row_columns[j - 1], kCob.y - 60, self);
    for (int j = 11; j >= 1; --j)
      add_kernel(22 + j, kCob.x - 137 + 22.6f * middle_row_columns[j - 1], kCob.y - 34, self);

    auto& physics = E().physics;
    physics.start();
    physics.set_gravity(eng::Physics::kDefaultGravityX, eng::Physics::kDefaultGravityY);
    // The outline is drawn about the picture's centre; the bowl stands on its bottom centre.
    auto fixtures = bowl_physics::physicsData(1).get("bowl_f");
    for (auto& f : fixtures)
      for (auto& p : f.polygon) p.y -= kBowlHeight / 2;
    physics.add_body(front, eng::BodyType::Static, fixtures);

    game.kernels_left = cob_kernel_count;

    // On the cob's kernels, which stand where the content puts them on every screen. The later
    // hints wait on the cob, so a tear-down before they are due cancels them.
    const auto hint = [](float x, float y) { touch_module::start(x, y); };
    hint(100, 150);
    E().timers.after(
        200, [hint] { hint(150, 170); }, corn->id());
    E().timers.after(
        400, [hint] { hint(200, 140); }, corn->id());
  }

  bool touchCorn(int row, const eng::TouchEvent& ev) {
    if (ev.phase != eng::TouchPhase::Began) return false;
    eng::ImagePtr kernel = cob_kernels.empty() ? nullptr : cob_kernels[row - 1];
    if (!kernel || kernel->removed()) return false;
    kernel->on_touch = nullptr;
    playSound("corn_" + std::to_string(rr(1, 3)));

    auto& physics = E().physics;
    eng::Group& bowl = *game.layers.bowl_group;
    for (int i = 0; i < 4; ++i) {
      const Item& it = item_at(cob_kernel_count + rr(1, 3));
      auto piece = eng::Image::create(it.image_file_name, static_cast<float>(it.image_width),
                                      static_cast<float>(it.image_height));
      piece->x = ev.x;
      piece->y = ev.y;
      piece->rotation = static_cast<float>(rr(0, 360));
      // Between the bowl's back and front, under the kernels that fell before it.
      bowl.insert(piece, 2);
      eng::FixtureDef f;
      f.radius = static_cast<float>(it.image_height) / 2 - 3;
      f.density = 0.1f;
      f.friction = 0.7f;
      f.bounce = 0.1f;
      const auto body = physics.add_body(piece, eng::BodyType::Dynamic, {f});
      float spin = rr(5, 20) / 100.0f;
      if (rr(1, 2) == 2) spin = -spin;
      const float ix = rr(-5, 5) / 100.0f, iy = rr(-15, 5) / 100.0f;
      physics.apply_linear_impulse(body, ix, iy, piece->x, piece->y);
      physics.apply_angular_impulse(body, spin);
      game.corn_pieces.push_back(piece);
    }

    kernel->remove_self();
    --game.kernels_left;
    if (game.kernels_left < 1) {
      playSound("success_2");
      game.frame.update_nav_buttons();
    }
    return true;
  }

  void clear_cob() {
    // A tapped kernel keeps its slot, so removed ones are skipped here.
    for (auto& kernel : cob_kernels)
      if (kernel && !kernel->removed()) {
        kernel->on_touch = nullptr;
        kernel->remove_self();
      }
    cob_kernels.clear();
  }

  void clear() {
    E().physics.stop();
    for (auto& piece : game.corn_pieces)
      if (piece) piece->remove_self();
    game.corn_pieces.clear();
    clear_cob();
    remove_objects();
  }
};

}  // namespace

std::shared_ptr<Step> make_corn_step(GameState& state) { return std::make_shared<CornStep>(state); }

}  // namespace tavimo
