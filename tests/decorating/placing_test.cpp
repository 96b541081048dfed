// Placing items on the dish in step 4.
#include <gtest/gtest.h>

#include <set>

#include "tests/decorating/dish_fixture.h"

namespace tavimo::dish_test {
namespace {

using eng::TouchPhase;

// Follows three touches from press to lift, each with its own finger. Between the two the copy is
// at alpha 0.6 and counts as dragged, and the lift makes it opaque and ends the drag.
TEST(Placing, EachTouchMakesOneCopyAtItsPointHalfSeeThroughUntilLifted) {
  Dish d;
  d.decorate();
  GameState& g = d.g();
  select_item(d.g(), row_named("candy-7"));
  // With a free row chosen the dish must be taking touches, or none of the presses below could
  // make a copy.
  ASSERT_TRUE(g.dish_touch_installed);
  // With ads on and a 480 high window the band runs from y 125 to 420, so all three points are
  // inside it.
  const eng::Point points[] = {{100, 200}, {220, 330}, {30, 400}};
  for (size_t i = 0; i < std::size(points); ++i) {
    SCOPED_TRACE(i);
    const int finger = static_cast<int>(i) + 1;
    d.touch(TouchPhase::Began, points[i].x, points[i].y, finger);
    // Must stop the test on failure, because back() on an empty list is undefined.
    ASSERT_EQ(g.placed_items.size(), i + 1);
    const auto& copy = g.placed_items.back();
    EXPECT_EQ(copy->title, "candy-7");
    EXPECT_EQ(copy->step, 4);
    EXPECT_EQ(copy->group->parent(), g.layers.eat_group.get());
    EXPECT_FLOAT_EQ(copy->group->x, points[i].x);
    EXPECT_FLOAT_EQ(copy->group->y, points[i].y);
    EXPECT_FLOAT_EQ(copy->group->alpha, 0.6f);
    // dragged_item is a position in placed_items counted from 1, and 0 means that nothing is held.
    // The first copy therefore gives 1, not 0.
    EXPECT_EQ(g.dragged_item, i + 1);
    d.touch(TouchPhase::Ended, points[i].x, points[i].y, finger);
    EXPECT_FLOAT_EQ(copy->group->alpha, 1.0f);
    EXPECT_EQ(g.dragged_item, 0u);
  }
  // Layer order follows placing order.
  eng::Group& eat = *g.layers.eat_group;
  // Looked up from the end because the popcorn shares this layer with the copies, so positions
  // from the front do not match placed_items.
  EXPECT_EQ(eat.at(eat.size() - 1), g.placed_items[2]->group);
}

// A move outside the band is ignored as a whole, not clamped to the edge. The move to (140, 100)
// changes neither coordinate, so x stays at 150 although 140 would be a valid x.
TEST(Placing, ADragPastTheBandsTopLeavesTheCopyAtTheLastPointInside) {
  Dish d;
  d.decorate();
  GameState& g = d.g();
  select_item(d.g(), row_named("candy-7"));
  d.touch(TouchPhase::Began, 160, 300);
  d.touch(TouchPhase::Moved, 150, 200);
  d.touch(TouchPhase::Moved, 140, 100);  // above calcY(75) = 125
  d.touch(TouchPhase::Moved, 130, 20);
  ASSERT_EQ(g.placed_items.size(), 1u);
  const auto& copy = g.placed_items[0];
  EXPECT_FLOAT_EQ(copy->group->x, 150);
  EXPECT_FLOAT_EQ(copy->group->y, 200);
  // The lift is also outside the band, yet it must still end the drag and make the copy opaque.
  d.touch(TouchPhase::Ended, 130, 20);
  EXPECT_FLOAT_EQ(copy->group->alpha, 1.0f);
  EXPECT_EQ(g.placed_items.size(), 1u);
}

// Only one copy is held at a time, and the newest press takes the drag over. Moves and lifts of
// the earlier finger must then leave the held copy alone.
TEST(Placing, WithTwoFingersOnTheDishEveryCopyEndsOpaqueAndOnlyItsFingerMovesIt) {
  Dish d;
  d.decorate();
  GameState& g = d.g();
  select_item(d.g(), row_named("candy-7"));
  d.touch(TouchPhase::Began, 100, 200, 1);
  d.touch(TouchPhase::Began, 220, 330, 2);
  ASSERT_EQ(g.placed_items.size(), 2u);
  // These share ownership of the copies, so they do not depend on the list's storage as a
  // reference into it would.
  const auto first = g.placed_items[0], second = g.placed_items[1];
  EXPECT_FLOAT_EQ(first->group->alpha, 1.0f) << "the new copy took over the drag";
  EXPECT_EQ(g.dragged_item, 2u);
  d.touch(TouchPhase::Moved, 120, 250, 1);
  EXPECT_FLOAT_EQ(second->group->x, 220) << "the first finger holds nothing now";
  // Lifting the first finger must not end a drag that now belongs to the second one.
  d.touch(TouchPhase::Ended, 120, 250, 1);
  EXPECT_FLOAT_EQ(second->group->alpha, 0.6f) << "still held by the second finger";
  EXPECT_EQ(g.dragged_item, 2u);
  d.touch(TouchPhase::Moved, 200, 300, 2);
  EXPECT_FLOAT_EQ(second->group->x, 200);
  d.touch(TouchPhase::Ended, 200, 300, 2);
  EXPECT_FLOAT_EQ(second->group->alpha, 1.0f);
  EXPECT_EQ(g.dragged_item, 0u);
  // Its finger went on to x 120 after losing the drag, but the copy stays where it was pressed.
  EXPECT_FLOAT_EQ(first->group->x, 100);
}

TEST(Placing, ACopyHeldWhenTheDishStopsTakingTouchesIsLetGo) {
  Dish d;
  d.decorate();
  GameState& g = d.g();
  select_item(d.g(), row_named("candy-7"));
  d.touch(TouchPhase::Began, 100, 200, 1);
  ASSERT_EQ(g.dragged_item, 1u);
  // Once the dish stops listening, the lift cannot reach the copy, so removing the touch handling
  // has to let go of it.
  g.remove_dish_touch();  // another finger pressed next meanwhile
  EXPECT_FLOAT_EQ(g.placed_items[0]->group->alpha, 1.0f) << "it would rest half see-through for good";
  EXPECT_EQ(g.dragged_item, 0u);
}

// The two heights lie one unit either side of the edge: 124 and 126 around 125 with ads, 24 and 26
// around 25 without.
struct BandCase {
  bool show_ads;
  float inside, outside;  // just below and just above the band's top
};

class PlacingBand : public ::testing::TestWithParam<BandCase> {};

TEST_P(PlacingBand, TopEdgeFollowsTheBannerRoomAndTheAdsSetting) {
  const BandCase c = GetParam();
  Dish d({.show_ads = c.show_ads});
  d.decorate();
  GameState& g = d.g();
  select_item(d.g(), row_named("candy-7"));
  // Right of the bar's icons, which take their own touches.
  d.tap(316, c.outside);
  // The outside tap comes first, while the list is still empty, so a copy made by it cannot be
  // mistaken for the one made inside.
  EXPECT_TRUE(g.placed_items.empty());
  d.tap(316, c.inside);
  EXPECT_EQ(g.placed_items.size(), 1u);
  // The window is 480 high, so the limit is 480 - 60 = 420 and this tap falls one unit past it.
  d.tap(200, 421);  // the bottom limit, 60 above the bottom edge
  EXPECT_EQ(g.placed_items.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Ads, PlacingBand, ::testing::Values(BandCase{true, 126, 124}, BandCase{false, 26, 24}),
                         [](const auto& p) { return p.param.show_ads ? "AdsOn" : "AdsOff"; });

TEST(Placing, AFixedChoiceReplacesEveryCopyOfTheStepAndDeadensTheDish) {
  // Set up before the Dish so the scene and its bar are built from these rows, and taken down only
  // after the Dish is gone.
  CatalogueOverride catalogue(catalogue_with_fixed_rows());
  Dish d;
  d.decorate();
  GameState& g = d.g();
  d.place("candy-7", 100, 200);
  d.place("sprinkles-4", 200, 300);
  ASSERT_EQ(g.placed_items.size(), 2u);
  select_item(d.g(), row_named("fixed-1"));
  // The choice itself puts the fixed copy down without a touch. Two free copies go and one fixed
  // copy comes, which leaves one.
  ASSERT_EQ(g.placed_items.size(), 1u);
  const auto& sauce = g.placed_items[0];
  EXPECT_EQ(sauce->title, "fixed-1");
  // Position and alpha come from the catalogue row, not from a touch.
  EXPECT_FLOAT_EQ(sauce->group->x, 160);
  EXPECT_FLOAT_EQ(sauce->group->y, 285);
  EXPECT_FLOAT_EQ(sauce->group->alpha, 0.95f);
  EXPECT_EQ(g.layers.eat_group->size(), 2u) << "popcorn and the sauce only";
  // This point is inside the band, so only the fixed choice keeps it from making a copy.
  d.tap(160, 300);
  EXPECT_EQ(g.placed_items.size(), 1u);
  // Free copies after a fixed one stay with it; a second fixed choice takes them all.
  d.place("candy-7", 120, 220);
  EXPECT_EQ(g.placed_items.size(), 2u);
  select_item(d.g(), row_named("fixed-2"));
  ASSERT_EQ(g.placed_items.size(), 1u);
  EXPECT_EQ(g.placed_items[0]->title, "fixed-2");
}

// Goes through the rows of five categories in step 4 and selects each in turn. None of them is
// fixed, so the two copies placed first must keep their places at the front of the list.
TEST(Placing, NoChoiceOfTheGamesCatalogueTakesAwayWhatWasPlaced) {
  Dish d;
  d.decorate();
  GameState& g = d.g();
  d.place("candy-7", 100, 200);
  d.place("toy-2", 220, 330);
  for (const char* category : {"sauce", "sprinkles", "candy", "surprise", "toy"})
    for (int row : menu_rows(4, category)) {
      SCOPED_TRACE(item_at(row).name);
      EXPECT_FALSE(item_at(row).is_out_image_fixed);
      select_item(g, row);
      // Stops the test before the two lookups below could read past the end of the list.
      ASSERT_GE(g.placed_items.size(), 2u);
      EXPECT_EQ(g.placed_items[0]->title, "candy-7");
      EXPECT_EQ(g.placed_items[1]->title, "toy-2");
    }
  EXPECT_EQ(g.placed_items.size(), 2u) << "a choice alone places nothing";
}

// In the game's own catalogue these two sauces are free rows. They follow the touch and add to
// what is on the dish instead of replacing it.
TEST(Placing, ADrizzleIsPouredWhereTheFingerLands) {
  Dish d;
  d.decorate();
  GameState& g = d.g();
  d.place("sprinkles-1", 200, 250);
  for (const char* sauce : {"sauce-1", "sauce-4"}) {
    SCOPED_TRACE(sauce);
    auto copy = d.place(sauce, 130, 340);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->title, sauce);
    EXPECT_FLOAT_EQ(copy->group->x, 130);
    EXPECT_FLOAT_EQ(copy->group->y, 340);
    EXPECT_EQ(copy->image->file, item_at(row_named(sauce)).out_image.front());
  }
  // The sprinkles placed first plus one copy of each sauce.
  EXPECT_EQ(g.placed_items.size(), 3u);
  EXPECT_EQ(g.placed_items[0]->title, "sprinkles-1");
}

TEST(Placing, FixedCopiesHonourTheirReferencePoint) {
  CatalogueOverride catalogue(catalogue_with_fixed_rows());
  Dish d;
  d.decorate();
  select_item(d.g(), row_named("fixed-2"));  // "top_center" at (160, 200), 150 x 110
  const eng::Bounds b = d.g().placed_items[0]->group->content_bounds();
  // The reference point is the middle of the top edge, so the left side is 160 - 150 / 2 = 85, the
  // top stays at 200 and the bottom is 200 + 110 = 310.
  EXPECT_FLOAT_EQ(b.x_min, 85);
  EXPECT_FLOAT_EQ(b.y_min, 200);
  EXPECT_FLOAT_EQ(b.y_max, 310);
}

TEST(Placing, AFreeTopCenterCopyIsCentredOnTheTouch) {
  Dish d;
  d.decorate();
  auto copy = d.place("sprinkles-5", 160, 300);
  ASSERT_TRUE(copy);
  const eng::Bounds b = copy->image->local_box();
  // Opposite edges of a box centred on the origin cancel out, so both sums are 0 whatever the
  // picture's size.
  EXPECT_FLOAT_EQ(b.x_min + b.x_max, 0);
  EXPECT_FLOAT_EQ(b.y_min + b.y_max, 0);
}

// Places the same rows repeatedly to see their random shaping. The fixture's fixed seed makes the
// draws repeat from run to run. All copies land on one point, so those already there must not
// block a new touch.
TEST(Placing, FreeRowsShapeEachCopyByTheirRules) {
  Dish d;
  d.decorate();
  GameState& g = d.g();
  bool mirrored_candy = false, upright_candy = false;
  for (int i = 0; i < 12; ++i) {
    auto candy = d.place("candy-3", 100, 200);  // mirrored half of the time, never turned
    EXPECT_FLOAT_EQ(candy->group->rotation, 0);
    // Mirroring is a negative x_scale, so only the sign may differ and the size stays 1.
    EXPECT_FLOAT_EQ(std::fabs(candy->group->x_scale), 1);
    (candy->group->x_scale < 0 ? mirrored_candy : upright_candy) = true;
    auto scaled = d.place("candy-5", 100, 200);  // random_scale 0.8 .. 1.4 in tenths
    const float f = scaled->group->x_scale;
    // Both axes share one factor, so the picture keeps its proportions.
    EXPECT_FLOAT_EQ(scaled->group->y_scale, f);
    // The small margin allows for 0.8 and 1.4 having no exact float value.
    EXPECT_GE(f, 0.8f - 1e-6f);
    EXPECT_LE(f, 1.4f + 1e-6f);
    // Ten times a scale in tenths is a whole number, for example 1.1 gives 11, up to float
    // rounding.
    EXPECT_NEAR(f * 10, std::round(f * 10), 1e-4);
    auto picked = d.place("candy-8", 100, 200);  // one of three pictures
    const auto& pics = item_at(row_named("candy-8")).out_image;
    EXPECT_NE(std::find(pics.begin(), pics.end(), picked->image->file), pics.end());
  }
  EXPECT_TRUE(mirrored_candy && upright_candy);
  auto fish = d.place("candy-9", 100, 200);  // generate_menu: always mirrored
  EXPECT_FLOAT_EQ(fish->group->x_scale, -1);
  // Twelve rounds of three copies and the fish make 37, so free copies of the same row pile up and
  // do not replace each other.
  EXPECT_GT(g.placed_items.size(), 30u);
}

// The tricycle and the duck are drawn from the side: turned at random they would lie on their
// backs. The car, seen from above, still faces any way.
TEST(Placing, SideViewToysStandUprightAndTheCarFacesAnyWay) {
  Dish d;
  d.decorate();
  std::set<int> car_turns;
  for (int i = 0; i < 10; ++i) {
    for (const char* toy : {"toy-1", "toy-3"}) {
      auto copy = d.place(toy, 160, 300);
      ASSERT_TRUE(copy);
      EXPECT_FLOAT_EQ(copy->group->rotation, 0) << toy;
      EXPECT_FLOAT_EQ(copy->group->x_scale, 1) << toy;
    }
    // Turns are cut to whole degrees and gathered in a set, so its size is the number of different
    // directions seen.
    car_turns.insert(static_cast<int>(d.place("toy-2", 160, 300)->group->rotation));
  }
  // Ten draws may repeat a direction, so six different ones are enough.
  EXPECT_GT(car_turns.size(), 5u);
}

TEST(Placing, TheTowerCarriesSixRingsSmallestOnTop) {
  Dish d;
  d.decorate();
  auto tower = d.place("toy-4", 160, 300);
  ASSERT_TRUE(tower);
  EXPECT_EQ(tower->group->parent(), d.g().layers.toy_group.get());
  ASSERT_EQ(tower->top_images.size(), 6u);
  // The rings are keyed from 2 to 7, and the key ends the file name: key 2 is "images/toy_42.png"
  // and key 7 is "images/toy_47.png".
  for (int key = 2; key <= 7; ++key) {
    const auto& ring = tower->top_images.at(key);
    EXPECT_EQ(ring->file, "images/toy_4" + std::to_string(key) + ".png");
    // No ring is shifted within the tower's group, so its height on the tower has to come from the
    // picture itself.
    EXPECT_FLOAT_EQ(ring->x, 0);
    EXPECT_FLOAT_EQ(ring->y, 0);
  }
  // The last child is drawn on top, so the ring with key 7 must be added last.
  EXPECT_EQ(tower->group->at(tower->group->size() - 1), tower->top_images.at(7));
}

// A free copy sounds its row's own file as it lands, or the "button" sound without one; every
// kind of decoration has a sound of its own but the last three sprinkles.
TEST(Placing, EachCopyLandsWithItsRowsSoundOrTheButtonSound) {
  struct Case {
    const char* row;
    const char* sound;
  };
  const Case cases[] = {{"sauce-1", "sfx/sauce"},      {"sauce-4", "sfx/sauce"},     {"candy-2", "sfx/candy_drop"},
                        {"candy-9", "sfx/candy_drop"}, {"sticker-3", "sfx/sticker"}, {"sprinkles-1", "sfx/sprinkle"},
                        {"sprinkles-3", "button"},     {"toy-1", "sfx/toy_bike"},    {"toy-2", "sfx/toy_car"},
                        {"toy-3", "sfx/toy_duck"},     {"toy-4", "sfx/toy_tower"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // A new Dish for each row keeps copies and sounds of earlier rows out of the counts.
    Dish d;
    d.decorate();
    select_item(d.g(), row_named(c.row));
    // Counted after the row is chosen, so a sound made by the choice itself is not taken for the
    // landing sound.
    const size_t before = d.engine->audio->events().size();
    d.tap(160, 300);
    ASSERT_EQ(d.g().placed_items.size(), 1u);
    std::vector<std::string> played;
    const auto& events = d.engine->audio->events();
    for (size_t i = before; i < events.size(); ++i)
      if (events[i].op == "play") played.push_back(events[i].key);
    // Comparing the whole list also rules out a second sound, such as "button" together with the
    // row's own.
    EXPECT_EQ(played, std::vector<std::string>{c.sound});
  }
}

TEST(Placing, RemovingFromTheEndTakesTheNewestFirst) {
  Dish d;
  d.decorate();
  GameState& g = d.g();
  // Holding the copies here keeps them alive after they leave the list, so their groups can still
  // be examined.
  auto a = d.place("candy-7", 100, 200);
  auto b = d.place("candy-6", 150, 250);
  auto c = d.place("toy-4", 200, 300);
  for (auto expect : {c, b, a}) {
    const size_t n = g.placed_items.size();
    // Positions count from 1, so the list's size names the newest copy.
    remove_placed_item(d.g(), n);
    EXPECT_EQ(g.placed_items.size(), n - 1);
    EXPECT_TRUE(expect->group->removed());
    EXPECT_EQ(expect->group->parent(), nullptr);
    for (const auto& kept : g.placed_items) EXPECT_FALSE(kept->group->removed());
  }
  // Position 1 is past the end of an empty list, and the call must simply return.
  remove_placed_item(d.g(), 1);  // nothing left: nothing happens
  EXPECT_TRUE(g.placed_items.empty());
}

// Removal must clear dragged_item along with the copy. The finger is still down, and its later
// move and lift would otherwise refer to a position that no longer exists.
TEST(Placing, RemovingTheCopyUnderTheFingerEndsTheDrag) {
  Dish d;
  d.decorate();
  GameState& g = d.g();
  select_item(d.g(), row_named("candy-7"));
  d.touch(TouchPhase::Began, 160, 300);
  ASSERT_EQ(g.dragged_item, 1u);
  remove_placed_item(d.g(), 1);  // the back key while the finger is down
  EXPECT_EQ(g.dragged_item, 0u);
  d.touch(TouchPhase::Moved, 170, 310);
  d.touch(TouchPhase::Ended, 170, 310);
  EXPECT_TRUE(g.placed_items.empty());
}

TEST(Placing, ClearDishRemovesEveryCopyAndThePlateSceneKeepingTheScene) {
  Dish d;
  d.decorate();
  GameState& g = d.g();
  d.place("candy-7", 100, 200);
  d.place("toy-2", 200, 300);
  // Set to a value the step set-up does not leave behind, so the last check can tell keeping the
  // scene from resetting it.
  g.current_scene = "lobby";
  clear_dish(d.g());
  EXPECT_TRUE(g.placed_items.empty());
  // The message reads n->name only when the check fails, which is when n is not null.
  for (const auto& n : {g.backdrop, g.plate_scene.shadow, g.plate_scene.plate, g.plate_scene.popcorn})
    EXPECT_FALSE(n) << n->name;
  // The layers themselves stay in place and only their contents go, so the groups can still be
  // used here.
  EXPECT_TRUE(g.layers.eat_group->children().empty());
  EXPECT_TRUE(g.layers.toy_group->children().empty());
  EXPECT_TRUE(g.layers.back_group->children().empty());
  EXPECT_EQ(g.current_scene, "lobby");
}

TEST(Placing, TheDumpShowsTheChoiceTheDragAndEveryCopy) {
  Dish d;
  d.decorate();
  auto copy = d.place("candy-9", 100, 200);
  select_item(d.g(), row_named("candy-7"));
  d.touch(TouchPhase::Began, 120, 220);
  nlohmann::json j = nlohmann::json::object();
  // Each writer adds its own keys to the same object, so all of them run before anything is read.
  for (const auto& w : d.g().state_writers) w(j);
  EXPECT_EQ(j["selected_item"], row_named("candy-7"));
  // The candy placed first has position 1, so the copy now under the finger has position 2.
  EXPECT_EQ(j["dragged_item"], 2);
  EXPECT_EQ(j["item_menu_page"], 1);
  ASSERT_EQ(j["placed_items"].size(), 2u);
  const auto& first = j["placed_items"][0];
  EXPECT_EQ(first["title"], "candy-9");
  EXPECT_EQ(first["x"], 100);
  EXPECT_EQ(first["y"], 200);
  EXPECT_EQ(first["xScale"], -1);
  EXPECT_EQ(first["layer"], "eat_group");
  EXPECT_EQ(first["visible"], true);
  // Compared with the double 0.6. The float 0.6f widened to double is slightly different, so the
  // raw alpha written unrounded would not be equal.
  EXPECT_EQ(j["placed_items"][1]["alpha"], 0.6);
}

}  // namespace
}  // namespace tavimo::dish_test
