// The promotion strip: the saved files, deciding, the list request and its answer, icon
// downloads, the readiness check, the layout, drag, tap, glide and spring-back, the offer alert,
// store pages, and tearing down while work is pending.
#include "ads/crosspromo.h"

#include <SDL.h>
#include <SDL_image.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ads/server_version.h"
#include "shell/load_save.h"
#include "shell/utils.h"
#include "tests/ads/ads_harness.h"
#include "tests/support/writer_gate.h"
#include "tools/server/fixture_server.h"

namespace {

using namespace ads_test;
using tavimo::CrossPromo;
using tavimo::CrossPromoGame;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string kPng = read_text(fs::path(TAVIMO_RESOURCE_DIR) / "cross/pizza.png");
constexpr float kSizeX = 58.5f, kSizeY = 81;

// games(2)[1] has id "g2", name "Game 2" and icon address "cdn.example/icons/g2.png". The
// addresses carry no scheme, since the strip adds one itself. Tests rebuild names from the number
// in the id, so the two must stay in step.
std::vector<CrossPromoGame> games(int n, bool offerable = false) {
  std::vector<CrossPromoGame> out;
  for (int i = 1; i <= n; ++i) {
    const std::string id = "g" + std::to_string(i);
    out.push_back({id, "Game " + std::to_string(i), "store.example/" + id, "cdn.example/icons/" + id + ".png",
                   "cdn.example/icons/" + id + "-hd.png", "cdn.example/icons/" + id + "-xhd.png", offerable});
  }
  return out;
}

// Each test gets its own run and an empty parent group on its stage. What the strip should find,
// such as saved lists, settings, the notice record or a transport, has to be in place before
// init(), because init() reads the files and may send the list request at once.
class Strip : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  // The strip works inside the run, so it is destroyed while the run still exists. start() keeps
  // the same order.
  void TearDown() override {
    strip_.reset();
    run_.reset();
  }
  // A test that needs other options calls this again, which replaces the run and the parent group.
  // Files are saved after such a call, since the new run starts from a fresh folder.
  void start(RunOptions options = {}) {
    strip_.reset();
    run_.reset();
    root_ = fresh_dir("strip");
    run_ = std::make_unique<GameRun>(root_, options);
    parent_ = eng::Group::create();
    run_->e().stage->insert(parent_);
  }
  // A saved list with every icon present, `age` seconds old.
  void save_list(const std::vector<CrossPromoGame>& list, int64_t age = 0, int cross_dialog = 0) {
    // The list and its version record are separate files: age moves just last_update, and the
    // stored version is 1, which later requests repeat. Icons go under their plain name, so
    // "cdn.example/icons/g1.png" becomes g1.png in the documents folder.
    ASSERT_TRUE(tavimo::Save(CrossPromo::games_record(list), tavimo::kCrossPromoFile));
    ASSERT_TRUE(tavimo::Save({{"version", 1}, {"cross_dialog", cross_dialog}, {"last_update", run_->wall() - age}},
                             tavimo::kCrossPromoVersionFile));
    for (const auto& g : list) write_text(run_->doc(CrossPromo::last_segment(g.url_icon)), kPng);
  }
  void acknowledge_notice() { ASSERT_TRUE(tavimo::Save({{"is_first_run", 0}}, "eu_policy.data")); }
  void init() {
    strip_ = std::make_unique<CrossPromo>();
    // start_x puts the first icon 29 points right of the visible left edge. The callback gets the
    // game's number counted from 1: the second icon reports 2.
    ASSERT_TRUE(strip_->init(tavimo::CrossPromoParams{.size_x = kSizeX,
                                                      .size_y = kSizeY,
                                                      .parent_group = parent_,
                                                      .item_callback = [this](int game) { tapped_.push_back(game); },
                                                      .start_x = 29}));
  }
  eng::Image& icon(size_t i) { return *strip_->icons().at(i); }
  // Maps the icon's own origin to the content's coordinates, so shifts of the groups above it are
  // included and the result can be fed back to touch().
  float x_of(size_t i) { return icon(i).to_content({0, 0}).x; }
  void touch(eng::TouchPhase phase, float x, float y) { run_->e().touch.deliver(*run_->e().stage, {0, phase, x, y}); }
  json version() { return *tavimo::Load(tavimo::kCrossPromoVersionFile); }
  std::vector<eng::HttpRecord> list_requests() { return run_->requests(tavimo::kCrossPromoListPath); }

  fs::path root_;
  std::unique_ptr<GameRun> run_;
  eng::GroupPtr parent_;
  std::unique_ptr<CrossPromo> strip_;
  std::vector<int> tapped_;
};

// The order is what matters: init() writes a zero version record and sends the request, the answer
// starts the icon downloads, and the readiness check at 500 ms builds the icons. Until that check
// the dots hold the place.
TEST_F(Strip, FirstRunAsksFromVersionZeroShowsDotsAndBuildsOnceEveryIconIsThere) {
  tavimo_server::FixtureServer server({.fixtures = fixtures_dir()});
  ASSERT_TRUE(server.start());
  run_->settings().server_url = server.url();
  init();
  EXPECT_EQ(version()["version"], 0);
  EXPECT_EQ(version()["cross_dialog"], 0);
  EXPECT_EQ(version()["last_update"], kEpoch);
  ASSERT_EQ(list_requests().size(), 1u);
  EXPECT_EQ(list_requests()[0].url, server.url() + "/cooking_games/list_new.php?store=play&app=tavimo&version=0");
  const auto& dots = strip_->loading_dots();
  ASSERT_TRUE(dots);
  EXPECT_EQ(dots->parent(), strip_->group().get());
  EXPECT_EQ(strip_->group()->parent(), parent_.get());
  EXPECT_FLOAT_EQ(dots->x, 160);
  EXPECT_FLOAT_EQ(dots->y, -25);
  EXPECT_EQ(dots->items.size(), 5u);
  EXPECT_THAT(strip_->icons(), IsEmpty());

  run_->settle();  // the list, then its icons
  run_->settle();
  EXPECT_THAT(strip_->icons(), IsEmpty()) << "the strip waits for the readiness check";
  for (const char* name : {"pancakes.png", "icecream.png", "pizza.png", "cupcakes.png"})
    EXPECT_EQ(read_text(run_->doc(name)), read_text(fs::path(fixtures_dir()) / "icons" / name)) << name;
  EXPECT_THAT(server.requests(), Contains("GET /new_icons/pancakes.png"));
  EXPECT_EQ(version()["version"], 3);
  EXPECT_EQ(version()["cross_dialog"], 1);
  EXPECT_TRUE(run_->logged("server_request:crosspromo:data"));

  run_->wait_ms(500);
  ASSERT_EQ(strip_->icons().size(), 4u);
  EXPECT_FALSE(strip_->loading_dots());
  EXPECT_EQ(strip_->checks(), 1);
  EXPECT_EQ(icon(0).file, run_->doc("pancakes.png").string());
  EXPECT_FLOAT_EQ(icon(0).width, kSizeX);
  EXPECT_FLOAT_EQ(icon(0).height, kSizeY);
  EXPECT_FLOAT_EQ(icon(0).anchor_y, 0.72f);
  EXPECT_EQ(strip_->current_list()[1].url_store, server.host() + "/store/icecream");
  EXPECT_EQ(run_->app->state()["crosspromo"],
            json({{"icons", 4}, {"anchor", 1}, {"velocity", 0.0}, {"checks", 1}, {"refreshes", 0}}));
}

