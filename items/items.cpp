#include "items/items.h"

#include <cassert>

#include "engine/core/run_context.h"

namespace tavimo {
namespace {

const std::string kImages = "images/";

// A kernel on the cob, or a loose or popped kernel: a picture reached only by
// position. The cob art (art/images/corn_empty.svg) draws one slot per row
// from these sizes and offsets, so change both together.
Item corn_row(std::string name, std::string file, double w, double h, double ox = 0, double oy = 0) {
  Item it;
  it.name = std::move(name);
  it.step = 1;
  it.group = "back_group";
  it.image_file_name = kImages + file;
  it.image_width = w;
  it.image_height = h;
  it.offset_x = ox;
  it.offset_y = oy;
  return it;
}

Item top_level(std::string name, int step, std::string icon, std::optional<bool> selectable) {
  Item it;
  it.name = std::move(name);
  it.step = step;
  it.parent = "";
  it.group = "eat_group";
  it.image_file_name = kImages + icon;
  it.image_width = 48;
  it.image_height = 48;
  it.selectable = selectable;
  return it;
}

// A decoration listed in a category's menu; the icon fills the 120 x 120
// icon background of a menu slot.
Item menu_row(std::string name, std::string parent, std::string icon, std::vector<std::string> out, double w,
              double h) {
  Item it;
  it.name = std::move(name);
  it.step = 4;
  it.parent = std::move(parent);
  it.group = "eat_group";
  it.image_file_name = kImages + icon;
  it.image_width = 120;
  it.image_height = 120;
  it.selectable = true;
  for (auto& o : out) it.out_image.push_back(kImages + o);
  it.out_image_width = w;
  it.out_image_height = h;
  return it;
}

Item scaled(Item it, double lo, double hi) {
  it.random_scale = true;
  it.random_scale_min = lo;
  it.random_scale_max = hi;
  return it;
}

Item rotating(Item it) {
  it.random_rotate = true;
  return it;
}

Item with_sound(Item it, std::string sound) {
  it.fx_sound = std::move(sound);
  return it;
}

Item with_ref(Item it, std::string ref) {
  it.reference_point = std::move(ref);
  return it;
}

Item random_pick(Item it) {
  it.random_image = true;
  return it;
}

Item toy(std::string name, std::string icon, std::string out, double w, double h, bool rotate) {
  Item it = menu_row(std::move(name), "toy", std::move(icon), {std::move(out)}, w, h);
  it.group = "toy_group";
  it.reference_point = "center";
  it.random_rotate = rotate;
  return it;
}

// Each kind of decoration sounds like itself as it lands: a sauce squelches, a candy plops, a
// sticker pats down, a toy makes its own noise.
constexpr const char* kSauceSound = "sfx/sauce";
constexpr const char* kCandySound = "sfx/candy_drop";
constexpr const char* kStickerSound = "sfx/sticker";

std::vector<Item> build() {
  std::vector<Item> v;

  // 1..11: bottom row of the cob.
  v.push_back(corn_row("bottom_corn-1", "bottom_1.png", 29, 34, 0, 0.5));
  v.push_back(corn_row("bottom_corn-2", "bottom_2.png", 31, 34, 0, 0.5));
  v.push_back(corn_row("bottom_corn-3", "bottom_3.png", 32, 34, 0, -0.5));
  v.push_back(corn_row("bottom_corn-4", "bottom_4.png", 33, 33, 0, -1));
  v.push_back(corn_row("bottom_corn-5", "bottom_5.png", 34, 32, 0, -1.5));
  v.push_back(corn_row("bottom_corn-6", "bottom_6.png", 35, 30, 0, -2));
  v.push_back(corn_row("bottom_corn-7", "bottom_7.png", 29, 34, 0, 0));
  v.push_back(corn_row("bottom_corn-8", "bottom_8.png", 28, 35, 0, -1));
  v.push_back(corn_row("bottom_corn-9", "bottom_9.png", 36, 29, 0, -3.5));
  v.push_back(corn_row("bottom_corn-10", "bottom_10.png", 27, 27, -8, -4));
  v.push_back(corn_row("bottom_corn-11", "bottom_11.png", 28, 35, 0, -3));

  // 12..22: top row; the kernels are seen on the cob's upper curve, so they
  // are smaller and sit lower, more so towards the two ends.
  v.push_back(corn_row("top_corn-1", "top_1.png", 25, 25, 0, 6));
  v.push_back(corn_row("top_corn-2", "top_2.png", 25, 26, 0, 5.5));
  v.push_back(corn_row("top_corn-3", "top_3.png", 26, 26, 0, 5.5));
  v.push_back(corn_row("top_corn-4", "top_4.png", 26, 25, 0, 6));
  v.push_back(corn_row("top_corn-5", "top_5.png", 25, 25, 0, 6));
  v.push_back(corn_row("top_corn-6", "top_6.png", 25, 24, 0, 6.5));
  v.push_back(corn_row("top_corn-7", "top_7.png", 24, 24, 0, 7));
  v.push_back(corn_row("top_corn-8", "top_8.png", 23, 23, -2, 8));
  v.push_back(corn_row("top_corn-9", "top_9.png", 24, 23, 0, 7.5));
  v.push_back(corn_row("top_corn-10", "top_10.png", 22, 22, 2, 9));
  v.push_back(corn_row("top_corn-11", "top_11.png", 20, 20, -7, 11));

  // 23..33: middle row, facing the player: the largest kernels; the tip
  // (column 11) is pulled in.
  v.push_back(corn_row("middle_corn-1", "middle_1.png", 28, 30));
  v.push_back(corn_row("middle_corn-2", "middle_2.png", 28, 30));
  v.push_back(corn_row("middle_corn-3", "middle_3.png", 28, 29));
  v.push_back(corn_row("middle_corn-4", "middle_4.png", 27, 30));
  v.push_back(corn_row("middle_corn-5", "middle_5.png", 27, 29, 0, -0.5));
  v.push_back(corn_row("middle_corn-6", "middle_6.png", 27, 28, 0, -0.5));
  v.push_back(corn_row("middle_corn-7", "middle_7.png", 27, 29));
  v.push_back(corn_row("middle_corn-8", "middle_8.png", 26, 28, 1, 0));
  v.push_back(corn_row("middle_corn-9", "middle_9.png", 25, 26, -2, -1));
  v.push_back(corn_row("middle_corn-10", "middle_10.png", 22, 22, -9, -2));
  v.push_back(corn_row("middle_corn-11", "middle_11.png", 25, 27, 3, 0));

  // 34..36: loose kernels (body radius = height / 2 - 3).
  v.push_back(corn_row("kernel-1", "kernel_1.png", 23, 26));
  v.push_back(corn_row("kernel-2", "kernel_2.png", 25, 25));
  v.push_back(corn_row("kernel-3", "kernel_3.png", 22, 27));

  // 37..40: popped corn; taller than 24 so that a staying piece's body
  // (radius = height / 2 - 12) stays positive.
  v.push_back(corn_row("popcorn-1", "popcorn_1.png", 38, 36));
  v.push_back(corn_row("popcorn-2", "popcorn_2.png", 40, 38));
  v.push_back(corn_row("popcorn-3", "popcorn_3.png", 36, 38));
  v.push_back(corn_row("popcorn-4", "popcorn_4.png", 42, 39));

  // Step 3: the k-th plate row chooses "images/plate_<k>.png".
  for (int k = 1; k <= 5; ++k) {
    Item p = top_level("plate-" + std::to_string(k), 3, "menu_plate_" + std::to_string(k) + ".png", std::nullopt);
    p.group = "back_group";
    v.push_back(std::move(p));
  }

  // Step 4 bar. The gift opens a sheet of stickers.
  v.push_back(top_level("sauce", 4, "menu_sauce.png", false));
  v.push_back(top_level("sprinkles", 4, "menu_sprinkles.png", false));
  v.push_back(top_level("candy", 4, "menu_candy.png", false));
  v.push_back(top_level("surprise", 4, "menu_surprise.png", false));
  Item toys = top_level("toy", 4, "menu_toy.png", false);
  toys.group = "toy_group";
  v.push_back(std::move(toys));

  // Sauces: free, a drizzle with drips poured where the finger lands. None is
  // fixed, so no choice ever takes away what the child placed before it.
  v.push_back(with_sound(scaled(menu_row("sauce-1", "sauce", "menu_sauce_1.png", {"sauce_1.png"}, 92, 84), 0.8, 1.2),
                         kSauceSound));
  v.push_back(with_sound(scaled(menu_row("sauce-2", "sauce", "menu_sauce_2.png", {"sauce_2.png"}, 92, 84), 0.8, 1.2),
                         kSauceSound));
  v.push_back(with_sound(scaled(menu_row("sauce-3", "sauce", "menu_sauce_3.png", {"sauce_3.png"}, 92, 84), 0.8, 1.2),
                         kSauceSound));
  v.push_back(with_sound(scaled(menu_row("sauce-4", "sauce", "menu_sauce_4.png", {"sauce_4.png"}, 76, 64), 0.8, 1.1),
                         kSauceSound));
  v.push_back(with_sound(scaled(menu_row("sauce-5", "sauce", "menu_sauce_5.png", {"sauce_5.png"}, 92, 84), 0.8, 1.2),
                         kSauceSound));

  // Sprinkles: free, scattered by touch, each touch a different pinch.
  v.push_back(with_sound(
      scaled(rotating(random_pick(menu_row("sprinkles-1", "sprinkles", "menu_sprinkles_1.png",
                                           {"sprinkles_1a.png", "sprinkles_1b.png", "sprinkles_1c.png"}, 64, 64))),
             0.8, 1.2),
      "sfx/sprinkle"));
  v.push_back(with_sound(rotating(random_pick(menu_row("sprinkles-2", "sprinkles", "menu_sprinkles_2.png",
                                                       {"sprinkles_2a.png", "sprinkles_2b.png"}, 56, 56))),
                         "sfx/sprinkle"));
  v.push_back(scaled(rotating(random_pick(menu_row("sprinkles-3", "sprinkles", "menu_sprinkles_3.png",
                                                   {"sprinkles_3a.png", "sprinkles_3b.png"}, 60, 60))),
                     0.7, 1.3));
  v.push_back(rotating(random_pick(
      menu_row("sprinkles-4", "sprinkles", "menu_sprinkles_4.png", {"sprinkles_4a.png", "sprinkles_4b.png"}, 60, 60))));
  // "top_center" is honoured for fixed items only; a free copy is centred.
  v.push_back(with_ref(rotating(random_pick(menu_row("sprinkles-5", "sprinkles", "menu_sprinkles_5.png",
                                                     {"sprinkles_5a.png", "sprinkles_5b.png"}, 60, 60))),
                       "top_center"));

  // Candies: nine, so the menu runs to three pages.
  v.push_back(
      with_sound(rotating(menu_row("candy-1", "candy", "menu_candy_1.png", {"candy_1.png"}, 44, 70)), kCandySound));
  v.push_back(
      with_sound(scaled(rotating(menu_row("candy-2", "candy", "menu_candy_2.png", {"candy_2.png"}, 60, 34)), 0.8, 1.2),
                 kCandySound));
  // The gummy bear and the candy cane stay upright and are only mirrored.
  v.push_back(
      with_sound(rotating(menu_row("candy-3", "candy", "menu_candy_3.png", {"candy_3.png"}, 40, 48)), kCandySound));
  v.push_back(
      with_sound(rotating(menu_row("candy-4", "candy", "menu_candy_4.png", {"candy_4.png"}, 34, 64)), kCandySound));
  v.push_back(
      with_sound(scaled(rotating(menu_row("candy-5", "candy", "menu_candy_5.png", {"candy_5.png"}, 40, 36)), 0.8, 1.4),
                 kCandySound));
  v.push_back(
      with_sound(rotating(menu_row("candy-6", "candy", "menu_candy_6.png", {"candy_6.png"}, 46, 46)), kCandySound));
  v.push_back(
      with_sound(with_ref(menu_row("candy-7", "candy", "menu_candy_7.png", {"candy_7.png"}, 40, 50), "bottom_center"),
                 kCandySound));
  v.push_back(with_sound(rotating(random_pick(menu_row("candy-8", "candy", "menu_candy_8.png",
                                                       {"candy_8a.png", "candy_8b.png", "candy_8c.png"}, 50, 40))),
                         kCandySound));
  Item fish = menu_row("candy-9", "candy", "menu_candy_9.png", {"candy_9.png"}, 56, 36);
  fish.generate_menu = true;  // swims the other way from its icon
  fish.fx_sound = kCandySound;
  v.push_back(std::move(fish));

  // Stickers, the gift's content: stuck on upright, big or small.
  struct Sticker {
    float w, h;
    double most;  // largest random scale
  };
  const Sticker stickers[] = {{52, 52, 1.3}, {50, 46, 1.3}, {60, 60, 1.2}, {64, 40, 1.2}};
  for (int i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i + 1);
    const Sticker& k = stickers[i];
    v.push_back(with_sound(
        scaled(menu_row("sticker-" + n, "surprise", "menu_sticker_" + n + ".png", {"sticker_" + n + ".png"}, k.w, k.h),
               0.8, k.most),
        kStickerSound));
  }

