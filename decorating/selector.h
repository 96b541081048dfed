#pragma once
// The selector bar and the paged item menus.
//
// The bar (selector_group) shows one icon per top-level catalogue row of the step: plates in
// step 3 (chosen on the press), categories in step 4 (a release opens the category's menu).
// The menu (menu_group) shows four icons a page with arrows to the neighbouring pages.
// Named nodes, for tests and dumps: "selector", "selector_button", "selector_icon",
// "menu_bg", "menu_close", "menu_back", "menu_next", "menu_button", "menu_icon".
#include "play/game_state.h"

namespace tavimo {

// Puts this module's operations into the game scene's table: create_selector_bar,
// build_item_selector, clear_item_selector, show_item_selector, hide_item_selector and
// close_item_menu. Adds item_menu_page and the open menu's category to the dumped state.
void install_selector(GameState& state);

}  // namespace tavimo
