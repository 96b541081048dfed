// The toys' play while the dish is eaten.
#include <gtest/gtest.h>

#include "engine/scene/geometry.h"
#include "items/toys.h"
#include "shell/sound.h"
#include "tests/decorating/dish_fixture.h"

namespace tavimo::dish_test {
namespace {

using eng::TouchPhase;

// A dish with one toy, eaten, once the banner and its hints are over (nothing else runs).
struct ToyDish {
  Dish d;
  PlacedItemPtr toy;
  ToyDish(const std::string& row, float x, float y) {
    d.decorate();
    toy = d.place(row, x, y);
    d.begin_eating();
    d.wait(2600);
  }
  eng::Point where() const { return toy->group->to_content({0, 0}); }
  void tap_toy() {
    const eng::Point p = where();
    d.tap(p.x, p.y);
  }
  bool idle() const { return d.engine->timers.count() == 0 && d.engine->tweens.count() == 0; }
};

TEST(Toys, NothingRunsBeforeAToyIsTouched) {
  ToyDish t("toy-2", 200, 300);
  EXPECT_TRUE(t.idle());
}

TEST(Toys, TheTowersSixTouchesSendSixRingsOffThenTheBasePopsAway) {
  ToyDish t("toy-4", 160, 300);
  auto& rings = t.toy->top_images;
  for (int touch = 1; touch <= 6; ++touch) {
    SCOPED_TRACE(touch);
    t.d.tap(160, 300);
    const int key = 8 - touch;  // smallest first
    EXPECT_EQ(t.d.sounds_played("tower_toy"), static_cast<size_t>(touch));
    EXPECT_TRUE(t.toy->ring_transition.count(key)) << "ring " << key << " flies";
    for (int k = 2; k < key; ++k) EXPECT_FALSE(t.toy->ring_transition.count(k)) << "ring " << k << " waits";
    t.d.wait(100);
    EXPECT_TRUE(rings[key]->x != 0 || rings[key]->y != 0);
  }
  t.d.tap(160, 300);  // a seventh touch does nothing
  EXPECT_EQ(t.d.sounds_played("tower_toy"), 6u);
  t.d.wait(1300);  // 1400 ms after the sixth touch
  EXPECT_TRUE(t.toy->image->visible);
  EXPECT_FLOAT_EQ(t.toy->image->x_scale, 1);
  t.d.wait(250);
  EXPECT_NE(t.toy->image->x_scale, 1) << "the base bounces";
  t.d.wait(800);
  EXPECT_FALSE(t.toy->image->visible);
  t.d.wait(5000);
  EXPECT_TRUE(t.idle()) << "every ring has stopped far off screen";
  const eng::Bounds v = t.d.engine->visible();
  for (const auto& [key, ring] : rings) {
    const eng::Point p = ring->to_content({0, 0});
    EXPECT_FALSE(v.contains(p.x, p.y)) << "ring " << key;
  }
}

TEST(Toys, TheCarTouchedTwiceDrivesTwoOverlappingLegsThatBothEndFarOff) {
  ToyDish t("toy-2", 160, 300);
  t.tap_toy();
  t.d.wait(100);
  t.tap_toy();
  EXPECT_EQ(t.d.sounds_played("car_toy"), 2u);
  EXPECT_EQ(t.d.engine->tweens.count(), 2u) << "both drives run together";
  t.d.frames(2);
  EXPECT_EQ(t.d.engine->tweens.count(), 2u);
  // Straight ahead: along the way the picture's top points when eating began.
  const float r = *t.toy->originalRotation;
  const eng::Point p = t.where();
  const float heading = eng::angle_between({160, 300}, p);
  EXPECT_NEAR(std::fmod(heading + 90 + 720, 360), std::fmod(r + 720, 360), 1.0);
  t.d.wait(20000);
  EXPECT_TRUE(t.idle());
  const eng::Bounds v = t.d.engine->visible();
  const eng::Point end = t.where();
  EXPECT_TRUE(end.x < v.x_min - 50 || end.x > v.x_max + 50 || end.y < v.y_min - 50 || end.y > v.y_max + 50);
}

TEST(Toys, TheBikeLeavesTheScreenAlongItsCurveIn143Ticks) {
  for (const float start_x : {100.0f, 240.0f}) {
    SCOPED_TRACE(start_x);
    ToyDish t("toy-1", start_x, 300);
    t.tap_toy();
    EXPECT_EQ(t.d.sounds_played("bike_toy"), 1u);
    EXPECT_FALSE(t.toy->group->on_touch) << "it rides once";
    ASSERT_TRUE(t.toy->endPoint);
    const float h = 480, w = 320;
    const bool right = start_x > w / 2;
    EXPECT_FLOAT_EQ(t.toy->endPoint->y, right ? -150 : h + 150);
    std::vector<eng::Point> controls = {{start_x, 300}};
    if (right)
      controls.insert(controls.end(), {{0, 0}, {0, h}, {w, h}, {w, 0}});
    else
      controls.insert(controls.end(), {{w, h}, {w, 0}, {0, 0}, {0, h}});
    controls.push_back(*t.toy->endPoint);
    t.d.frames(142);
    EXPECT_TRUE(t.toy->timer.valid()) << "still riding after 142 ticks";
    const eng::Point expected = eng::bezier_point(controls, static_cast<float>(142 * 0.007));
    EXPECT_NEAR(t.toy->group->x, expected.x, 0.05);
    EXPECT_NEAR(t.toy->group->y, expected.y, 0.05);
    EXPECT_FALSE(t.d.engine->visible().contains(t.toy->group->x, t.toy->group->y));
    // The picture's top faces the way it goes.
    const eng::Point prev = eng::bezier_point(controls, static_cast<float>(141 * 0.007));
    EXPECT_NEAR(t.toy->group->rotation, eng::angle_between(prev, expected) + 90, 0.5);
    const int channel = t.toy->sound;
    t.d.frames(1);
    EXPECT_FALSE(t.toy->timer.valid());
    EXPECT_FALSE(t.toy->endPoint);
    EXPECT_EQ(t.toy->distance, 0);
    EXPECT_EQ(t.toy->sound, 0);
    EXPECT_FALSE(t.d.engine->audio->is_playing(channel)) << "the sound ends with the ride";
    EXPECT_TRUE(t.idle());
  }
}

TEST(Toys, TheDuckWobblesThenPopsAwayAndReactsOnce) {
  ToyDish t("toy-3", 160, 300);
  const float r = *t.toy->originalRotation;
  t.tap_toy();
  EXPECT_EQ(t.d.sounds_played("duck_toy"), 1u);
  float lo = r, hi = r, biggest = 1;
  for (int f = 0; f < 48; ++f) {  // 800 ms: five steps of 150 ms
    t.d.frames(1);
    lo = std::min(lo, t.toy->group->rotation);
    hi = std::max(hi, t.toy->group->rotation);
    biggest = std::max(biggest, t.toy->group->x_scale);
    if (f == 20) {
      t.tap_toy();
      EXPECT_EQ(t.d.sounds_played("duck_toy"), 1u) << "touches during its play do nothing";
    }
  }
  EXPECT_NEAR(lo, r - 5, 0.01);
  EXPECT_NEAR(hi, r + 5, 0.01);
  EXPECT_NEAR(biggest, 1.1, 0.01);
  EXPECT_NEAR(t.toy->group->rotation, r, 0.01);
  EXPECT_FLOAT_EQ(t.toy->group->x_scale, 1);
  EXPECT_TRUE(t.toy->group->visible);
  t.d.wait(400);  // the pop-away waits 500 ms
  EXPECT_FLOAT_EQ(t.toy->group->x_scale, 1);
  t.d.wait(800);
  EXPECT_FALSE(t.toy->group->visible);
  t.d.wait(100);
  EXPECT_TRUE(t.idle());
}

TEST(Toys, DuringThePuzzleAToyTakesNoTouch) {
  ToyDish t("toy-2", 160, 300);
  t.d.g().overlay_busy = true;
  const eng::Point p = t.where();
  t.d.touch(TouchPhase::Began, p.x, p.y);
  t.d.touch(TouchPhase::Ended, p.x, p.y);
  EXPECT_EQ(t.d.sounds_played("car_toy"), 0u);
  EXPECT_TRUE(t.idle());
}

// Removing a copy in the middle of its play leaves nothing running that could reach it.
class ToyRemoval : public ::testing::TestWithParam<const char*> {};

TEST_P(ToyRemoval, LeavesNoTimerTransitionOrSound) {
  ToyDish t(GetParam(), 160, 300);
  t.tap_toy();
  if (std::string(GetParam()) == "toy-4")
    for (int i = 0; i < 5; ++i) t.d.tap(160, 300);  // six rings off: the base's pop-away is pending
  t.d.wait(200);
  const int channel = t.toy->sound;
  ASSERT_FALSE(t.idle());
  remove_placed_item(t.d.g(), 1);
  EXPECT_TRUE(t.d.g().placed_items.empty());
  EXPECT_TRUE(t.idle());
  if (channel > 0) {
    EXPECT_FALSE(t.d.engine->audio->is_playing(channel));
  }
  t.d.wait(3000);
  EXPECT_TRUE(t.idle());
}

INSTANTIATE_TEST_SUITE_P(EachToy, ToyRemoval, ::testing::Values("toy-1", "toy-2", "toy-3", "toy-4"), [](const auto& p) {
  std::string name = p.param;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
});

// Once a toy's own sound is over, its channel may carry another sound (a click, a bite) by the
// time the toy's play ends: that sound plays on. While the toy's sound still plays, it stops.
struct ToyChannelCase {
  const char* toy;
  bool by_ride;     // the bike's ride ends it; otherwise eating ends
  bool sound_over;  // the toy's sound has ended and another took its channel
};

class ToyChannel : public ::testing::TestWithParam<ToyChannelCase> {};

TEST_P(ToyChannel, StopsOnlyTheToysOwnSound) {
  const ToyChannelCase& c = GetParam();
  ToyDish t(c.toy, 160, 300);
  t.tap_toy();
  const int channel = t.toy->sound;
  ASSERT_GT(channel, 0);
  eng::Audio& audio = *t.d.engine->audio;
  const eng::SoundId toy_sound = audio.sound_on(channel);
  if (c.sound_over) {
    for (int f = 0; f < 600 && audio.is_playing(channel); ++f) t.d.frames(1);
    ASSERT_FALSE(audio.is_playing(channel));
    ASSERT_EQ(playSound("eat", -1, channel), channel);  // looping: it outlasts the ride
  }
  if (c.by_ride) {
    ASSERT_TRUE(t.toy->timer.valid()) << "the ride is still on";
    for (int f = 0; f < 600 && t.toy->timer; ++f) t.d.frames(1);
    ASSERT_FALSE(t.toy->timer.valid());
  } else {
    end_eating(t.d.g());
  }
  EXPECT_EQ(t.toy->sound, 0);
  if (c.sound_over) {
    EXPECT_TRUE(audio.is_playing(channel)) << "the later sound plays on";
    EXPECT_NE(audio.sound_on(channel), toy_sound);
  } else {
    EXPECT_FALSE(audio.is_playing(channel));
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, ToyChannel,
                         ::testing::Values(ToyChannelCase{"toy-1", true, true}, ToyChannelCase{"toy-1", false, true},
                                           ToyChannelCase{"toy-3", false, true}, ToyChannelCase{"toy-2", false, false},
                                           ToyChannelCase{"toy-4", false, false}),
                         [](const auto& p) {
                           std::string name = p.param.toy;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name + (p.param.by_ride ? "_ride_ends" : "_eating_ends") +
                                  (p.param.sound_over ? "_after_its_sound" : "_during_its_sound");
                         });

TEST(Toys, BackToDecoratingDuringThePopAwayKeepsTheToyShown) {
  ToyDish t("toy-3", 160, 300);
  t.tap_toy();
  t.d.wait(1250 + 590);  // the bounce's last step is about to end
  t.d.g().current_step = 4;
  backToLobby(t.d.g());
  t.d.wait(500);
  EXPECT_TRUE(t.toy->group->visible);
  EXPECT_FLOAT_EQ(t.toy->group->x_scale, *t.toy->originalScaleX);
}

// What a copy carries besides its picture comes with its row: the tower alone has rings.
TEST(Toys, OnlyTheTowersCopyCarriesItsSixRings) {
  const struct {
    const char* row;
    size_t rings;
  } cases[] = {{"toy-1", 0}, {"toy-2", 0}, {"toy-3", 0}, {"toy-4", 6}, {"candy-7", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    Dish d;
    d.decorate();
    PlacedItemPtr copy = d.place(c.row, 160, 300);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->top_images.size(), c.rings);
    EXPECT_EQ(copy->group->size(), 1 + c.rings) << "the picture and the rings, nothing else";
  }
}

// At rest again, a tower that has flown rings and shrunk its base counts from the top ring and
// shows its base whole with every ring back in its place; resting a car moves nothing.
TEST(Toys, RestPutsTheTowerBackAndLeavesOtherToysAsTheyStand) {
  {
    ToyDish tower("toy-4", 160, 300);
    for (int touch = 1; touch <= 6; ++touch) tower.d.tap(160, 300);
    tower.d.wait(1600);  // rings far off, the base in its pop-away
    tower.toy->cancel_motion(tower.d.engine->timers, tower.d.engine->tweens);
    ASSERT_TRUE(tower.toy->counter);
    ASSERT_NE(tower.toy->image->x_scale, 1);
    toys::rest(*tower.toy);
    EXPECT_FALSE(tower.toy->counter);
    EXPECT_TRUE(tower.toy->image->visible);
    EXPECT_FLOAT_EQ(tower.toy->image->x_scale, 1);
    EXPECT_FLOAT_EQ(tower.toy->image->y_scale, 1);
    for (const auto& [key, ring] : tower.toy->top_images) {
      EXPECT_FLOAT_EQ(ring->x, 0) << "ring " << key;
      EXPECT_FLOAT_EQ(ring->y, 0) << "ring " << key;
    }
  }
  {
    ToyDish car("toy-2", 160, 300);
    car.tap_toy();
    car.d.wait(300);
    car.toy->cancel_motion(car.d.engine->timers, car.d.engine->tweens);
    const float x = car.toy->group->x, y = car.toy->group->y;
    toys::rest(*car.toy);
    EXPECT_FLOAT_EQ(car.toy->group->x, x);
    EXPECT_FLOAT_EQ(car.toy->group->y, y);
    EXPECT_TRUE(car.idle());
  }
}

}  // namespace
}  // namespace tavimo::dish_test