TEST_F(Strip, AHighDensityScreenFetchesTheHdIconsAndLoadsThePlainName) {
  tavimo_server::FixtureServer server({.fixtures = fixtures_dir()});
  ASSERT_TRUE(server.start());
  run_->settings().server_url = server.url();
  run_->app->suffix = "-hd";
  init();
  run_->settle();
  run_->settle();
  run_->wait_ms(500);
  ASSERT_EQ(strip_->icons().size(), 4u);
  EXPECT_TRUE(fs::exists(run_->doc("pancakes-hd.png")));
  EXPECT_FALSE(fs::exists(run_->doc("pancakes.png")));
  EXPECT_THAT(server.requests(), Contains("GET /new_icons/pancakes-hd.png"));
  // The screen's suffix decides which file is fetched, while the image is still given the plain
  // name.
  EXPECT_EQ(icon(0).file, run_->doc("pancakes.png").string());
}

TEST_F(Strip, AWeekOldListWithoutAnswerIsAskedForAtEachOf30ChecksThenBuilt) {
  // 604800 seconds is exactly seven days, and at that age the list is already old enough to ask
  // again; one second less is not. The saved list is held back while an answer is awaited.
  save_list(games(3), 604800);
  init();
  EXPECT_EQ(strip_->refreshes(), 1);
  EXPECT_THAT(strip_->icons(), IsEmpty());
  EXPECT_TRUE(strip_->loading_dots());
  run_->wait_ms(14980);  // the frame before the 30th check, at 15000 ms
  EXPECT_THAT(strip_->icons(), IsEmpty());
  const auto asked = list_requests();
  // The first request leaves with init() at 0 ms and the others with checks 1 to 29, at 500 to
  // 14500 ms. The 30th check sends nothing: it gives up waiting and builds from the saved list.
  ASSERT_EQ(asked.size(), 30u);
  for (size_t i = 0; i < asked.size(); ++i) {
    EXPECT_NEAR(asked[i].t_ms, 500.0 * static_cast<double>(i), 1e-6) << i;
    EXPECT_THAT(asked[i].url, ::testing::EndsWith("&version=1")) << "a refresh keeps the stored version";
  }
  run_->wait_ms(20);
  EXPECT_EQ(strip_->icons().size(), 3u);
  EXPECT_EQ(list_requests().size(), 30u);
  EXPECT_EQ(strip_->refreshes(), 30);
  EXPECT_EQ(strip_->checks(), 30);
  EXPECT_FALSE(strip_->loading_dots());
}

TEST_F(Strip, ATooYoungListIsShownAtOnceWithoutARequest) {
  save_list(games(3), 604799);
  init();
  EXPECT_EQ(strip_->icons().size(), 3u);
  EXPECT_TRUE(run_->e().http->records().empty());
  EXPECT_FALSE(strip_->loading_dots());
}

// In a live session icons are written off the frame: one still on its way to the disk is not
// there yet for the strip to load.
TEST_F(Strip, AnIconStillBeingWrittenIsNotYetPresent) {
  RunOptions live;
  live.simulated = false;
  start(live);
  ASSERT_EQ(run_->e().writer.mode(), eng::FileWriter::Mode::Thread);
  save_list(games(3), 604799);
  fs::remove(run_->doc("g1.png"));
  // The icon's save waits behind one the writer is held in.
  tavimo::testing::WriterGate gate;
  // The gate's job occupies the writer, and wait_entered() returns once the writer is inside it,
  // so the icon queued next cannot reach the disk before gate.open().
  run_->e().writer.save_made(run_->doc("held.data").string(), gate.make("held"));
  gate.wait_entered();
  run_->e().writer.save(run_->doc("g1.png").string(), kPng);
  EXPECT_TRUE(tavimo::fileExists("g1.png")) << "reads see the icon on its way";
  init();
  // The count is taken while the icon is still queued. It is 0 and not 2, since a single missing
  // icon holds back the whole strip.
  const size_t shown = strip_->icons().size();
  gate.open();
  run_->e().writer.flush();
  EXPECT_EQ(shown, 0u);
  strip_.reset();
  init();
  EXPECT_EQ(strip_->icons().size(), 3u) << "once written, it is";
}

struct FallbackCase {
  const char* platform;
  size_t icons;
};

class Fallback : public Strip, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(Fallback, WhenNothingArrivesTheShippedListServesAfter30Checks) {
  run_->settings().targetPlatform = GetParam().platform;
  // With no saved files and no answer there is no list to build from, so at the 30th check, 30 *
  // 500 = 15000 ms, the strip turns to the list shipped with the game.
  init();
  run_->wait_ms(14980);  // the frame before the 30th check, at 15000 ms
  EXPECT_THAT(strip_->icons(), IsEmpty());
  EXPECT_TRUE(strip_->loading_dots());
  run_->wait_ms(20);
  EXPECT_EQ(strip_->checks(), 30);
  EXPECT_FALSE(strip_->loading_dots());
  ASSERT_EQ(strip_->icons().size(), GetParam().icons);
  // icon(0) throws on an empty strip, so the unknown platform skips this. A shipped icon is named
  // by its resource path, not by a path in the documents folder.
  if (GetParam().icons > 0) {
    EXPECT_EQ(icon(0).file, "cross/pancakes.png");
  }
}

