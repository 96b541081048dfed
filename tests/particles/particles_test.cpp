/*
 * Steps a seeded particle system through simulated time and checks what it leaves in the scene
 * graph: how many image nodes, where, how opaque and in which order. Particles appear as Image
 * children of the group given to their emitter, beside a marker node that bears the emitter's
 * name, so the tests read results both from the live counts and from the group's children. Setup
 * runs in a fixed order: create the type, create the emitter, attach the two, start, then advance
 * time. Cases that loop call remove_all first, because they reuse the same names and expect counts
 * from zero.
 */
#include "engine/particles/particles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <sstream>

namespace eng {
namespace {

// In seconds, while the durations in types and emitters are in milliseconds; ms * 60 / 1000
// converts those to frames, so 500 ms is 30 frames.
constexpr double kFrame = 1.0 / 60.0;

// A particle that stays put and lives long unless a test says otherwise.
ParticleType still_type() {
  ParticleType t;
  t.images = {"images/dot.png"};
  t.speed = 0;
  // 100 seconds is 6000 frames, far beyond the longest run here, so a death in a test comes from
  // what that test sets.
  t.life_ms = 100000;
  t.kill_outside_screen = false;
  return t;
}

// Looks at direct children only. The emitter's marker and the Rect siblings are not of Image type,
// so the result can be compared with a live count.
size_t images_in(const Group& g) {
  size_t n = 0;
  for (const auto& c : g.children())
    if (c->type() == NodeType::Image) ++n;
  return n;
}

// Keeps child order, which for one emitter is birth order. The type check is what makes the static
// cast valid, and the returned pointers keep nodes readable after they leave the group.
std::vector<ImagePtr> particle_nodes(const Group& g) {
  std::vector<ImagePtr> out;
  for (const auto& c : g.children())
    if (c->type() == NodeType::Image) out.push_back(std::static_pointer_cast<Image>(c));
  return out;
}

class ParticlesTest : public ::testing::Test {
 protected:
  void run_frames(int n) {
    for (int i = 0; i < n; ++i) fx.update(kFrame);
  }
  // One emitter "E" at (x, y) in `parent` emitting `type` "T".
  void make(const ParticleType& type, float rate, int duration_ms, EmitterDef def = {}) {
    fx.create_type("T", type);
    fx.create_emitter("E", def, parent);
    fx.attach("E", "T", rate, duration_ms);
  }

