// Eating: the banner, the canvas, the bites, and going back to decorating.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/decorating/dish_fixture.h"
#include "ui/touch_module.h"

namespace tavimo::dish_test {
namespace {

using eng::TouchPhase;

// Plays the eating step on a decorated dish and checks what it does to the node tree, the sounds
// and the particles. Beginning to eat moves the popcorn and the edible items out of eat_group into
// one canvas, g.snapshot, while toys stay in their own layer. A bite appends an erasing mark
// tagged kBiteTag to that canvas, so counting those tags counts bites, with 0 where no canvas
// exists. The order of calls is decorate, begin_eating, then a wait until the banner has gone,
// since touches before that leave no mark. The ending tests bite across the heap in a grid and
// watch the home button's scale over time.
size_t bite_marks(const GameState& g) {
  size_t n = 0;
  if (g.snapshot)
    for (const auto& c : g.snapshot->inner().children())
      if (c->tag == kBiteTag) ++n;
  return n;
}

// The 320x480 content area sits in the middle of a 568 high screen, so (568 - 480) / 2 = 44 points
// show above and below it. The canvas must cover these margins too, which is why it is 568 high
// yet still centred on y = 240.
TEST(Eating, TheDishMovesIntoOneCanvasCoveringTheVisibleScreen) {
  Dish d({.window_width = 320, .window_height = 568});  // a taller screen: margins above and below
  d.decorate();
  auto candy = d.place("candy-7", 100, 200);
  auto toy = d.place("toy-2", 200, 300);
  const auto popcorn = d.g().plate_scene.popcorn;
  d.begin_eating();
  GameState& g = d.g();
  ASSERT_TRUE(g.snapshot);
  EXPECT_EQ(g.snapshot->parent(), g.layers.capture_group.get());
  EXPECT_FLOAT_EQ(g.snapshot->width, 320);
  EXPECT_FLOAT_EQ(g.snapshot->height, 568);
  EXPECT_FLOAT_EQ(g.snapshot->x, 160);
  EXPECT_FLOAT_EQ(g.snapshot->y, 240);
  // An empty eat_group shows that the nodes were moved and not copied: nothing is left behind to
  // show through a bitten hole.
  EXPECT_TRUE(g.layers.eat_group->children().empty());
  const auto& inner = g.snapshot->inner().children();
  ASSERT_EQ(inner.size(), 2u);
  EXPECT_EQ(inner[0], popcorn) << "drawing order kept";
  EXPECT_EQ(inner[1], candy->group);
  // Each stays where it was on the screen.
  const eng::Point on_screen = candy->group->to_content({0, 0});
  // to_content maps the group's own origin to content coordinates, so the comparison holds
  // although the group now has a different parent.
  EXPECT_FLOAT_EQ(on_screen.x, 100);
  EXPECT_FLOAT_EQ(on_screen.y, 200);
  EXPECT_EQ(toy->group->parent(), g.layers.toy_group.get()) << "toys are never bitten";
  EXPECT_TRUE(toy->group->on_touch);
  // With its handler gone the candy can't claim a touch, which leaves the touch free to become a
  // bite.
  EXPECT_FALSE(candy->group->on_touch);
}

TEST(Eating, NoBiteWhileTheBannerStandsThenEachTouchBites) {
  Dish d;
  d.decorate();
  d.begin_eating();
  GameState& g = d.g();
  ASSERT_TRUE((mmm_banner(g) != nullptr));
  // The two waits bracket the banner's life: it still stands at 1600 ms and is gone at 1750 ms.
  // That is why other tests here wait 1800 ms before their first bite.
  d.wait(1600);
  EXPECT_TRUE((mmm_banner(g) != nullptr));
  EXPECT_FALSE(d.touch(TouchPhase::Began, 160, 290));
  d.touch(TouchPhase::Ended, 160, 290);
  EXPECT_EQ(bite_marks(g), 0u);
  EXPECT_EQ(d.sounds_played("eat"), 0u);
  d.wait(150);
  ASSERT_FALSE((mmm_banner(g) != nullptr));
  ASSERT_TRUE(touch_module::hint_layer()) << "the tap hints follow the banner";
  // The same point is bitten three times on purpose: a repeated bite still adds its own mark and
  // its own sound, even where the dish is already erased.
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FALSE(d.touch(TouchPhase::Began, 150, 280)) << "a bite never takes the touch";
    d.touch(TouchPhase::Ended, 150, 280);
    EXPECT_EQ(bite_marks(g), static_cast<size_t>(i));
    EXPECT_EQ(d.sounds_played("eat"), static_cast<size_t>(i));
  }
  const auto& mark = g.snapshot->inner().children().back();
  EXPECT_EQ(mark->tag, kBiteTag);
  EXPECT_EQ(mark->blend, eng::Blend::Erase);
  // Marks are stored relative to the canvas centre at (160, 240), so a touch at (150, 280) becomes
  // (-10, 40).
  EXPECT_FLOAT_EQ(mark->x, 150 - 160);
  EXPECT_FLOAT_EQ(mark->y, 280 - 240);
  EXPECT_FLOAT_EQ(mark->width, kBiteWidth);
  EXPECT_TRUE(g.snapshot->wants_added()) << "only the new mark is drawn";
  // The emitter needs frames to run before any particles are alive to be counted.
  d.frames(2);
  EXPECT_GT(d.engine->particles.live_count("EatEmmiter"), 0u) << "crumbs burst from the bite";
}

TEST(Eating, StarsAndConfettiBurstFromBehindTheBannerAndAreSoonGone) {
  Dish d;
  d.decorate();
  d.begin_eating();
  GameState& g = d.g();
  d.wait(400);
  EXPECT_GT(d.engine->particles.live_count("CelebrationEmitter"), 20u);
  const auto banner = mmm_banner(g);
  ASSERT_EQ(banner->parent(), g.view.get());
  size_t pieces = 0, behind = 0;
  float farthest = 0;
  const auto& children = g.view->children();
  // The parent check above guarantees that the banner is found. If it were missing, find would
  // return the end and each confetti piece would count as behind.
  const auto banner_at = std::find(children.begin(), children.end(), banner);
  for (auto it = children.begin(); it != children.end(); ++it) {
    auto image = std::dynamic_pointer_cast<eng::Image>(*it);
    // The cast gives null for nodes that aren't images, and rfind with position 0 matches only at
    // the start of the path, so this keeps just the confetti images.
    if (!image || image->file.rfind("images/confetti_", 0) != 0) continue;
    ++pieces;
    // Children are drawn in order, so an earlier place in the list means behind the banner.
    if (it < banner_at) ++behind;
    farthest = std::max(farthest, std::hypot(image->x - banner->x, image->y - banner->y));
  }
  EXPECT_GT(pieces, 20u);
  EXPECT_EQ(behind, pieces) << "the banner stays in front";
  EXPECT_GT(farthest, 90) << "they fly out past the banner's edge";
  // By now 1900 ms have passed. The celebration emitter must be unregistered, not merely empty,
  // whereas the crumb emitter has to survive for the bites to come.
  d.wait(1500);
  EXPECT_EQ(d.engine->particles.live_count("CelebrationEmitter"), 0u);
  EXPECT_FALSE(d.engine->particles.has_emitter("CelebrationEmitter"));
  EXPECT_TRUE(d.engine->particles.has_emitter("EatEmmiter")) << "the crumbs stay ready";
}

// The toy lies on a point where a bite would otherwise land. It answers the touch with true, which
// claims it, and so the eating code makes neither mark nor sound.
TEST(Eating, ATouchOnAToyIsTheToysAndTakesNoBite) {
  Dish d;
  d.decorate();
  d.place("toy-2", 160, 290);
  d.begin_eating();
  d.wait(1800);
  EXPECT_TRUE(d.touch(TouchPhase::Began, 160, 290));
  d.touch(TouchPhase::Ended, 160, 290);
  EXPECT_EQ(d.sounds_played("car_toy"), 1u);
  EXPECT_EQ(d.sounds_played("eat"), 0u);
  EXPECT_EQ(bite_marks(d.g()), 0u);
}

TEST(Eating, ADishWithNothingEdibleTakesNoBite) {
  Dish d;
  d.decorate();
  d.g().plate_scene.popcorn->remove_self();
  // Detaching the node doesn't clear this field, so it is reset as well; otherwise the dish would
  // still appear to have popcorn.
  d.g().plate_scene.popcorn = nullptr;
  d.place("toy-3", 160, 290);
  ASSERT_EQ(d.g().placed_items.size(), 1u);
  d.begin_eating();
  d.wait(1800);
  EXPECT_FALSE(d.g().snapshot);
  // This tap is well away from the toy at (160, 290), so silence here can't be explained by the
  // toy taking the touch.
  d.tap(60, 300);
  EXPECT_EQ(d.sounds_played("eat"), 0u);
}

// A copy by value of an item's pose, so that later changes to the group don't reach the saved
// numbers.
struct Resting {
  float x, y, xs, ys, rot, alpha;
};
Resting resting(const PlacedItem& item) {
  const eng::Group& g = *item.group;
  return {g.x, g.y, g.x_scale, g.y_scale, g.rotation, g.alpha};
}

TEST(Eating, BackToDecoratingPutsEveryCopyBackAndThrowsTheBitesAway) {
  // Declared ahead of the dish so that the catalogue is already replaced when the dish is built
  // and stays so until after it is destroyed.
  CatalogueOverride catalogue(catalogue_with_fixed_rows());
  Dish d;
  d.decorate();
  select_item(d.g(), row_named("fixed-1"));
  d.place("candy-9", 100, 200);
  d.place("toy-1", 80, 350);
  d.place("toy-2", 240, 380);
  d.place("toy-3", 200, 200);
  auto tower = d.place("toy-4", 150, 400);
  GameState& g = d.g();
  std::vector<Resting> before;
  // Poses are saved in placed_items order and compared by index later, so that order has to
  // survive eating.
  for (const auto& item : g.placed_items) before.push_back(resting(*item));
  const auto popcorn = g.plate_scene.popcorn;

  d.begin_eating();
  d.wait(1800);
  d.tap(160, 290);
  d.tap(110, 250);
  for (const auto& item : g.placed_items)
    if (item->parentx == "toy") {
      // Toys are tapped where they are now, which starts their animations. The bite count of 2
      // below proves that none of these taps reached the canvas.
      const eng::Point at = item->group->to_content({0, 0});
      d.tap(at.x, at.y);
    }
  d.tap(150, 400);  // a second ring off the tower
  d.wait(700);
  ASSERT_EQ(bite_marks(g), 2u);
  // Leaving must interrupt a ring in mid-flight; without this guard the checks for rings at (0, 0)
  // could pass with nothing having moved.
  ASSERT_NE(tower->top_images.at(7)->x, 0) << "a ring is in flight";

  g.current_step = 4;
  remove_mmm_banner(d.g());
  backToLobby(d.g());
  EXPECT_EQ(g.current_step, 4);
  EXPECT_EQ(g.current_scene, "lobby");
  EXPECT_FALSE(g.snapshot);
  // The edible part is whole again, in its order, without a bite mark.
  eng::Group& eat = *g.layers.eat_group;
  // The popcorn, the item from the fixed row and candy-9 are the edible three; the four toys don't
  // belong to this group.
  ASSERT_EQ(eat.size(), 3u);
  EXPECT_EQ(eat.at(0), popcorn);
  for (const auto& c : eat.children()) EXPECT_NE(c->tag, kBiteTag);
  // Run twice, right after leaving and again 3 s later, so that an animation left running would be
  // caught when it moves something.
  const auto check = [&] {
    for (size_t i = 0; i < g.placed_items.size(); ++i) {
      SCOPED_TRACE(g.placed_items[i]->title);
      const Resting now = resting(*g.placed_items[i]);
      EXPECT_FLOAT_EQ(now.x, before[i].x);
      EXPECT_FLOAT_EQ(now.y, before[i].y);
      EXPECT_FLOAT_EQ(now.xs, before[i].xs);
      EXPECT_FLOAT_EQ(now.ys, before[i].ys);
      EXPECT_FLOAT_EQ(now.rot, before[i].rot);
      EXPECT_FLOAT_EQ(now.alpha, before[i].alpha);
      EXPECT_TRUE(g.placed_items[i]->group->visible);
      EXPECT_FALSE(g.placed_items[i]->group->on_touch) << "toys no longer react";
    }
    for (const auto& [key, ring] : tower->top_images) {
      EXPECT_FLOAT_EQ(ring->x, 0);
      EXPECT_FLOAT_EQ(ring->y, 0);
    }
    EXPECT_TRUE(tower->image->visible);
    EXPECT_FLOAT_EQ(tower->image->x_scale, 1);
    EXPECT_FALSE(tower->counter);
  };
  check();
  d.wait(3000);  // nothing left running moves them afterwards
  check();
  // A later visit of step 5 starts again from the whole dish.
  d.begin_eating();
  EXPECT_EQ(bite_marks(g), 0u);
  ASSERT_TRUE(g.snapshot);
  EXPECT_EQ(g.snapshot->inner().size(), 3u);
}

TEST(Eating, LeavingEarlyLeavesNoBannerNoHintAndNoCrumbs) {
  Dish d;
  d.decorate();
  d.begin_eating();
  d.wait(300);
  // Home while the banner still stands.
  stop_item_animations(d.g());
  // The dish is torn down in steps while the banner stands: item animations stop first, then
  // eating ends, then the dish and the selector are cleared. Afterwards the engine must hold no
  // timer and no tween at all.
  end_eating(d.g());
  clear_dish(d.g());
  clear_item_selector(d.g());
  EXPECT_EQ((mmm_banner(d.g()) != nullptr), 0u);
  EXPECT_EQ(d.engine->timers.count(), 0u);
  EXPECT_EQ(d.engine->tweens.count(), 0u);
  // Waits past the moment when the banner would have given way to the tap hints, to show that they
  // never start.
  d.wait(2000);
  EXPECT_FALSE(touch_module::hint_layer() && touch_module::hint_layer()->size() > 0);
}

TEST(Eating, TheDumpTellsTheCanvasTheBitesAndTheBanner) {
  Dish d;
  d.decorate();
  d.begin_eating();
  d.wait(1800);
  d.tap(160, 290);
  nlohmann::json j = nlohmann::json::object();
  // Each writer adds its part to the same object, so the eating section is read only after all
  // have run.
  for (const auto& w : d.g().state_writers) w(j);
  EXPECT_EQ(j["eating"]["canvas"], true);
  EXPECT_EQ(j["eating"]["bites"], 1);
  EXPECT_EQ(j["eating"]["banner"], false);
}

// Bites row by row over the heap, a finger's width apart, until the dish counts as eaten or
// the heap has been covered; the number of bites taken.
int eat_up(Dish& d, float step = 24) {
  // With the default step the grid runs from -96 to 96 about this centre, giving 9 rows of 9 and
  // at most 81 taps.
  const eng::Point c = d.g().plate_scene.popcorn->to_content({0, 0});
  int bites = 0;
  for (float y = c.y - 96; y <= c.y + 96; y += step)
    for (float x = c.x - 96; x <= c.x + 96; x += step) {
      // Checked before each tap, so no bite is taken or counted once the dish is eaten.
      if (dish_eaten(d.g())) return bites;
      d.tap(x, y);
      d.frames(2);  // a quick child's pace, not all in one frame
      ++bites;
    }
  return bites;
}

// The largest scale the home button reaches over that much time.
float home_peak(Dish& d, double ms) {
  float peak = 0;
  for (double t = 0; t < ms; t += 50) {
    // Sampling advances the clock, so a call uses up its ms of game time, and a caller's later
    // checks start from there.
    d.wait(50);
    peak = std::max(peak, d.g().buttons.home->x_scale);
  }
  return peak;
}

TEST(EatingEnd, BitesOnPartOfTheHeapDoNotEndTheDish) {
  Dish d;
  d.decorate();
  d.begin_eating();
  d.wait(1800);
  const eng::Point c = d.g().plate_scene.popcorn->to_content({0, 0});
  // The upper half, bitten through, and the table around the plate many times over.
  for (float y = c.y - 96; y <= c.y - 10; y += 12)
    for (float x = c.x - 96; x <= c.x + 96; x += 12) d.tap(x, y);
  // Forty bites on one spot off the plate must not count towards eating the heap: what matters is
  // the area covered, not the number of taps.
  for (int i = 0; i < 40; ++i) d.tap(20, 470);
  EXPECT_FALSE(dish_eaten(d.g()));
  EXPECT_EQ(d.sounds_played("cheer"), 0u);
  EXPECT_FALSE(eaten_mascot(d.g()));
  EXPECT_LE(home_peak(d, 2000), 1.0f);
}

TEST(EatingEnd, TheLastBiteCheersOnceThenTheHomeButtonPulsesAndEatingGoesOn) {
  Dish d;
  d.decorate();
  d.begin_eating();
  d.wait(1800);
  const int bites = eat_up(d);
  ASSERT_TRUE(dish_eaten(d.g()));
  EXPECT_GT(bites, 20) << "a heap takes many bites";
  EXPECT_EQ(d.sounds_played("cheer"), 1u);
  const auto mascot = eaten_mascot(d.g());
  ASSERT_TRUE(mascot);
  EXPECT_EQ(mascot->parent(), d.g().layers.interface_group.get()) << "above the dish, under a puzzle";
  d.wait(300);
  EXPECT_GT(d.engine->particles.live_count("EatenEmitter"), 20u) << "stars and confetti";
  d.wait(300);
  EXPECT_FLOAT_EQ(mascot->x_scale, 1.0f) << "popped in";
  EXPECT_GT(home_peak(d, 1600), 1.1f) << "the way home pulses";
  // How many bites the heap took isn't fixed, so the later check compares against this count and
  // expects exactly 5 more.
  const size_t eats = d.sounds_played("eat");
  for (int i = 0; i < 5; ++i) {
    d.tap(160, 290);
    d.frames(2);
  }
  EXPECT_EQ(d.sounds_played("eat"), eats + 5) << "the child may keep biting";
  EXPECT_EQ(d.sounds_played("cheer"), 1u) << "the ending plays once";
  EXPECT_GT(home_peak(d, 3000), 1.1f) << "and it keeps pulsing";
  nlohmann::json j = nlohmann::json::object();
  for (const auto& w : d.g().state_writers) w(j);
  EXPECT_EQ(j["eating"]["eaten"], true);
}

// Leaving eating takes the ending with it, at any moment of it; the next visit can end again.
TEST(EatingEnd, LeavingTakesTheMascotAndThePulseAndTheNextVisitEndsAfresh) {
  // At 100 ms the mascot has just appeared and the home button's pulse is still to come; at 2500
  // ms the pulse is under way. Leaving has to cancel both the pending and the running part.
  for (double after_ms : {100.0, 2500.0}) {
    SCOPED_TRACE(after_ms);
    Dish d;
    d.decorate();
    d.begin_eating();
    d.wait(1800);
    eat_up(d);
    ASSERT_TRUE(dish_eaten(d.g()));
    d.wait(after_ms);
    backToLobby(d.g());
    EXPECT_FALSE(dish_eaten(d.g()));
    EXPECT_FALSE(eaten_mascot(d.g()));
    EXPECT_FLOAT_EQ(d.g().buttons.home->x_scale, 1.0f);
    EXPECT_LE(home_peak(d, 2000), 1.0f) << "no pulse starts or goes on";
    d.begin_eating();
    d.wait(1800);
    eat_up(d);
    EXPECT_TRUE(dish_eaten(d.g()));
    // The same dish counts across both visits, so 2 means one cheer for each.
    EXPECT_EQ(d.sounds_played("cheer"), 2u);
  }
}

}  // namespace
}  // namespace tavimo::dish_test
