// A host that fetches the steps' resources after the menu (a page): the start button waits for
// them with loading dots, and the sounds that were not there yet load when they arrive.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "scenes/menu.h"
#include "shell/shell.h"
#include "shell/sound.h"
#include "tests/support/host_double.h"
#include "tests/support/run.h"

namespace tavimo {
namespace {

namespace fs = std::filesystem;

// Searches the whole tree below the root for an exact name; the visit goes on after a match.
bool has_node(eng::Group& root, const std::string& name) {
  bool found = false;
  eng::visit(root, [&](eng::Node& n) { found = found || n.name == name; });
  return found;
}

// The resources as a page has them before its steps' package: every file but the sounds
// besides the button's. arrive() brings the rest.
class LatePackage : public ::testing::Test {
 protected:
  // The callback sets up the engine while run_ is being built, so it may use only members declared
  // above run_. The host's answer is whatever arrived_ holds at that moment, and the name and
  // number of the requests are kept for the tests.
  LatePackage()
      : run_(testing::RunSetup{.settings = {{"parental_gate", "false"}},
                               .configure = [this](App&) {
                                 auto& s = eng::engine().system;
                                 s.resource_dir = resources_.path();
                                 host_.package = [this](const std::string& name) {
                                   asked_ = name;
                                   ++asks_;
                                   return arrived_;
                                 };
                                 s.set_host(&host_);
                               }}) {
    run_.frames(6);
    run_.engine->alerts.answer(1);  // the privacy notice
    run_.frames(30);
  }

  struct Resources {
    Resources() {
      for (const auto& entry : fs::directory_iterator(TAVIMO_RESOURCE_DIR)) {
        // Everything else is linked as a whole, but sfx becomes a real folder, so that single
        // sounds can be linked into it later.
        if (entry.path().filename() == "sfx") continue;
        fs::create_directory_symlink(entry.path(), dir.path() + "/" + entry.path().filename().string());
      }
      fs::create_directory(dir.path() + "/sfx");
      for (const auto& entry : fs::directory_iterator(std::string(TAVIMO_RESOURCE_DIR) + "/sfx"))
        if (entry.path().stem() == "button") link(entry.path());
    }
    void link(const fs::path& file) const { fs::create_symlink(file, dir.path() + "/sfx/" + file.filename().string()); }
    // Works once per instance: create_symlink throws when the link already exists.
    void arrive() const {
      for (const auto& entry : fs::directory_iterator(std::string(TAVIMO_RESOURCE_DIR) + "/sfx"))
        if (entry.path().stem() != "button") link(entry.path());
    }
    std::string path() const { return dir.path(); }
    testing::TempDir dir;
  };

  void arrive() {
    // The files are put in place before the host begins to answer yes, so whoever acts on that
    // answer finds them.
    resources_.arrive();
    arrived_ = true;
  }
  eng::Engine& e() { return *run_.engine; }
  // Measured on the engine's clock in microseconds: 500 ms is 500000. It stops after the first
  // frame that reaches the target, so it can run over by part of a frame.
  void wait(double ms) {
    const int64_t target = e().clock.now_us() + static_cast<int64_t>(ms * 1000);
    while (e().clock.now_us() < target) run_.frame();
  }
  // Both phases are queued before a single frame, so press and release are handled within it.
  void tap(float x, float y) {
    e().touch.queue({0, eng::TouchPhase::Began, x, y});
    e().touch.queue({0, eng::TouchPhase::Ended, x, y});
    run_.frame();
  }
  std::string music_key() const {
    const eng::Audio& audio = *run_.engine->audio;
    return audio.key(audio.sound_on(kMusicChannel));
  }
  double music_length_ms() const {
    const eng::Audio& audio = *run_.engine->audio;
    return audio.length_ms(audio.sound_on(kMusicChannel));
  }

