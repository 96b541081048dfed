#pragma once
// The selector bar and the paged item menus.
//
// The bar (selector_group) shows one icon per top-level catalogue row of the step: plates in
// step 3 (chosen on the press), categories in step 4 (a release opens the category's menu).
// The menu (menu_group) shows four icons a page with arrows to the neighbouring pages.
// Named nodes, for tests and dumps: "selector", "selector_button", "selector_icon",
// "menu_bg", "menu_close", "menu_back", "menu_next", "menu_button", "menu_icon".
#include <optional>

#include "play/game_state.h"

namespace tavimo {

// Makes this module's state for the scene. Adds item_menu_page and the open menu's category to
// the dumped state.
void install_selector(GameState& state);

// The bar and the menus; each does nothing before install_selector.
void create_selector_bar(GameState& state);
// The bar behind the icons, nullptr before create_selector_bar.
eng::NodePtr item_bar(const GameState& state);
// The bar's icons for the step's rows.
void build_item_selector(GameState& state, int step);
void clear_item_selector(GameState& state);
// The bar slides in or out; the flag false also hides or shows the top row of buttons.
void show_item_selector(GameState& state, std::optional<bool> flag);
void hide_item_selector(GameState& state, std::optional<bool> flag);
void close_item_menu(GameState& state);
// The bar slides in, filled with the step's rows: how steps 3 to 5 open.
void open_item_bar(GameState& state, int step);

}  // namespace tavimo
