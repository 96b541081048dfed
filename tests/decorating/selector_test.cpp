// Serving (step 3), the selector bar and the item menus.
#include <gtest/gtest.h>

#include "tests/decorating/dish_fixture.h"

namespace tavimo::dish_test {
namespace {

using eng::TouchPhase;

// A null node gives an empty string, so a missing picture shows up as a failed comparison and not
// a crash. The cast is unchecked: the node must really be an Image.
std::string file_of(const eng::NodePtr& n) { return n ? std::static_pointer_cast<eng::Image>(n)->file : ""; }

// Each run builds a new dish with its own seed, 100 to 103, so the angles are repeatable from one
// test run to the next. The last check fails only if all four are equal; a chance match between
// some of them is fine.
TEST(PlateStep, ShowsPlateOneUnderThePopcornAtAWholeRandomAngle) {
  std::vector<float> angles;
  for (int run = 0; run < 4; ++run) {
    Dish d;
    d.engine->random.seed(100 + run);
    d.serve();
    GameState& g = d.g();
    EXPECT_EQ(file_of(g.plate_scene.plate), "images/plate_1.png");
    eng::Group& back = *g.layers.back_group;
    // Checked before at() is used. The order of the children matters as well: backdrop first, then
    // the shadow, then the plate on it.
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back.at(0), g.backdrop);
    EXPECT_EQ(back.at(1), g.plate_scene.shadow);
    EXPECT_EQ(back.at(2), g.plate_scene.plate);
    const auto popcorn = g.plate_scene.popcorn;
    ASSERT_TRUE(popcorn);
    EXPECT_EQ(popcorn->parent(), g.layers.eat_group.get());
    EXPECT_FLOAT_EQ(popcorn->x, 160);
    EXPECT_FLOAT_EQ(popcorn->y, 290);
    // Equal to its own floor means a whole number of degrees.
    EXPECT_EQ(popcorn->rotation, std::floor(popcorn->rotation));
    EXPECT_GE(popcorn->rotation, 0);
    EXPECT_LE(popcorn->rotation, 360);
    angles.push_back(popcorn->rotation);
  }
  EXPECT_FALSE(angles[0] == angles[1] && angles[1] == angles[2] && angles[2] == angles[3]) << "the angle never varies";
}

// Starts a new dish for every icon, so each press is made from plate 1. k counts from 1 to match
// the picture names, hence the k - 1 when indexing.
TEST(PlateStep, TheKthIconSwapsOnlyThePlateOnThePress) {
  const std::vector<int> plates = bar_rows(3);
  ASSERT_GE(plates.size(), 2u);
  for (size_t k = 1; k <= plates.size(); ++k) {
    SCOPED_TRACE(k);
    Dish d;
    d.serve();
    GameState& g = d.g();
    // Keeps the node pointers to compare identity later: a shadow or popcorn that was rebuilt with
    // the same look would still fail.
    const auto shadow = g.plate_scene.shadow, popcorn = g.plate_scene.popcorn;
    const float angle = popcorn->rotation;
    const size_t buttons_before = d.sounds_played("button");
    const auto buttons = d.named("selector_group", "selector_button");
    ASSERT_EQ(buttons.size(), plates.size());
    const eng::Point at{buttons[k - 1]->x, buttons[k - 1]->y};
    // Everything up to the release is checked with the finger still down, which proves that the
    // swap belongs to the press.
    d.touch(TouchPhase::Began, at.x, at.y);  // no release yet
    EXPECT_EQ(file_of(g.plate_scene.plate), "images/plate_" + std::to_string(k) + ".png");
    EXPECT_EQ(g.selected_item, plates[k - 1]);
    EXPECT_EQ(d.sounds_played("button"), buttons_before + 1);
    EXPECT_EQ(g.plate_scene.shadow, shadow);
    EXPECT_EQ(g.plate_scene.popcorn, popcorn);
    EXPECT_EQ(popcorn->rotation, angle);
    EXPECT_EQ(g.layers.back_group->size(), 3u) << "the old plate is gone";
    d.touch(TouchPhase::Ended, at.x, at.y);
  }
}

TEST(SelectorBar, IconsPopInOneAfterAnotherFromTheLeft) {
  Dish d;
  d.serve();
  auto icons = d.named("selector_group", "selector_icon");
  ASSERT_EQ(icons.size(), 5u);
  for (const auto& icon : icons) EXPECT_FLOAT_EQ(icon->x_scale, 0.01f);
  // Five icons are centred: 60 apart around the middle.
  EXPECT_FLOAT_EQ(icons[0]->x, 40);
  // Two steps of 60 to the right of the middle: 160 + 120 = 280.
  EXPECT_FLOAT_EQ(icons[4]->x, 280);
  d.wait(250);  // icon 1 is in its pop, icon 4 (due at 300 ms) still waits
  EXPECT_GT(icons[0]->x_scale, 0.9f);
  EXPECT_GT(icons[1]->x_scale, 0.01f);
  EXPECT_FLOAT_EQ(icons[3]->x_scale, 0.01f);
  EXPECT_FLOAT_EQ(icons[4]->x_scale, 0.01f);
  // Now 750 ms in all, by which time the last icon must have finished its pop.
  d.wait(500);
  for (const auto& icon : icons) EXPECT_FLOAT_EQ(icon->x_scale, 1.0f);
}

TEST(SelectorBar, ClearingCancelsPendingPopIns) {
  Dish d;
  d.serve();
  const size_t timers = d.engine->timers.count();
  // Without a pending timer the zero counts below would prove nothing.
  ASSERT_GT(timers, 0u);
  clear_item_selector(d.g());
  // Timers and tweens are both checked, because an icon still waiting has a timer while one in its
  // pop has a tween. Either one left running would act on an icon that is already gone.
  EXPECT_EQ(d.engine->timers.count(), 0u);
  EXPECT_EQ(d.engine->tweens.count(), 0u);
  EXPECT_TRUE(d.named("selector_group", "selector_icon").empty());
  EXPECT_TRUE(d.named("selector_group", "selector_button").empty());
}

// The flag has three states. False switches the home, puzzle and screenshot buttons to the
// opposite of the bar: hiding the bar shows them and showing it hides them. True and nullopt leave
// them as they were, which is why each call is checked against the state left by the one before.
TEST(SelectorBar, ShowAndHideSwitchTheEatingButtonsOnlyWithFlagFalse) {
  Dish d;
  GameState& g = d.g();
  auto shown = [&] { return g.buttons.home->visible; };
  hide_item_selector(d.g(), false);
  EXPECT_FALSE(item_bar(g)->visible);
  EXPECT_TRUE(shown());
  EXPECT_TRUE(g.buttons.puzzle->visible && g.buttons.screenshot->visible);
  show_item_selector(d.g(), std::nullopt);
  EXPECT_TRUE(item_bar(g)->visible);
  EXPECT_TRUE(shown());
  show_item_selector(d.g(), false);
  EXPECT_FALSE(shown());
  hide_item_selector(d.g(), true);
  EXPECT_FALSE(item_bar(g)->visible);
  EXPECT_FALSE(shown());
}

// Opens a category's menu by releasing its bar icon, as a player does.
void open_category(Dish& d, const std::string& name) {
  // The bar's buttons stand in the same order as the rows of step 4, so one index serves both. The
  // dish must already be in that step. FAIL returns from this helper only; the calling test
  // carries on.
  const auto rows = bar_rows(4);
  const auto buttons = d.named("selector_group", "selector_button");
  for (size_t k = 0; k < rows.size(); ++k)
    if (item_at(rows[k]).name == name) {
      d.tap(buttons[k]->x, buttons[k]->y);
      return;
    }
  FAIL() << "no bar entry " << name;
}

// What one page must show: its number of icons, and whether each arrow is visible.
struct MenuPage {
  size_t icons;
  bool back, next;
};

// children is the category's total in the catalogue, and the icons of its pages add up to it:
// candy has 9, shown as 4, 4 and 1.
struct MenuCase {
  const char* category;
  size_t children;
  std::vector<MenuPage> pages;
};

class ItemMenu : public ::testing::TestWithParam<MenuCase> {};

TEST_P(ItemMenu, PagesHoldFourIconsAndTheArrowsStopAtEitherEnd) {
  const MenuCase& c = GetParam();
  // Checks the catalogue first, so that an added or removed item fails here and isn't taken for a
  // paging fault.
  ASSERT_EQ(menu_rows(4, c.category).size(), c.children);
  Dish d;
  d.decorate();
  open_category(d, c.category);
  GameState& g = d.g();
  // Looks the arrow up afresh at each use, so no node from an earlier page is kept across a page
  // turn.
  auto arrow = [&](const char* name) {
    auto v = d.named("menu_group", name);
    return v.empty() ? nullptr : v.front();
  };
  for (size_t p = 1; p <= c.pages.size(); ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(g.item_menu_page, static_cast<int>(p));
    EXPECT_EQ(d.named("menu_group", "menu_icon").size(), c.pages[p - 1].icons);
    EXPECT_EQ(arrow("menu_back")->visible, c.pages[p - 1].back);
    EXPECT_EQ(arrow("menu_next")->visible, c.pages[p - 1].next);
    // No tap on the last page, where the next arrow is hidden.
    if (p < c.pages.size()) d.tap(arrow("menu_next")->x, arrow("menu_next")->y);
  }
  // The first icon of the last page sits in slot 1 (top left).
  const auto icons = d.named("menu_group", "menu_icon");
  // The left column is 68 from the middle, so x is 92. A last page with a single icon must start
  // there too and not centre it.
  EXPECT_FLOAT_EQ(icons.front()->x, 160 - 68);
}

INSTANTIATE_TEST_SUITE_P(Categories, ItemMenu,
                         ::testing::Values(MenuCase{"toy", 4, {{4, false, false}}},
                                           MenuCase{"sauce", 5, {{4, false, true}, {1, true, false}}},
                                           MenuCase{"surprise", 4, {{4, false, false}}},
                                           MenuCase{"candy", 9, {{4, false, true}, {4, true, true}, {1, true, false}}}),
                         [](const auto& p) { return std::string(p.param.category); });

// Moving to page 2 first matters: if the page number were carried over, sauce would open on its
// second page with one icon instead of four. A single menu_bg shows that the candy window was
// removed.
TEST(ItemMenuFlow, AnotherBarIconClosesTheMenuAndReopensAtPageOne) {
  Dish d;
  d.decorate();
  open_category(d, "candy");
  auto next = d.named("menu_group", "menu_next").front();
  d.tap(next->x, next->y);
  ASSERT_EQ(d.g().item_menu_page, 2);
  open_category(d, "sauce");
  EXPECT_EQ(d.g().item_menu_page, 1);
  EXPECT_EQ(d.named("menu_group", "menu_bg").size(), 1u);
  EXPECT_EQ(d.named("menu_group", "menu_icon").size(), 4u);
  const auto first = d.named("menu_group", "menu_icon").front();
  EXPECT_EQ(std::static_pointer_cast<eng::Image>(first)->file, item_at(menu_rows(4, "sauce").front()).image_file_name);
}

TEST(ItemMenuFlow, StepButtonsHideWhileOpenAndComeBackAsTheFrameSays) {
  Dish d;
  d.decorate();
  GameState& g = d.g();
  // Sets the buttons as the frame would, so that the test begins with both visible and their
  // hiding can be seen.
  d.update_nav_buttons();
  ASSERT_TRUE(g.buttons.back->visible && g.buttons.next->visible);
  // Closed by its close button.
  open_category(d, "toy");
  EXPECT_FALSE(g.buttons.back->visible);
  EXPECT_FALSE(g.buttons.next->visible);
  // Read after the menu has opened, so an increase can only come from the closing.
  int asked = d.nav_updates;
  auto close = d.named("menu_group", "menu_close").front();
  d.tap(close->x, close->y);
  EXPECT_GT(d.nav_updates, asked);
  EXPECT_TRUE(g.buttons.back->visible && g.buttons.next->visible);
  EXPECT_TRUE(d.g().layers.menu_group->children().empty());
  // Closed by choosing an item.
  open_category(d, "candy");
  EXPECT_FALSE(g.buttons.next->visible);
  // The first button belongs to the first candy row, which must end up as the selected item.
  auto icon_button = d.named("menu_group", "menu_button").front();
  d.tap(icon_button->x, icon_button->y);
  EXPECT_TRUE(g.buttons.back->visible && g.buttons.next->visible);
  EXPECT_TRUE(d.g().layers.menu_group->children().empty());
  EXPECT_EQ(g.selected_item, menu_rows(4, "candy").front());
}

TEST(ItemMenuFlow, ASelectableBarEntryOpensNothingAndPopsTheBarInAgain) {
  // Declared before the dish so that it outlives it: locals are destroyed in reverse order.
  CatalogueOverride catalogue(catalogue_with_fixed_rows());
  Dish d;
  d.decorate();
  // Lets the first pop-ins finish, so a scale of 0.01 after the tap means that they were started
  // again.
  d.wait(800);
  const int asked = d.nav_updates;
  open_category(d, "surprise");
  EXPECT_TRUE(d.g().layers.menu_group->children().empty());
  const auto icons = d.named("selector_group", "selector_icon");
  ASSERT_EQ(icons.size(), 5u);
  for (const auto& icon : icons) EXPECT_FLOAT_EQ(icon->x_scale, 0.01f);
  EXPECT_GT(d.nav_updates, asked);
}

TEST(ItemMenuFlow, TouchesOnTheOpenWindowNeverReachTheDish) {
  Dish d;
  d.decorate();
  d.place("candy-7", 160, 300);
  // The count before the tap is pinned to 1, so the same count afterwards shows that the tap added
  // no copy.
  ASSERT_EQ(d.g().placed_items.size(), 1u);
  open_category(d, "candy");
  const auto bg = d.named("menu_group", "menu_bg").front();
  d.tap(bg->x, bg->y);  // between the icon columns, inside the placing band
  EXPECT_EQ(d.g().placed_items.size(), 1u);
}

}  // namespace
}  // namespace tavimo::dish_test