INSTANTIATE_TEST_SUITE_P(Platforms, Fallback,
                         ::testing::Values(FallbackCase{"play", 4}, FallbackCase{"windows", 4},
                                           FallbackCase{"unknown_store", 0}),
                         [](const auto& param_info) { return std::string(param_info.param.platform); });

TEST_F(Strip, AnAnswerWithNoGamesMovesOnlyTheVersionRecord) {
  TestServer server;
  server.server().Get(tavimo::kCrossPromoListPath, [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"version": 7, "cross_dialog": 1, "games": []})", "application/json");
  });
  server.start();
  run_->settings().server_url = server.url();
  // 700000 seconds is past the seven-day mark of 604800, so init() asks. The file's bytes are kept
  // to show that an answer without games does not rewrite the list.
  save_list(games(2), 700000);
  const std::string list_before = read_text(run_->doc(tavimo::kCrossPromoFile));
  init();
  run_->settle();
  EXPECT_EQ(version()["version"], 7);
  EXPECT_EQ(version()["cross_dialog"], 1);
  // The answer resets the age, so the check at 500 ms finds a young list with its icons present
  // and builds the two saved games without asking again.
  EXPECT_EQ(version()["last_update"], run_->wall());
  EXPECT_EQ(read_text(run_->doc(tavimo::kCrossPromoFile)), list_before);
  run_->wait_ms(500);
  EXPECT_EQ(strip_->icons().size(), 2u);
  EXPECT_EQ(list_requests().size(), 1u);
}

TEST_F(Strip, IconsKeepTenPointsBetweenTheirScaledEdges) {
  for (int width : {320, 400}) {
    start({.window_width = width, .window_height = 480});
    save_list(games(6));
    init();
    ASSERT_EQ(strip_->icons().size(), 6u);
    const float left = run_->e().visible().x_min;
    EXPECT_FLOAT_EQ(x_of(0), 29 + left) << width;
    // The scale falls by 1/500 for each point from the middle: at x = 29 it is 1 - 131/500 =
    // 0.738.
    EXPECT_NEAR(icon(0).x_scale, 1 - std::fabs(160 - x_of(0)) / 500, 1e-5);
    for (size_t i = 0; i + 1 < 6; ++i) {
      // Neighbours are spaced by their drawn edges, not by their centres. At x = 29 the right edge
      // is 29 + 29.25 * 0.738 = 50.59, so the next icon's left edge belongs at 60.59, where that
      // icon's own scale counts in turn.
      const double right_edge = x_of(i) + kSizeX / 2 * icon(i).x_scale;
      const double next_left_edge = x_of(i + 1) - kSizeX / 2 * icon(i + 1).x_scale;
      EXPECT_NEAR(next_left_edge - right_edge, 10, 1e-3) << width << " icon " << i;
      EXPECT_EQ(icon(i).x_scale, icon(i).y_scale);
    }
  }
}

TEST_F(Strip, FarIconsShrinkToAHundredth) {
  // At 410 the distance from the middle is 250, giving 1 - 250/500 = 0.5. At 660 the formula gives
  // 0 and at -400 it gives -0.12; both are raised to 0.01, so an icon is not drawn at zero size or
  // mirrored.
  EXPECT_DOUBLE_EQ(CrossPromo::scale_at(160, 320), 1);
  EXPECT_DOUBLE_EQ(CrossPromo::scale_at(410, 320), 0.5);
  EXPECT_DOUBLE_EQ(CrossPromo::scale_at(660, 320), 0.01);
  EXPECT_DOUBLE_EQ(CrossPromo::scale_at(-400, 320), 0.01);
}

TEST_F(Strip, DraggingIconOneRightStopsWithItsCentreAtTheMiddle) {
  save_list(games(5));
  init();
  // The icon follows the finger by the same distance, 29 to 90. The move to 260 would carry it
  // past 160, so it stops at the middle, where the scale is 1.
  touch(eng::TouchPhase::Began, 29, 0);
  touch(eng::TouchPhase::Moved, 90, 0);
  EXPECT_FLOAT_EQ(x_of(0), 90);
  touch(eng::TouchPhase::Moved, 260, 0);
  EXPECT_FLOAT_EQ(x_of(0), 160);
  EXPECT_FLOAT_EQ(icon(0).x_scale, 1);
  EXPECT_GT(x_of(1), 160);
}

TEST_F(Strip, DraggingTheLastIconLeftStopsWithItsCentreAtTheMiddle) {
  save_list(games(3));
  init();
  const float last = x_of(2);
  touch(eng::TouchPhase::Began, last, 0);
  touch(eng::TouchPhase::Moved, last - 400, 0);
  EXPECT_FLOAT_EQ(x_of(2), 160);
}

TEST_F(Strip, AFlickOf100PointsIn100MsGlides30Then27Points) {
  save_list(games(12));
  init();
  touch(eng::TouchPhase::Began, 29, 0);
  // Six frames are 100 ms, so the move of -100 points makes a speed of -100/100 = -1 point per
  // millisecond.
  run_->frames(6);  // 100 ms
  touch(eng::TouchPhase::Moved, -71, 0);
  touch(eng::TouchPhase::Ended, -71, 0);
  EXPECT_DOUBLE_EQ(strip_->velocity(), -1);
  EXPECT_TRUE(tapped_.empty());
  ASSERT_FLOAT_EQ(x_of(0), -71);
  // A frame moves the strip by 30 times the speed and then cuts the speed by a tenth: -71 - 30 =
  // -101 at speed -1, then -101 - 27 = -128 at -0.9, which leaves -0.81.
  run_->frame();
  EXPECT_NEAR(x_of(0), -101, 1e-3);
  run_->frame();
  EXPECT_NEAR(x_of(0), -128, 1e-3);
  EXPECT_NEAR(strip_->velocity(), -0.81, 1e-12);
  // Friction brings it to rest; a new touch stops a glide at once.
  run_->frames(60);
  // Multiplying by 0.9 would still leave a small remainder after 60 frames, so the strip ends the
  // glide by setting the speed to exactly 0.
  EXPECT_FALSE(strip_->gliding());
  EXPECT_EQ(strip_->velocity(), 0);
}