  Resources resources_;  // before the run, which reads them at start
  bool arrived_ = false;
  std::string asked_;
  int asks_ = 0;
  testing::HostDouble host_;  // before the run, which it serves
  // Declared last, so it is destroyed first, while the host and the folder it uses still exist.
  testing::Run run_;
};

TEST_F(LatePackage, TheStartButtonWaitsWithLoadingDotsUntilTheStepsPackageIsIn) {
  tap(247, 314);
  wait(3000);
  EXPECT_EQ(asked_, kGamePackage);
  EXPECT_EQ(e().scenes.current_name(), "menu");
  EXPECT_TRUE(has_node(*e().stage, "start_loading_dots"));
  EXPECT_FALSE(menu_state()->menu_ready) << "a second press waits with the first";
  // The second press comes while the first still waits, and must neither start the game nor
  // disturb the waiting one.
  tap(247, 314);
  arrive();
  wait(1000);
  EXPECT_EQ(e().scenes.current_name(), "game");
  EXPECT_FALSE(has_node(*e().stage, "start_loading_dots"));
}

TEST_F(LatePackage, LeavingTheMenuDropsTheWaitingPressAndItsDots) {
  tap(247, 314);
  wait(500);
  ASSERT_TRUE(has_node(*e().stage, "start_loading_dots"));
  // Leaves the menu without the button, before the package is in, so the waiting press can no
  // longer be what opens the game.
  e().scenes.go_to("game");
  arrive();
  wait(100);
  EXPECT_FALSE(has_node(*e().stage, "start_loading_dots"));
  // Taken only after the scene has changed; an unchanged count a second later shows that the
  // polling has ended.
  const int asks = asks_;
  wait(1000);
  EXPECT_EQ(asks_, asks) << "nothing asks any more: the press went with the menu";
}

// The exit question opened while the press waits: the package arriving behind it starts
// nothing; once it closes, "No" goes on into the game and "Yes" drops the press.
struct ExitAnswer {
  const char* name;
  // The position of the button, as given to the alert's answer(): 1 is "Yes", 2 is "No".
  int button;
  bool into_game;
};

// LatePackage is already a Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class ExitWhileWaiting : public LatePackage, public ::testing::WithParamInterface<ExitAnswer> {
 protected:
  void back_key() {
    // The key's name is taken from the system, so the test does not depend on one platform's
    // spelling.
    const std::string key = e().system.back_key_name();
    e().queue_key({key, true});
    e().queue_key({key, false});
    run_.frame();
  }
};

TEST_P(ExitWhileWaiting, NothingStartsBehindTheQuestion) {
  const ExitAnswer& c = GetParam();
  tap(247, 314);
  wait(500);
  ASSERT_TRUE(has_node(*e().stage, "start_loading_dots"));
  back_key();
  ASSERT_TRUE(e().alerts.is_open());
  ASSERT_EQ(e().alerts.top()->message, "Do you really want to exit?");
  arrive();
  // A second is enough to enter the game when no question is open, as the first test shows, so
  // staying in the menu is the question's doing.
  wait(1000);
  EXPECT_EQ(e().scenes.current_name(), "menu") << "the package came in while the question was open";
  ASSERT_TRUE(e().alerts.answer(c.button));
  wait(1000);
  // "No" is button 2: no exit is requested and the scene becomes the game. "Yes" is button 1: exit
  // is requested and the menu stays.
  EXPECT_EQ(e().system.exit_requested(), !c.into_game);
  EXPECT_EQ(e().scenes.current_name(), c.into_game ? "game" : "menu");
  EXPECT_FALSE(has_node(*e().stage, "start_loading_dots"));
}

INSTANTIATE_TEST_SUITE_P(Answers, ExitWhileWaiting,
                         ::testing::Values(ExitAnswer{"No", 2, true}, ExitAnswer{"Yes", 1, false}),
                         [](const ::testing::TestParamInfo<ExitAnswer>& param) { return param.param.name; });

class LateMusic : public LatePackage, public ::testing::WithParamInterface<bool> {};

TEST_P(LateMusic, TheSoundsLoadWhenTheyArriveAndTheMusicStartsAsTheToggleSays) {
  const bool music_on = GetParam();
  ASSERT_EQ(music_length_ms(), 0) << "a silent stand-in until the file is there";
  if (!music_on) {
    tap(35, 342);  // the music toggle
    wait(500);
    ASSERT_TRUE(sound_service()->paused(kMusicChannel));
  }
  arrive();
  run_.frame();
  EXPECT_EQ(music_key(), "bg_music");
  EXPECT_GT(music_length_ms(), 1000);
  EXPECT_EQ(e().audio->is_paused(kMusicChannel), !music_on);
  EXPECT_GT(e().audio->length_ms(sounds().at("popcorn_1")), 0) << "the effects load too";
  wait(60000);
  // Holds with the toggle off too: a paused channel still counts as playing, which is why the
  // pause is checked separately above.
  EXPECT_TRUE(e().audio->is_playing(kMusicChannel)) << "the music loops";
}

INSTANTIATE_TEST_SUITE_P(Toggle, LateMusic, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "On" : "Off"; });

}  // namespace
}  // namespace tavimo