  // The toys, last. The tricycle and the duck are drawn from the side, so they stand upright;
  // the car, seen from behind and above, faces any way and drives where it faces.
  v.push_back(with_sound(toy("toy-1", "menu_toy_1.png", "toy_1.png", 86, 85, false), "sfx/toy_bike"));
  v.push_back(with_sound(toy("toy-2", "menu_toy_2.png", "toy_2.png", 33, 71, true), "sfx/toy_car"));
  v.push_back(with_sound(toy("toy-3", "menu_toy_3.png", "toy_3.png", 40, 82, false), "sfx/toy_duck"));
  v.push_back(with_sound(toy("toy-4", "menu_toy_4.png", "toy_41.png", 73, 73, false), "sfx/toy_tower"));
  return v;
}

std::vector<int> rows_where(int step, const std::string& parent) {
  std::vector<int> out;
  const auto& all = items();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Item& it = all[i];
    if (it.step == step && it.parent && *it.parent == parent) out.push_back(static_cast<int>(i) + 1);
  }
  return out;
}

// A run's catalogue in place of the game's, while a CatalogueOverride lives.
struct RunCatalogue {
  const std::vector<Item>* rows = nullptr;
};

}  // namespace

const std::vector<Item>& items() {
  static const std::vector<Item> catalogue = build();
  for (const eng::RunContext* run = eng::RunContext::find(); run; run = run->outer())
    if (const auto* in_use = run->locals.find<RunCatalogue>(); in_use && in_use->rows) return *in_use->rows;
  return catalogue;
}

CatalogueOverride::CatalogueOverride(std::vector<Item> rows)
    : rows_(std::move(rows)), run_(eng::RunContext::get().serial()) {
  RunCatalogue& in_use = eng::RunContext::get().locals.get<RunCatalogue>();
  previous_ = in_use.rows;
  in_use.rows = &rows_;
}

CatalogueOverride::~CatalogueOverride() {
  if (eng::RunContext* run = eng::RunContext::find(run_))
    if (auto* in_use = run->locals.find<RunCatalogue>()) in_use->rows = previous_;
}

const Item& item_at(int index) {
  assert(index >= 1 && static_cast<std::size_t>(index) <= items().size());
  return items()[static_cast<std::size_t>(index) - 1];
}

std::vector<int> bar_rows(int step) { return rows_where(step, ""); }

std::vector<int> menu_rows(int step, const std::string& parent_name) { return rows_where(step, parent_name); }

}  // namespace tavimo