TEST_F(Strip, AGlidePastAnEndSpringsBack) {
  save_list(games(5));
  init();
  touch(eng::TouchPhase::Began, 29, 0);
  run_->frames(6);
  touch(eng::TouchPhase::Moved, 129, 0);
  touch(eng::TouchPhase::Ended, 129, 0);
  run_->frame();
  EXPECT_NEAR(x_of(0), 159, 1e-3);
  // At speed 0.9 the icon would go from 159 to 186. It is held at 160 and the speed is replaced by
  // -0.2, a slow glide back.
  run_->frame();  // 27 more would pass the middle
  EXPECT_FLOAT_EQ(x_of(0), 160);
  EXPECT_DOUBLE_EQ(strip_->velocity(), -0.2);
  // The way back starts at 0.2 * 30 = 6 points a frame and shrinks by a tenth each time, which
  // sums to less than 60, so the icon rests between 100 and 160, above the bound of 90.
  run_->frames(120);
  EXPECT_FALSE(strip_->gliding());
  EXPECT_LT(x_of(0), 160);
  EXPECT_GT(x_of(0), 90);
}

TEST_F(Strip, ATouchStopsARunningGlide) {
  save_list(games(12));
  init();
  touch(eng::TouchPhase::Began, 29, 0);
  run_->frames(6);
  touch(eng::TouchPhase::Moved, -71, 0);
  touch(eng::TouchPhase::Ended, -71, 0);
  run_->frame();
  ASSERT_TRUE(strip_->gliding());
  const float at = x_of(0);
  // Began alone has to end the glide: the finger is still down, and the three frames that follow
  // would move the icon if some speed were left.
  touch(eng::TouchPhase::Began, at, 0);
  EXPECT_FALSE(strip_->gliding());
  run_->frames(3);
  EXPECT_FLOAT_EQ(x_of(0), at);
}

// path holds offsets from the first touch, not from the step before: {{40, 0}, {0, 0}} goes 40
// points out and returns to the start. Sixty held_frames are a second, so 24 is 400 ms.
struct TapCase {
  const char* name;
  std::vector<std::pair<float, float>> path;  // the finger's moves from where it touched; it lifts at the last
  int held_frames;                             // from touch to lift
  bool tap;
};

class Tap : public Strip, public ::testing::WithParamInterface<TapCase> {};

// Only a deliberate tap opens a game: lifted inside the icon, soon, never a drag's distance away.
TEST_P(Tap, OnlyAShortStillTouchLiftedInsideTheIconIsATap) {
  save_list(games(3));
  init();
  const float x = x_of(1), y = 0;
  touch(eng::TouchPhase::Began, x, y);
  float lift_x = x, lift_y = y;
  for (const auto& [dx, dy] : GetParam().path) {
    lift_x = x + dx;
    lift_y = y + dy;
    touch(eng::TouchPhase::Moved, lift_x, lift_y);
  }
  run_->frames(GetParam().held_frames);
  touch(eng::TouchPhase::Ended, lift_x, lift_y);
  if (GetParam().tap) {
    EXPECT_THAT(tapped_, ElementsAre(2));
    EXPECT_EQ(strip_->velocity(), 0);
  } else {
    EXPECT_THAT(tapped_, IsEmpty());
  }
}

