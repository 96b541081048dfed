#pragma once

// The item catalogue: every picture-bearing thing the game scene spawns or
// offers, in one fixed order. Other modules index it by position (from 1) or
// filter it by step and parent, so the order below is part of the contract:
//   1..11   bottom row of kernels on the cob
//   12..22  top row of kernels on the cob
//   23..33  middle row of kernels on the cob
//   34..36  loose kernels (one drawn at random)
//   37..40  popped corn (one drawn at random)
//   41..    plates (step 3), decoration categories (step 4), their items,
//           and the four toys last.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavimo {

struct Item {
  std::string name;  // unique; a top-level row's name is its children's parent
  int step = 0;      // 1..5: the step whose bar or menu lists the row

  // "" for a top-level row (shown on the bar), a category name for a menu
  // row; absent for rows reached only by position (the corn rows).
  std::optional<std::string> parent;

  std::string group;  // layer that receives a placed copy

  std::string image_file_name;  // bar / menu icon; for rows 1..40 the picture
  double image_width = 0;
  double image_height = 0;

  double offset_x = 0;  // cob rows: nudge from the kernel's slot
  double offset_y = 0;

  // Step-4 top-level rows: false opens the item menu, anything else
  // (absent included) only rebuilds the bar.
  std::optional<bool> selectable;

  // Picture(s) of a placed copy: one path for a fixed item, one or more for
  // a free item. Empty: choosing the row places nothing.
  std::vector<std::string> out_image;
  double out_image_width = 0;
  double out_image_height = 0;

  bool is_out_image_fixed = false;  // placed at once at (out_image_x, out_image_y)
  double out_image_x = 0;
  double out_image_y = 0;

  // "center", "top_left", "top_center", "bottom_left", "bottom_right",
  // "bottom_center"; absent means the centre.
  std::optional<std::string> reference_point;
  std::optional<double> alpha;  // fixed items; absent means opaque

  bool random_image = false;   // pick one of out_image per copy
  bool random_rotate = false;  // candy-3 / candy-4 are mirrored instead
  bool random_scale = false;
  double random_scale_min = 1;
  double random_scale_max = 1;
  bool generate_menu = false;  // copy is mirrored horizontally

  // Sound base name under the resource folder ("sfx/..."), without the
  // extension: the player appends the platform's sound-file suffix.
  std::optional<std::string> fx_sound;
};

// The whole catalogue, in order. Index i of the game's numbering is
// items()[i - 1]; prefer item_at.
const std::vector<Item>& items();

// Row by catalogue index, counted from 1. Out-of-range indices are a
// programming error (checked with an assertion).
const Item& item_at(int index);

// Catalogue indices of the bar rows of a step: step matches, parent "".
std::vector<int> bar_rows(int step);

// Catalogue indices of the menu rows of a top-level entry: step matches,
// parent equals the entry's name.
std::vector<int> menu_rows(int step, const std::string& parent_name);

// Puts another catalogue in place of the game's for as long as it lives, in the current run
// and the runs made inside it, so that tests can reach row kinds the game's own catalogue does
// not use. Nesting is allowed; each restores what it replaced.
class CatalogueOverride {
 public:
  explicit CatalogueOverride(std::vector<Item> rows);
  ~CatalogueOverride();
  CatalogueOverride(const CatalogueOverride&) = delete;
  CatalogueOverride& operator=(const CatalogueOverride&) = delete;

 private:
  std::vector<Item> rows_;
  const std::vector<Item>* previous_;
  uint64_t run_;
};

}  // namespace tavimo