  // Declaration order matters: fx is built from random, and parent's initializer inserts into
  // root, so each must come after what it uses. Destruction runs in reverse, so the groups are
  // released while fx still exists.
  Random random{7};
  Particles fx{random};
  GroupPtr root = Group::create();
  GroupPtr parent = [this] {
    auto g = Group::create();
    root->insert(g);
    return g;
  }();
};

// Births fall at 0, 1/rate, 2/rate and so on, while still inside the duration. At 7/s for 1500 ms
// the last is at 10/7 = 1.43 s, which makes 11 although rate times duration is 10.5.
struct RateCase {
  float rate;
  int duration_ms;
  size_t expected;
};

TEST_F(ParticlesTest, EmitsRateTimesDurationOverTheDuration) {
  const RateCase cases[] = {{20, 200, 4}, {10, 1000, 10}, {7, 1500, 11}, {60, 500, 30}, {0, 1000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rate << "/s for " << c.duration_ms << " ms");
    fx.remove_all();
    make(still_type(), c.rate, c.duration_ms);
    fx.start("E");
    EXPECT_EQ(fx.live_count(), 0u) << "nothing before the first update";
    // Half the duration in frames: 200 ms gives 200 * 60 / 2000 = 6, and the second run below
    // covers the other 6.
    const int half = c.duration_ms * 60 / 2000;
    run_frames(half);
    // A birth that falls on a frame boundary may land on either side of it, hence the tolerance of
    // one. The exact count is checked once emission has ended.
    EXPECT_NEAR(static_cast<double>(fx.live_count("E")), c.expected / 2.0, 1.0);
    run_frames(c.duration_ms * 60 / 1000 - half);
    EXPECT_NEAR(static_cast<double>(fx.live_count("E")), static_cast<double>(c.expected), 1.0);
    run_frames(120);  // well past the duration: no more
    EXPECT_EQ(fx.live_count("E"), c.expected);
    EXPECT_EQ(images_in(*parent), c.expected);
    EXPECT_FALSE(fx.emitting("E"));
  }
}

TEST_F(ParticlesTest, StopHaltsEmissionAndStartRestarts) {
  // Ten seconds outlasts the whole test, so it is stop() that ends emission and not the duration.
  make(still_type(), 10, 10000);
  fx.start("E");
  run_frames(30);
  const size_t before = fx.live_count();
  EXPECT_GE(before, 5u);
  fx.stop("E");
  EXPECT_FALSE(fx.emitting("E"));
  run_frames(120);
  EXPECT_EQ(fx.live_count(), before);
  fx.start("E");
  run_frames(60);
  EXPECT_NEAR(static_cast<double>(fx.live_count()), static_cast<double>(before + 10), 1.0);
}

TEST_F(ParticlesTest, LoopingEmitterKeepsItsRateAcrossRuns) {
  EmitterDef def;
  def.loop = true;
  make(still_type(), 10, 500, def);
  fx.start("E");
  // Each run of 500 ms at 10/s gives 5 births, so six runs give 30; a birth lost or doubled at
  // each restart would drift outside the tolerance of one.
  run_frames(180);  // six runs of 500 ms
  EXPECT_NEAR(static_cast<double>(fx.live_count()), 30.0, 1.0);
  EXPECT_TRUE(fx.emitting("E"));
}

TEST_F(ParticlesTest, ParticleDiesAtItsLifeAndLeavesTheGroup) {
  ParticleType t = still_type();
  t.life_ms = 500;
  make(t, 1, 1000);  // one particle, born on the first frame
  fx.start("E");
  // 29 frames are 483 ms, one frame short of the 500 ms life.
  run_frames(29);
  ASSERT_EQ(fx.live_count(), 1u);
  // Holding the pointer keeps the node alive past its removal, so its state can still be inspected
  // below.
  const ImagePtr node = particle_nodes(*parent).at(0);
  run_frames(1);  // 500 ms
  EXPECT_EQ(fx.live_count(), 0u);
  EXPECT_EQ(images_in(*parent), 0u);
  EXPECT_TRUE(node->removed());
  EXPECT_EQ(node->parent(), nullptr);
}

// Speeds are alpha per second and times are milliseconds since birth. Each at_ms is a multiple of
// 50, which is exactly three frames, so the conversion to frames loses nothing.
struct FadeCase {
  const char* what;
  float alpha, fade_in, fade_out;
  int delay_ms, at_ms;
  float expected;
};

TEST_F(ParticlesTest, FadeInAndOutFollowTheirSpeeds) {
  // Fading in ends when fading out begins. In "in, then out", alpha climbs to 2 * 0.4 = 0.8 by 400
  // ms, then loses 2 * 0.05 by 450 ms, leaving 0.7.
  const FadeCase cases[] = {
      {"fade in", 0, 2, 0, 0, 250, 0.5f},
      {"fade in stops at 1", 0, 2, 0, 0, 750, 1.0f},
      {"fade out after delay", 1, 0, -2, 100, 300, 0.6f},
      {"not before the delay", 1, 0, -2, 400, 300, 1.0f},
      {"in, then out", 0, 2, -2, 400, 450, 0.7f},
      {"sign of fade out ignored", 1, 0, 0.2f, 0, 500, 0.9f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fx.remove_all();
    ParticleType t = still_type();
    t.alpha = c.alpha;
    t.fade_in_speed = c.fade_in;
    t.fade_out_speed = c.fade_out;
    t.fade_out_delay_ms = c.delay_ms;
    make(t, 1, 1000);
    fx.start("E");
    run_frames(c.at_ms * 60 / 1000);
    auto nodes = particle_nodes(*parent);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_NEAR(nodes[0]->alpha, c.expected, 1e-4);
  }
}

TEST_F(ParticlesTest, FadedOutParticleDiesBeforeItsLife) {
  ParticleType t = still_type();
  // At 4 per second an alpha of 1 lasts 250 ms, or 15 frames; after 14 frames about 0.07 is left
  // and the particle still counts as live.
  t.fade_out_speed = -4;
  make(t, 1, 1000);
  fx.start("E");
  run_frames(14);
  EXPECT_EQ(fx.live_count(), 1u);
  run_frames(1);  // 250 ms: alpha reaches 0
  EXPECT_EQ(fx.live_count(), 0u);
  EXPECT_EQ(images_in(*parent), 0u);
}

// dx and dy are the expected displacement after one second at speed 60. Y grows downwards, so a
// rotation of 90 sends the particle along +y.
struct DirectionCase {
  float emitter_rotation;
  bool follow;
  float dx, dy;
};

TEST_F(ParticlesTest, DirectionZeroIsRightAndFollowsTheEmitter) {
  const DirectionCase cases[] = {
      {0, true, 60, 0}, {90, true, 0, 60}, {180, true, -60, 0}, {-90, true, 0, -60}, {90, false, 60, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rotation " << c.emitter_rotation << " follow " << c.follow);
    fx.remove_all();
    ParticleType t = still_type();
    t.speed = 60;
    t.follow_emitter_rotation = c.follow;
    EmitterDef def;
    def.x = 100;
    def.y = 200;
    def.rotation = c.emitter_rotation;
    make(t, 1, 1000, def);
    fx.start("E");
    // The particle is born in the first frame and moves for all of it, so 60 frames give the full
    // 60 points.
    run_frames(60);
    auto nodes = particle_nodes(*parent);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_NEAR(nodes[0]->x, 100 + c.dx, 1e-2);
    EXPECT_NEAR(nodes[0]->y, 200 + c.dy, 1e-2);
    EXPECT_NEAR(nodes[0]->rotation, c.follow ? c.emitter_rotation : 0, 1e-3);
  }
}

// After one second the scale is 0.5 + 0.5 * 1 = 1 and the rotation 45. Weight acts as a constant
// downward acceleration, so the fall is half of it times one second squared.
TEST_F(ParticlesTest, GrowthTurningAndWeightPerSecond) {
  ParticleType t = still_type();
  t.scale = 0.5f;
  t.growth = 0.5f;
  t.rotation_speed = 45;
  t.weight = 1;
  make(t, 1, 1000);
  fx.start("E");
  run_frames(60);
  auto nodes = particle_nodes(*parent);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_NEAR(nodes[0]->x_scale, 1.0f, 1e-4);
  EXPECT_NEAR(nodes[0]->y_scale, 1.0f, 1e-4);
  EXPECT_NEAR(nodes[0]->rotation, 45.0f, 1e-3);
  EXPECT_NEAR(nodes[0]->y, 0.5f * ParticleType::kWeightAcceleration, 1e-2);
  EXPECT_NEAR(nodes[0]->x, 0.0f, 1e-4);
}

TEST_F(ParticlesTest, ParticleNodeCarriesTheTypeImageAndSize) {
  ParticleType t = still_type();
  // The repeated entry is a legal list; the set below folds it, so the check is that both distinct
  // files turn up among the 60 births.
  t.images = {"images/a.png", "images/b.png", "images/a.png"};
  t.width = 39;
  t.height = 21;
  make(t, 60, 1000);
  fx.start("E");
  run_frames(60);
  std::set<std::string> files;
  for (const auto& n : particle_nodes(*parent)) {
    EXPECT_EQ(n->name, "");
    EXPECT_EQ(n->width, 39);
    EXPECT_EQ(n->height, 21);
    files.insert(n->file);
  }
  EXPECT_EQ(files, (std::set<std::string>{"images/a.png", "images/b.png"}));
}

TEST_F(ParticlesTest, ParticlesKeepTheLayerTheEmitterHadAtCreation) {
  auto below = Rect::create(5, 5);
  parent->insert(below);
  make(still_type(), 10, 1000);
  auto above = Rect::create(5, 5);
  parent->insert(above);  // added later: drawn over the particles
  fx.start("E");
  run_frames(30);
  // Makes sure the loop below has particles to check, since it would pass on an empty list.
  ASSERT_GT(images_in(*parent), 1u);
  // Read after the births, because each particle inserted beneath the marker pushes the index of
  // `above` up by one.
  const size_t lo = *parent->index_of(*below), hi = *parent->index_of(*above);
  for (const auto& n : particle_nodes(*parent)) {
    const size_t i = *parent->index_of(*n);
    EXPECT_GT(i, lo);
    EXPECT_LT(i, hi);
  }
}

// Short- and long-lived particles born interleaved; then one long frame kills every short one
// at once, out of the middle of the crowd (one of them moved to another group meanwhile).
TEST_F(ParticlesTest, ManyDeathsInOneFrameLeaveTheRestInBirthOrder) {
  auto below = Rect::create(5, 5);
  parent->insert(below);
  ParticleType brief = still_type();
  brief.images = {"images/brief.png"};
  brief.life_ms = 200;
  fx.create_type("Brief", brief);
  fx.create_type("Long", still_type());
  fx.create_emitter("E", {}, parent);
  // Both attachments give 300 * 0.1 = 30 births, about five of each kind per frame, which
  // interleaves the two kinds in the group.
  fx.attach("E", "Brief", 300, 100);
  fx.attach("E", "Long", 300, 100);
  auto above = Rect::create(5, 5);
  parent->insert(above);
  fx.start("E");
  // 7 frames are 117 ms: past the 100 ms of emission but before the first brief particle reaches
  // its 200 ms.
  run_frames(7);
  std::vector<ImagePtr> brief_nodes, long_nodes;
  for (const auto& n : particle_nodes(*parent)) (n->file == "images/brief.png" ? brief_nodes : long_nodes).push_back(n);
  ASSERT_EQ(brief_nodes.size(), 30u);
  ASSERT_EQ(long_nodes.size(), 30u);
  auto elsewhere = Group::create();
  root->insert(elsewhere);
  // Inserting into another group takes the node out of `parent`; its death must still remove it
  // from wherever it now sits.
  elsewhere->insert(brief_nodes[3]);

  // A multiset, so that a node released twice would show as a count of 2.
  std::multiset<OwnerId> released;
  const SubscriptionId token = Lifetimes::instance().subscribe([&](OwnerId id) { released.insert(id); });
  // Even the youngest brief particle, born just before 100 ms, is over 300 ms old after this step,
  // so all 30 die in the same update.
  fx.update(0.3);
  // The callback refers to the local `released`, so it must be gone before that goes out of scope.
  Lifetimes::instance().unsubscribe(token);

  EXPECT_EQ(fx.live_count("E"), 30u);
  EXPECT_EQ(particle_nodes(*parent), long_nodes) << "the long-lived ones, in birth order";
  EXPECT_EQ(parent->at(0), below);
  EXPECT_EQ(parent->at(parent->size() - 2)->name, "E") << "the marker stays above them";
  EXPECT_EQ(parent->at(parent->size() - 1), above);
  EXPECT_EQ(elsewhere->size(), 0u);
  for (const auto& n : brief_nodes) {
    EXPECT_TRUE(n->removed());
    EXPECT_EQ(n->parent(), nullptr);
    EXPECT_EQ(released.count(n->id()), 1u) << "each dead particle is released once";
  }
  for (const auto& n : long_nodes) EXPECT_EQ(released.count(n->id()), 0u);
}

TEST_F(ParticlesTest, AreaShapeBirthsWithinTheRadiusAtSteppedAngles) {
  EmitterDef def;
  def.x = 160;
  def.y = 240;
  def.shape = EmitShape::Area;
  def.radius = 50;
  def.step = 90;
  make(still_type(), 60, 1000, def);
  fx.start("E");
  // Eight births at steps of 90 degrees make two full turns, so the wrap past 360 is covered as
  // well.
  run_frames(8);
  // Each newborn goes just beneath the marker, so the group holds them in birth order.
  const std::vector<ImagePtr> born = particle_nodes(*parent);
  ASSERT_GE(born.size(), 8u);
  std::set<float> distances;
  for (size_t k = 0; k < born.size(); ++k) {
    const float dx = born[k]->x - def.x, dy = born[k]->y - def.y;
    const float d = std::hypot(dx, dy);
    EXPECT_LE(d, def.radius + 1e-3f);
    distances.insert(d);
    // Close to the centre the direction is mostly rounding error, so the angle is checked only at
    // a measurable distance.
    if (d > 1e-2f) {
      const double angle = std::atan2(dy, dx) * 180 / std::numbers::pi;
      const double want = std::fmod(90.0 * static_cast<double>(k), 360.0);
      // atan2 yields -180 to 180 while `want` runs from 0 to 360. For -90 against 270 the
      // difference is -360, which remainder turns into 0.
      EXPECT_NEAR(std::remainder(angle - want, 360.0), 0.0, 1e-2) << "particle " << k;
    }
  }
  EXPECT_GT(distances.size(), 1u) << "distances are drawn at random";
}

TEST_F(ParticlesTest, LeavingTheScreenKillsOnlyWhenAsked) {
  for (bool kill : {true, false}) {
    SCOPED_TRACE(kill ? "kill outside" : "keep outside");
    fx.remove_all();
    fx.set_screen_bounds({0, 0, 100, 100});
    ParticleType t = still_type();
    t.speed = 100;
    t.kill_outside_screen = kill;
    EmitterDef def;
    def.x = 50;
    def.y = 50;
    make(t, 1, 1000, def);
    fx.start("E");
    run_frames(30);  // x = 100: its box still overlaps
    EXPECT_EQ(fx.live_count(), 1u);
    run_frames(6);  // x = 110: box 105..115, fully outside
    EXPECT_EQ(fx.live_count(), kill ? 0u : 1u);
  }
}

TEST_F(ParticlesTest, RemoveAllEmptiesTypesEmittersAndParticles) {
  make(still_type(), 20, 1000);
  // This emitter sits directly in root, so its marker and particles must vanish from there too for
  // root to end with one child.
  fx.create_emitter("F", {}, root);
  fx.attach("F", "T", 20, 1000);
  fx.start("E");
  fx.start("F");
  run_frames(30);
  ASSERT_GT(fx.live_count("E"), 0u);
  ASSERT_GT(fx.live_count("F"), 0u);
  fx.remove_all();
  EXPECT_EQ(fx.live_count(), 0u);
  EXPECT_FALSE(fx.has_emitter("E"));
  EXPECT_FALSE(fx.has_emitter("F"));
  EXPECT_EQ(parent->size(), 0u) << "particles and the marker are gone";
  EXPECT_EQ(root->size(), 1u) << "only the parent group is left";
  // The type went too: a new emitter attached to it emits nothing.
  fx.create_emitter("E", {}, parent);
  fx.attach("E", "T", 20, 1000);
  fx.start("E");
  run_frames(30);
  EXPECT_EQ(fx.live_count(), 0u);
}

TEST_F(ParticlesTest, RemovingTheParentTakesTheEmitterAndItsParticles) {
  enum class How { RemoveParent, RemoveGrandparent, ClearParent, DropParent };
  for (How how : {How::RemoveParent, How::RemoveGrandparent, How::ClearParent, How::DropParent}) {
    SCOPED_TRACE(static_cast<int>(how));
    fx.remove_all();
    // Neither group is put under root; these locals are the test's only owners, which lets the
    // DropParent case destroy them by resetting.
    auto g = Group::create();
    auto holder = Group::create();
    holder->insert(g);
    fx.create_type("T", still_type());
    fx.create_emitter("E", {}, g);
    fx.attach("E", "T", 20, 1000);
    fx.create_emitter("Other", {}, root);
    fx.attach("Other", "T", 20, 1000);
    fx.start("E");
    fx.start("Other");
    run_frames(30);
    ASSERT_GT(fx.live_count("E"), 0u);
    const size_t other = fx.live_count("Other");
    // A weak pointer observes the group without keeping it alive, which would defeat the
    // DropParent case.
    std::weak_ptr<Group> watch = g;
    switch (how) {
      case How::RemoveParent:
        g->remove_self();
        break;
      case How::RemoveGrandparent:
        holder->remove_self();
        break;
      case How::ClearParent:
        // The group itself survives here; losing the marker along with the other children is
        // enough to end the emitter.
        g->clear();
        break;
      case How::DropParent:
        g.reset();
        // holder owns g as its child, so resetting g alone would leave the group alive.
        holder.reset();
        break;
    }
    EXPECT_FALSE(fx.has_emitter("E"));
    EXPECT_EQ(fx.live_count("E"), 0u);
    EXPECT_EQ(fx.live_count(), other) << "another emitter is untouched";
    if (auto alive = watch.lock()) {
      EXPECT_EQ(images_in(*alive), 0u);
    }
    // "Other" has used 500 ms of its 1000 ms, so it is still emitting and its count must grow.
    run_frames(30);  // no dangling access, and the other one goes on
    EXPECT_GT(fx.live_count(), other);
    EXPECT_TRUE(fx.has_emitter("Other"));
  }
}

TEST_F(ParticlesTest, AutoRemoveGoesWhenDoneAndItsParticlesDied) {
  ParticleType t = still_type();
  t.life_ms = 300;
  EmitterDef def;
  def.auto_remove = true;
  make(t, 10, 500, def);
  fx.start("E");
  // Births come at 0, 100, 200, 300 and 400 ms, and each particle lives 300 ms.
  run_frames(18);
  EXPECT_TRUE(fx.emitting("E"));
  run_frames(12);  // 500 ms: emission over; the last one, born at 400 ms, lives on
  EXPECT_FALSE(fx.emitting("E"));
  EXPECT_TRUE(fx.has_emitter("E"));
  EXPECT_EQ(fx.live_count(), 2u);  // born at 300 and 400 ms
  // 41 frames in all, or 683 ms: the particle born at 400 ms has one frame left, and the emitter
  // waits for it.
  run_frames(11);
  EXPECT_TRUE(fx.has_emitter("E"));
  run_frames(1);  // 700 ms
  EXPECT_FALSE(fx.has_emitter("E"));
  EXPECT_EQ(parent->size(), 0u);
}

TEST_F(ParticlesTest, FrameUpdatesOnlyWhileAutoUpdateIsOn) {
  EXPECT_TRUE(fx.auto_update());
  ParticleType t = still_type();
  t.speed = 60;
  make(t, 10, 1000);
  fx.start("E");
  fx.set_auto_update(false);
  // A full second, as long as the emission itself; had this time been counted, nothing would be
  // emitted after switching back on.
  for (int i = 0; i < 60; ++i) fx.frame(kFrame);
  EXPECT_EQ(fx.live_count(), 0u);
  fx.set_auto_update(true);
  for (int i = 0; i < 30; ++i) fx.frame(kFrame);
  const size_t n = fx.live_count();
  EXPECT_NEAR(static_cast<double>(n), 6.0, 1.0) << "time stood still while off";
  // The particle moves at 60 points per second, so a single frame slipping through while off would
  // change x.
  const float x = particle_nodes(*parent).front()->x;
  fx.set_auto_update(false);
  for (int i = 0; i < 30; ++i) fx.frame(kFrame);
  EXPECT_EQ(fx.live_count(), n);
  EXPECT_EQ(particle_nodes(*parent).front()->x, x);
}

// Builds its own generator, system and group, so nothing carries over between calls and the
// returned trace depends on the seed alone.
std::string run_bubbles(uint64_t seed) {
  Random random(seed);
  Particles fx(random);
  auto g = Group::create();
  fx.set_screen_bounds({0, 0, 320, 480});
  ParticleType t;
  t.images = {"images/bubble.png", "images/dot.png"};
  t.speed_variation = 2;
  t.direction_variation = 360;
  t.alpha = 0;
  t.alpha_variation = 0.5f;
  t.fade_in_speed = 2;
  t.fade_out_speed = -2;
  t.fade_out_delay_ms = 400;
  t.scale = 0.05f;
  t.scale_variation = 0.1f;
  t.growth = 0.5f;
  t.random_start_rotation = true;
  t.rotation_variation = 360;
  t.rotation_speed = 360;
  t.life_ms = 500;
  fx.create_type("B", t);
  EmitterDef def{160, 300, 0, EmitShape::Area, 50, 0, true, false};
  fx.create_emitter("E", def, g);
  fx.attach("E", "B", 30, 1000);
  fx.start("E");
  std::ostringstream out;
  for (int f = 0; f < 150; ++f) {
    fx.update(kFrame);
    // Samples after every tenth frame, 15 times in 150 frames. The stream prints six significant
    // digits, so that is the precision of the comparison.
    if (f % 10 == 9)
      for (const auto& n : particle_nodes(*g))
        out << n->file << ' ' << n->x << ' ' << n->y << ' ' << n->alpha << ' ' << n->x_scale << ' ' << n->rotation
            << ';';
  }
  return out.str();
}

TEST(ParticlesDeterminism, OneSeedGivesOneRun) {
  const std::string a = run_bubbles(42);
  // Two empty traces would compare equal, so the equality below means something only if particles
  // were recorded.
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, run_bubbles(42));
  EXPECT_NE(a, run_bubbles(43)) << "the seed does drive the variations";
}

}  // namespace
}  // namespace eng