// The drag distance is 10 points: 9 either way is a tap and 10 is not. dragged_and_back and
// slid_up_and_back end near the start and still fail, since the farthest point counts, sideways or
// vertically.
INSTANTIATE_TEST_SUITE_P(
    Moves, Tap,
    ::testing::Values(TapCase{"still", {}, 0, true}, TapCase{"nine_right", {{9, 0}}, 0, true},
                      TapCase{"nine_left", {{-9, 0}}, 0, true}, TapCase{"ten_right", {{10, 0}}, 0, false},
                      TapCase{"ten_left", {{-10, 0}}, 0, false}, TapCase{"lifted_outside", {{0, 60}}, 0, false},
                      TapCase{"dragged_and_back", {{40, 0}, {0, 0}}, 0, false},
                      TapCase{"slid_up_and_back", {{0, 12}, {2, 0}}, 0, false},
                      TapCase{"held_briefly", {}, 24, true}, TapCase{"held_a_second", {}, 60, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(Strip, TheOfferAlertShowsOncePerRunWhenTheNoticeWasClosed) {
  acknowledge_notice();
  // An offer needs three things together: the closed notice, cross_dialog 1 in the version record,
  // and a game that is itself offerable.
  save_list(games(3, true), 0, 1);
  init();
  ASSERT_TRUE(run_->e().alerts.is_open());
  const eng::AlertRecord* alert = run_->e().alerts.top();
  EXPECT_EQ(alert->message, "FREE for a limited time!\nTry it now?");
  EXPECT_THAT(alert->buttons, ElementsAre("Cancel", "Yes"));
  // The game is written down as used when the alert opens, before it is answered. The choice is
  // not fixed, so the test takes the id from this file; "g2" means the title "Game 2". Answers
  // count from 1, which makes 2 the Yes button.
  const json used = *tavimo::Load(tavimo::kCrossPromoUsedFile);
  ASSERT_EQ(used.size(), 1u);
  const std::string id = used.begin().key();
  EXPECT_EQ(alert->title, "Game " + id.substr(1));
  ASSERT_TRUE(run_->e().alerts.answer(2));
  EXPECT_THAT(run_->e().system.opened_urls(), ElementsAre("http://store.example/" + id));
  // Another chance in the same run shows nothing.
  strip_->init(tavimo::CrossPromoParams{.parent_group = parent_, .start_x = 29});
  EXPECT_EQ(run_->e().alerts.history().size(), 1u);
}

TEST_F(Strip, NoOfferBeforeTheNoticeIsClosedEvenWhenItClosesAMomentLater) {
  save_list(games(3, true), 0, 1);
  init();
  EXPECT_FALSE(run_->e().alerts.is_open());
  acknowledge_notice();
  // The first init() already spent the run's chance, so closing the notice in between does not
  // help. No used record is written, so no game loses its turn.
  strip_->init(tavimo::CrossPromoParams{.parent_group = parent_, .start_x = 29});
  EXPECT_TRUE(run_->e().alerts.history().empty());
  EXPECT_FALSE(fs::exists(run_->doc(tavimo::kCrossPromoUsedFile)));
}

TEST_F(Strip, NoOfferWhenTheListSaysNo) {
  acknowledge_notice();
  save_list(games(3, true), 0, 0);
  init();
  EXPECT_TRUE(run_->e().alerts.history().empty());
}

TEST_F(Strip, WhenEveryGameWasOfferedTheUsedMapStartsOver) {
  acknowledge_notice();
  auto list = games(3, true);
  // g3 is not offerable, so with g1 and g2 used nothing is left to offer. The used map then starts
  // again with the newly picked game alone, which is why its size is 1 and not 3.
  list[2].cross_dialog = false;
  save_list(list, 0, 1);
  ASSERT_TRUE(tavimo::Save({{"g1", true}, {"g2", true}}, tavimo::kCrossPromoUsedFile));
  init();
  ASSERT_TRUE(run_->e().alerts.is_open());
  const json used = *tavimo::Load(tavimo::kCrossPromoUsedFile);
  ASSERT_EQ(used.size(), 1u);
  EXPECT_TRUE(used.contains("g1") || used.contains("g2"));
  run_->e().alerts.answer(1);
  EXPECT_TRUE(run_->e().system.opened_urls().empty()) << "Cancel opens nothing";
}

TEST_F(Strip, OnWindowsTheOfferOpensTheStoreLink) {
  run_->settings().targetPlatform = "windows";
  acknowledge_notice();
  auto list = games(1, true);
  list[0].url_store = "navigate?appid=b54a2302-0fc5-4043-96e4-a51519d9c9cc";
  save_list(list, 0, 1);
  init();
  ASSERT_TRUE(run_->e().alerts.answer(2));
  EXPECT_THAT(run_->e().system.opened_urls(), ElementsAre("zune:navigate?appid=b54a2302-0fc5-4043-96e4-a51519d9c9cc"));
}

TEST_F(Strip, OpenDownloadUrlLogsAndOpensTheStorePage) {
  auto list = games(2);
  list[1].url_store = "store.example/has space";
  save_list(list);
  init();
  // Game numbers count from 1. With two games, 0 and 3 are out of range and do nothing; number 2
  // has a space in its address. A single event is logged, so a refused call leaves no event.
  strip_->openDownloadURL(1);
  strip_->openDownloadURL(2);  // not a plain address: refused
  strip_->openDownloadURL(0);
  strip_->openDownloadURL(3);
  EXPECT_THAT(run_->e().system.opened_urls(), ElementsAre("http://store.example/g1"));
  EXPECT_THAT(run_->events(), ElementsAre("crosspromo:g1:play"));
}

// Stands in for the maker's server, whatever its scheme: the list names N games whose icons
// are each BYTES long.
struct MakersServer : eng::HttpTransport {
  MakersServer(int n, std::string bytes) : list(games(n, true)), icon(std::move(bytes)) {}
  std::optional<eng::HttpResponse> answer(const eng::HttpRequest& r) override {
    eng::HttpResponse res;
    res.status = 200;
    res.body = r.url.find(tavimo::kCrossPromoListPath) != std::string::npos
                   ? json{{"version", 2}, {"cross_dialog", 1}, {"games", CrossPromo::games_record(list)}}.dump()
                   : icon;
    // As the network refuses a body over the request's limit.
    if (res.body.size() > r.max_body_bytes) {
      res.status = 0;
      res.body.clear();
      res.error = "body too large";
    }
    return res;
  }
  std::vector<CrossPromoGame> list;
  std::string icon;
};

struct SchemeCase {
  const char* name;
  std::string server, scheme;
};

class StripScheme : public Strip, public ::testing::WithParamInterface<SchemeCase> {};

// Icons and store pages are reached as the server that named them is: over https from an https
// server, over http from an http one.
TEST_P(StripScheme, IconsAndStorePagesTakeTheServersScheme) {
  const SchemeCase& c = GetParam();
  run_->settings().server_url = c.server;
  acknowledge_notice();
  // The transport answers for list and icons alike. It has to be in place before init(), which
  // sends the list request.
  run_->e().http->use_transport(std::make_shared<MakersServer>(2, kPng));
  init();
  run_->settle();
  run_->settle();
  run_->wait_ms(500);
  ASSERT_EQ(strip_->icons().size(), 2u);
  // The list names cdn.example/icons/g1.png, but the request goes to new_icons: the strip changes
  // the folder and adds the scheme, leaving host and file name as they are.
  EXPECT_THAT(run_->requests("new_icons"),
              ElementsAre(::testing::Field(&eng::HttpRecord::url, c.scheme + "cdn.example/new_icons/g1.png"),
                          ::testing::Field(&eng::HttpRecord::url, c.scheme + "cdn.example/new_icons/g2.png")));
  // Two ways lead to a store page here, openDownloadURL() and the offer's Yes; both have to add
  // the server's scheme.
  strip_->openDownloadURL(1);
  ASSERT_TRUE(run_->e().alerts.is_open()) << "the offer of the new list";
  ASSERT_TRUE(run_->e().alerts.answer(2));
  ASSERT_FALSE(run_->e().system.opened_urls().empty());
  for (const auto& url : run_->e().system.opened_urls()) EXPECT_EQ(url.rfind(c.scheme + "store.example/g", 0), 0u) << url;
}

INSTANTIATE_TEST_SUITE_P(Servers, StripScheme,
                         ::testing::Values(SchemeCase{"Https", "https://games.example", "https://"},
                                           SchemeCase{"Http", "http://games.example", "http://"}),
                         [](const auto& p) { return std::string(p.param.name); });

struct StoreCase {
  const char* name;
  int games;
  int icon_kib;
};

class IconStore : public Strip, public ::testing::WithParamInterface<StoreCase> {};

// However many icons a list names, the strip completes with the games whose icons the store
// can hold, and the next start shows it without asking for the list again.
TEST_P(IconStore, TheStripIsBuiltFromTheGamesWhoseIconsFit) {
  const StoreCase& c = GetParam();
  std::string bytes = kPng;
  // Padding after the PNG's end: it still decodes, and is as large as the case wants.
  ASSERT_LE(bytes.size(), static_cast<size_t>(c.icon_kib) << 10);
  bytes.resize(static_cast<size_t>(c.icon_kib) << 10, '\0');
  ASSERT_TRUE(CrossPromo::icon_acceptable(bytes));
  run_->settings().server_url = "http://games.example";
  run_->e().http->use_transport(std::make_shared<MakersServer>(c.games, bytes));
  init();
  // 14000 ms is short of the 30th check at 15000 ms, so icons seen now come from the downloads and
  // not from the shipped list.
  run_->wait_ms(14000);
  uintmax_t stored = 0;
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(run_->documents()))
    if (CrossPromo::safe_icon_name(entry.path().filename().string())) {
      stored += entry.file_size();
      ++count;
    }
  EXPECT_LE(stored, 16u << 20);
  // 16 MiB is 16384 KiB. At 1500 KiB an icon 10 of the 40 fit, at 1800 KiB 9 of the 10, and at 8
  // KiB the 40 take 320 KiB, so there the number of games is the smaller figure.
  const size_t fit = std::min<size_t>(static_cast<size_t>(c.games), (16u << 20) / bytes.size());
  EXPECT_EQ(count, fit);
  ASSERT_EQ(strip_->icons().size(), fit) << "built from the documents folder, not the shipped list";
  EXPECT_EQ(icon(0).file, run_->doc("g1.png").string());
  auto saved = CrossPromo::parse_games(*tavimo::Load(tavimo::kCrossPromoFile));
  ASSERT_TRUE(saved);
  // The saved list is cut to the games with a stored icon. Left whole, it would be missing icons
  // at the next start and could not be shown at once.
  EXPECT_EQ(saved->size(), fit);
  EXPECT_EQ(list_requests().size(), 1u);

  // The next start: the saved list is complete and young.
  strip_.reset();
  init();
  EXPECT_EQ(strip_->icons().size(), fit);
  EXPECT_EQ(list_requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Lists, IconStore,
                         ::testing::Values(StoreCase{"FortySmallIcons", 40, 8}, StoreCase{"FortyLargeIcons", 40, 1500},
                                           StoreCase{"TenMiddleIcons", 10, 1800}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Strip, DestroyWhileIconsDownloadAndTheCheckRunsLeavesNothingBehind) {
  tavimo_server::FixtureServer server({.fixtures = fixtures_dir()});
  ASSERT_TRUE(server.start());
  run_->settings().server_url = server.url();
  init();
  run_->frame();  // the list arrives and its icon downloads start
  ASSERT_GT(run_->e().http->pending(), 0u);
  strip_->destroy();
  EXPECT_EQ(run_->e().http->pending(), 0u);
  EXPECT_EQ(parent_->size(), 0u);
  EXPECT_FALSE(strip_->group());
  // 16 seconds is past the 30th check, so a timer, a late download or the turn to the shipped list
  // that outlived destroy() would show. checks() stays 0 because destroy() came before the first
  // check at 500 ms.
  run_->wait_ms(16000);
  for (const auto& entry : fs::directory_iterator(run_->documents()))
    EXPECT_NE(entry.path().extension(), ".png") << entry.path();
  EXPECT_THAT(strip_->icons(), IsEmpty());
  EXPECT_EQ(strip_->checks(), 0);
  EXPECT_THAT(tapped_, IsEmpty());
}

TEST_F(Strip, WithoutParametersNothingIsDone) {
  CrossPromo strip;
  EXPECT_FALSE(strip.init(std::nullopt));
  EXPECT_FALSE(strip.group());
  EXPECT_TRUE(run_->e().http->records().empty());
  EXPECT_FALSE(fs::exists(run_->doc(tavimo::kCrossPromoVersionFile)));
}

// The name becomes a file in the documents folder, so path separators, bare dots, a NUL, spaces
// and percent signs are refused, as are the endings of data files. The longest name is 128
// characters: 124 + 4 for ".png" passes, 125 + 4 does not. The name with an inner NUL needs the
// explicit length 7.
TEST(CrossPromoNames, OnlyPlainPictureNamesAreStored) {
  struct Case {
    std::string name;
    bool safe;
  };
  for (const Case& c : std::vector<Case>{{"pancakes.png", true},
                                         {"Pancakes-HD_2.PNG", true},
                                         {"photo.jpeg", true},
                                         {"", false},
                                         {".", false},
                                         {"..", false},
                                         {"a/b.png", false},
                                         {"a\\b.png", false},
                                         {std::string("a\0b.png", 7), false},
                                         {"a b.png", false},
                                         {"%2e%2e.png", false},
                                         {"crossPromo.data", false},
                                         {"lib_ads_data.json", false},
                                         {"icon", false},
                                         {std::string(124, 'a') + ".png", true},
                                         {std::string(125, 'a') + ".png", false}})
    EXPECT_EQ(CrossPromo::safe_icon_name(c.name), c.safe) << c.name;
}

TEST(CrossPromoNames, StoreAddressesGetOurSchemeAndNothingElse) {
  struct Case {
    std::string url_store, platform, scheme;
    std::optional<std::string> address;
  };
  for (const Case& c : std::vector<Case>{{"play.google.com/store/apps/details?id=com.x", "play", "http://",
                                          "http://play.google.com/store/apps/details?id=com.x"},
                                         {"play.google.com/store/apps/details?id=com.x", "play", "https://",
                                          "https://play.google.com/store/apps/details?id=com.x"},
                                         {"127.0.0.1:8080/store/a", "play", "http://", "http://127.0.0.1:8080/store/a"},
                                         {"navigate?appid=123", "windows", "https://", "zune:navigate?appid=123"},
                                         {"", "play", "http://", std::nullopt},
                                         {"/etc/passwd", "play", "https://", std::nullopt},
                                         {"evil.example/a b", "play", "http://", std::nullopt},
                                         {"user@evil.example/a", "play", "https://", std::nullopt},
                                         {"host:abc/x", "play", "http://", std::nullopt},
                                         {"a\"onclick.example", "play", "http://", std::nullopt}})
    EXPECT_EQ(CrossPromo::store_address(c.url_store, c.platform, c.scheme), c.address) << c.url_store;
}

TEST(CrossPromoNames, TheStripsSchemeIsThatOfTheMakersServer) {
  struct Case {
    std::string server_url, scheme;
  };
  for (const Case& c : std::vector<Case>{{"https://games.example", "https://"},
                                         {"HTTPS://games.example:8443", "https://"},
                                         {"http://games.example", "http://"},
                                         {"http://127.0.0.1:8080", "http://"},
                                         {"httpsx://games.example", "http://"},
                                         {"https:/games.example", "http://"},
                                         {"", "http://"}})
    EXPECT_EQ(CrossPromo::scheme_for(c.server_url), c.scheme) << c.server_url;
}

// One record of the wrong shape in a saved or shipped list leaves the others usable.
TEST(CrossPromoLists, ABadRecordIsLeftOutAndTheOthersKept) {
  const json good1 = CrossPromo::games_record(games(1))[0];
  json good2 = good1;
  good2["app_id"] = "g2";
  // Two of the six entries are usable. The others are no object or have a field of the wrong type,
  // and the good ones keep their order as the gaps close.
  const json list = json::array({good1, 5, json{{"app_id", "bad"}, {"app_name", json{{"x", "1"}}}},
                                 json{{"app_id", "bad2"}, {"url_icon", json::array({1})}}, good2, nullptr});
  auto parsed = CrossPromo::parse_games(list);
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->size(), 2u);
  EXPECT_EQ((*parsed)[0].app_id, "g1");
  EXPECT_EQ((*parsed)[1].app_id, "g2");
  // A list may also be an object with the keys "1" to "6". A key that is no number, such as "one",
  // refuses the whole value, as does a plain string; a bad record inside costs just that record.
  json numbered = json::object();
  for (size_t i = 0; i < list.size(); ++i) numbered[std::to_string(i + 1)] = list[i];
  parsed = CrossPromo::parse_games(numbered);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->size(), 2u);
  EXPECT_FALSE(CrossPromo::parse_games(json::object({{"one", good1}})));
  EXPECT_FALSE(CrossPromo::parse_games(json("list")));
}

TEST_F(Strip, ASavedListWithOneBadGameShowsTheOthersAtOnce) {
  save_list(games(2));
  json record = CrossPromo::games_record(games(2));
  record.insert(record.begin() + 1, "not a game");
  json unsafe = CrossPromo::games_record(games(1))[0];
  unsafe["app_id"] = "unsafe";
  // The last segment is "..", which safe_icon_name() refuses. The game is left out rather than
  // counted as missing its icon, which would have held back the strip and sent a request.
  unsafe["url_icon"] = "cdn.example/icons/..";
  record.push_back(unsafe);
  ASSERT_TRUE(tavimo::Save(record, tavimo::kCrossPromoFile));
  init();
  ASSERT_EQ(strip_->icons().size(), 2u);
  EXPECT_EQ(strip_->current_list()[1].app_id, "g2");
  EXPECT_THAT(list_requests(), IsEmpty());
}

TEST(CrossPromoNames, APortSurvivesTheListFile) {
  const fs::path root = fresh_dir("port");
  GameRun run(root);
  std::vector<CrossPromoGame> list = {
      {"a", "A", "127.0.0.1:8080/store/a", "127.0.0.1:8080/icons/a.png", "127.0.0.1:8080/icons/a-hd.png", "", true}};
  ASSERT_TRUE(tavimo::Save(CrossPromo::games_record(list), tavimo::kCrossPromoFile));
  // The saved text does not hold the port's colon as it stands; parse_games() gives it back, so
  // the stored form stays inside the file.
  EXPECT_EQ(read_text(run.doc(tavimo::kCrossPromoFile)).find("127.0.0.1:"), std::string::npos);
  auto back = CrossPromo::parse_games(*tavimo::Load(tavimo::kCrossPromoFile));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 1u);
  EXPECT_EQ((*back)[0].url_store, "127.0.0.1:8080/store/a");
  EXPECT_EQ((*back)[0].url_icon, "127.0.0.1:8080/icons/a.png");
  EXPECT_TRUE((*back)[0].cross_dialog);
}

}  // namespace

namespace {

// A picture encoded in memory by SDL_image; noise makes it hard to compress.
std::string encoded(int w, int h, bool jpeg, bool noise = false) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  uint32_t seed = 12345;
  auto* px = static_cast<uint8_t*>(s->pixels);
  for (int i = 0; i < s->pitch * h; ++i) {
    // Unsigned arithmetic wraps at 32 bits, which this generator counts on. The top byte is used,
    // since the low bits of such a sequence repeat after a few steps.
    seed = seed * 1664525u + 1013904223u;
    px[i] = noise ? static_cast<uint8_t>(seed >> 24) : static_cast<uint8_t>(i % 251);
  }
  // SDL writes into fixed memory that cannot grow. Eight bytes a pixel is twice the raw RGBA size,
  // and the extra 64 KiB leave room for the headers of tiny pictures.
  std::vector<char> buffer(static_cast<size_t>(w) * h * 8 + (1 << 16));
  SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
  const int rc = jpeg ? IMG_SaveJPG_RW(s, rw, 0, 90) : IMG_SavePNG_RW(s, rw, 0);
  // The position after writing is the encoded length, so it is read before the stream is closed;
  // the 0 in the save calls keeps the stream open until then. A failed save gives an empty string.
  const auto size = static_cast<size_t>(SDL_RWtell(rw));
  SDL_RWclose(rw);
  SDL_FreeSurface(s);
  return rc == 0 ? std::string(buffer.data(), size) : std::string();
}

struct PictureCase {
  const char* name;
  std::string bytes;
  std::optional<std::pair<int, int>> size;
  bool acceptable;
};

class Pictures : public ::testing::TestWithParam<PictureCase> {};

TEST_P(Pictures, TheHeaderDecidesBeforeAnyDecoding) {
  const PictureCase& c = GetParam();
  EXPECT_EQ(CrossPromo::picture_size(c.bytes), c.size);
  EXPECT_EQ(CrossPromo::icon_acceptable(c.bytes), c.acceptable);
}

std::string with_png_size(std::string png, uint32_t w, uint32_t h) {
  // A PNG begins with an 8-byte signature, then the length and type of its first chunk, so the
  // width is at byte 16 and the height at 20, high byte first: 16000 becomes 00 00 3e 80. The
  // chunk's checksum is left as it was.
  for (int i = 0; i < 4; ++i) {
    png[16 + static_cast<size_t>(i)] = static_cast<char>((w >> (24 - 8 * i)) & 0xff);
    png[20 + static_cast<size_t>(i)] = static_cast<char>((h >> (24 - 8 * i)) & 0xff);
  }
  return png;
}

// 1024 is the largest side: 1024 by 1024 passes, 1025 by 4 and 8 by 1100 do not. Truncated and
// HeaderDisagreesWithData claim small sizes, so their refusal comes from the data and not from the
// limit.
INSTANTIATE_TEST_SUITE_P(
    Icons, Pictures,
    ::testing::Values(PictureCase{"ShippedIcon", kPng, std::pair(59, 81), true},
                      PictureCase{"Png1024", encoded(1024, 1024, false), std::pair(1024, 1024), true},
                      PictureCase{"Png1025Wide", encoded(1025, 4, false), std::pair(1025, 4), false},
                      PictureCase{"Jpeg", encoded(40, 30, true), std::pair(40, 30), true},
                      PictureCase{"JpegTooTall", encoded(8, 1100, true), std::pair(8, 1100), false},
                      PictureCase{"HeaderClaims16000", with_png_size(kPng, 16000, 16000), std::pair(16000, 16000),
                                  false},
                      PictureCase{"HeaderDisagreesWithData", with_png_size(kPng, 59, 80), std::pair(59, 80), false},
                      PictureCase{"Truncated", kPng.substr(0, kPng.size() / 2), std::pair(59, 81), false},
                      PictureCase{"HtmlPage", "<!doctype html><html><body>Not here</body></html>", std::nullopt, false},
                      PictureCase{"Empty", "", std::nullopt, false},
                      PictureCase{"Gif", "GIF89a\x01\x00\x01\x00\x00\x00\x00;", std::nullopt, false}),
    [](const auto& p) { return std::string(p.param.name); });

// A CMYK JPEG (as ImageMagick writes one) would be drawn with its components read as RGB and
// alpha: it is refused like a picture that does not decode. Grey and colour JPEGs are kept.
TEST(CrossPromoPictures, ACmykJpegIsRefusedAndGreyAndColourOnesAreKept) {
  const fs::path dir = fresh_dir("cmyk");
  struct Case {
    const char* colorspace;
    bool acceptable;
  };
  for (const Case& c : {Case{"CMYK", false}, Case{"sRGB", true}, Case{"Gray", true}}) {
    const fs::path file = dir / (std::string(c.colorspace) + ".jpg");
    const std::string cmd = "convert -size 40x30 xc:red -colorspace " + std::string(c.colorspace) + " \"" +
                            file.string() + "\" 2> /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "ImageMagick's convert (apt-get install imagemagick)";
    const std::string bytes = read_text(file);
    EXPECT_EQ(CrossPromo::picture_size(bytes), std::pair(40, 30)) << c.colorspace;
    EXPECT_EQ(CrossPromo::icon_acceptable(bytes), c.acceptable) << c.colorspace;
  }
}

// What is not usable becomes 0 rather than being clamped: 2147483648 gives 0, not 2147483647.
// Numbers are judged by value, so 12.0 counts as 12 while 12.5 does not. The largest unsigned
// value would read as -1 if taken as signed.
TEST(ServerVersion, OnlyAWholeNumberFromZeroTo2e31Minus1) {
  struct Case {
    json v;
    int64_t kept;
  };
  for (const Case& c : std::vector<Case>{{json(0), 0},
                                         {json(17), 17},
                                         {json(2147483647), 2147483647},
                                         {json(2147483648LL), 0},
                                         {json(18446744073709551615ULL), 0},
                                         {json(-1), 0},
                                         {json(12.0), 12},
                                         {json(12.5), 0},
                                         {json(-0.0), 0},
                                         {json(1e300), 0},
                                         {json("12"), 0},
                                         {json("device-7f3a9c21-uuid"), 0},
                                         {json(true), 0},
                                         {json(nullptr), 0},
                                         {json::array({1}), 0},
                                         {json::object({{"v", 1}}), 0}})
    EXPECT_EQ(tavimo::server_version(c.v), c.kept) << c.v.dump();
}

// A stored list names its icons: once a new list is stored, pictures that no list names go,
// and the game's own data files stay.
TEST_F(Strip, ANewListRemovesTheIconsNoListNames) {
  tavimo_server::FixtureServer server({.fixtures = fixtures_dir()});
  ASSERT_TRUE(server.start());
  run_->settings().server_url = server.url();
  // Old enough for a request, with g1.png and g2.png on disk. stray.jpg belongs to no list and
  // options.data is not a picture name, which shows what the clean-up goes by.
  save_list(games(2), 700000);
  write_text(run_->doc("stray.jpg"), kPng);
  write_text(run_->doc("options.data"), "music<=>1~");
  init();
  run_->settle();
  run_->settle();
  for (const char* gone : {"g1.png", "g2.png", "stray.jpg"}) EXPECT_FALSE(fs::exists(run_->doc(gone))) << gone;
  EXPECT_TRUE(fs::exists(run_->doc("options.data")));
  for (const char* name : {"pancakes.png", "icecream.png", "pizza.png", "cupcakes.png"})
    EXPECT_TRUE(fs::exists(run_->doc(name))) << name;
  run_->wait_ms(500);
  EXPECT_EQ(strip_->icons().size(), 4u);
}

// However large the icons of a list, the stored icons together stay within their budget; the
// ones left out count as missing.
TEST_F(Strip, TheStoredIconsStayWithinTheirBudget) {
  const std::string big = encoded(700, 700, false, true);
  // Above 1 MiB at most 15 icons fit in 16 MiB, so 40 must overflow it; below 2 MiB there is room
  // for at least 8.
  ASSERT_GT(big.size(), 1u << 20);
  ASSERT_LT(big.size(), 2u << 20);
  TestServer server;
  server.server().Get(tavimo::kCrossPromoListPath, [&](const httplib::Request&, httplib::Response& res) {
    json list = json::array();
    for (int i = 0; i < 40; ++i) {
      // host() is read when the request arrives, after start(), and the three sizes share one
      // address so that the screen's suffix makes no difference.
      const std::string icon = server.host() + "/icons/big" + std::to_string(i) + ".png";
      list.push_back({{"app_id", "g" + std::to_string(i)},
                      {"app_name", "Game"},
                      {"url_store", server.host() + "/s"},
                      {"url_icon", icon},
                      {"url_icon_hd", icon},
                      {"url_icon_xhd", icon}});
    }
    res.set_content(json{{"version", 4}, {"games", list}}.dump(), "application/json");
  });
  server.server().Get(R"(/new_icons/(.*))",
                      [&](const httplib::Request&, httplib::Response& res) { res.set_content(big, "image/png"); });
  server.start();
  run_->settings().server_url = server.url();
  init();
  run_->settle(50);
  run_->settle(50);
  uintmax_t total = 0;
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(run_->documents()))
    if (CrossPromo::safe_icon_name(entry.path().filename().string())) {
      total += entry.file_size();
      ++count;
    }
  EXPECT_LE(total, 16u << 20);
  // Both bounds are needed: storing nothing would also stay within 16 MiB, and storing all 40
  // would mean the limit had no part in it.
  EXPECT_GT(count, 0u);
  EXPECT_LT(count, 40u);
}

}  // namespace
