// The photo of the dish.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "ads/lib_ads.h"
#include "ads/mirovak.h"
#include "engine/platform/files.h"
#include "tests/decorating/dish_fixture.h"
#include "tests/support/host_double.h"

namespace tavimo::dish_test {
namespace {

// Keeps the first string argument of each loadAdmob call in banner_calls, so a test can read the
// banner's latest state as "hide" or "show". The other entry points do nothing. The test shares
// ownership of the plugin with LibAds and so can read the list even from inside the capture
// callback.
class BannerPlugin : public Mirovak {
 public:
  void loadAdmob(const PluginArgs& args) override {
    // A call with no arguments, or with a first argument that is not a string, is ignored, since
    // get<std::string>() would throw on another type.
    if (!args.empty() && args[0].is_string()) banner_calls.push_back(args[0].get<std::string>());
  }
  void unloadAdmob() override {}
  void loadAdmobInterstitial(const PluginArgs&) override {}
  void loadChartboost(const PluginArgs&) override {}
  void loadAmazonAds(const PluginArgs&) override {}
  std::vector<std::string> banner_calls;
};

// Stands in for the encoded screen: the library must hold exactly what the capture gave.
constexpr const char kPngBytes[] = "\x89PNG\r\n\x1a\n a picture of the dish";

// The buttons a picture leaves out.
constexpr eng::NodePtr FrameButtons::*kButtons[] = {&FrameButtons::screenshot, &FrameButtons::puzzle,
                                                    &FrameButtons::home, &FrameButtons::back};

// Searches only the stage's direct children and returns the first match, or null. A node nested
// inside the scene's own groups is not found.
eng::NodePtr on_stage(Dish& d, const std::string& name) {
  for (const auto& c : d.engine->stage->children())
    if (c->name == name) return c;
  return nullptr;
}

// What the screen held at the moment it was captured.
struct AtCapture {
  // The defaults of any_button and flash already match the expected result, so this flag must be
  // asserted first. Otherwise a capture that never ran would pass those checks.
  bool captured = false;
  bool logo_on_top = false;
  eng::Bounds logo;
  bool any_button = false;
  bool flash = false;
  std::string banner;
};

// The value goes into LibAds::keep_banner_hidden and also decides whether the last banner call
// after the photo should be "hide" or "show".
struct PhotoCase {
  bool keep_banner_hidden;
};

// Carries the parameter for TEST_P only. Those cases run as the suite "Banner/Photo", while the
// plain TEST(Photo, ...) cases below do not use this class.
class Photo : public ::testing::TestWithParam<PhotoCase> {};

TEST_P(Photo, PictureHasTheLogoAndNoButtonsBannerOrFlashThenAllComesBack) {
  const auto dir = std::filesystem::temp_directory_path() / ("tavimo_photo_" + std::to_string(::getpid()));
  // Declared before the Dish so that it is destroyed after it, because the engine is given its
  // address in set_host.
  testing::HostDouble host;
  Dish d({.window_width = 320, .window_height = 568, .photos_dir = dir.string()});
  auto plugin = std::make_shared<BannerPlugin>();
  auto ads = std::make_unique<LibAds>(plugin);
  ads->keep_banner_hidden = GetParam().keep_banner_hidden;
  d.decorate();
  d.begin_eating();
  GameState& g = d.g();
  // The fixture creates these buttons hidden. They are shown here, after the step set-up, or the
  // check that the picture has none would prove nothing.
  for (auto b : kButtons) (g.buttons.*b)->visible = true;
  AtCapture at;
  d.engine->system.set_host(&host);
  // The outer function runs at the moment of capture, so it records the screen there. The function
  // it returns supplies the bytes, and it captures nothing, so it can be called later without
  // depending on these locals.
  host.capture = [&]() -> eng::FileWriter::Make {
    at.captured = true;
    const auto logo = on_stage(d, "logo_small");
    // Children are drawn in order, so the last child of the stage is the one on top.
    at.logo_on_top = logo && d.engine->stage->children().back() == logo;
    if (logo) at.logo = logo->content_bounds();
    for (auto b : kButtons) at.any_button |= (g.buttons.*b)->visible_on_screen();
    at.flash = on_stage(d, "photo_flash") != nullptr;
    at.banner = plugin->banner_calls.empty() ? "" : plugin->banner_calls.back();
    return [] { return std::optional<std::string>(kPngBytes); };
  };
  // The audio log keeps growing, so the camera sound is checked as a difference of one from this
  // count.
  const size_t cameras = d.sounds_played("camera");
  save_photo(d.g());

  ASSERT_TRUE(at.captured);
  EXPECT_TRUE(at.logo_on_top);
  const eng::Bounds screen = d.engine->visible();
  EXPECT_FLOAT_EQ(at.logo.x_min, screen.x_min);
  EXPECT_FLOAT_EQ(at.logo.y_min, screen.y_min);
  EXPECT_FLOAT_EQ(at.logo.width(), 103);
  EXPECT_FLOAT_EQ(at.logo.height(), 85);
  EXPECT_FALSE(at.any_button);
  EXPECT_FALSE(at.flash);
  EXPECT_EQ(at.banner, "hide");
  ASSERT_EQ(d.engine->system.photos().size(), 1u);
  // kPngBytes becomes a string up to its first zero byte, so the constant must not contain one if
  // the whole of it is to be compared.
  EXPECT_EQ(eng::files::read_file(d.engine->system.photos()[0]), std::string(kPngBytes));

  // Straight after, in the same handler: buttons back, logo gone, the flash fading in.
  for (auto b : kButtons) EXPECT_TRUE((g.buttons.*b)->visible) << (g.buttons.*b)->name;
  EXPECT_FALSE(on_stage(d, "logo_small"));
  // Dish::restore_banner makes no call while the banner is to stay hidden, so "hide" remains the
  // last entry. In the other case a "show" follows it.
  EXPECT_EQ(plugin->banner_calls.back(), GetParam().keep_banner_hidden ? "hide" : "show");
  EXPECT_EQ(d.sounds_played("camera"), cameras + 1);
  const auto flash = on_stage(d, "photo_flash");
  ASSERT_TRUE(flash);
  EXPECT_FLOAT_EQ(flash->alpha, 1);
  const eng::Bounds fb = flash->content_bounds();
  // The flash may reach beyond the visible area but must not leave any edge of it uncovered.
  EXPECT_TRUE(fb.x_min <= screen.x_min && fb.y_min <= screen.y_min && fb.x_max >= screen.x_max &&
              fb.y_max >= screen.y_max);
  const eng::AlertRecord* alert = d.engine->alerts.top();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title, "Success");
  EXPECT_EQ(alert->message, d.app->settings.gallery_save_message);
  EXPECT_EQ(alert->buttons, std::vector<std::string>{"OK"});
  // wait() runs whole frames until at least 850 ms of simulated time have passed, by which point
  // the flash must have left the stage.
  d.wait(850);
  EXPECT_FALSE(on_stage(d, "photo_flash"));
  ads.reset();
  // With an error_code, remove_all reports a failed clean-up instead of throwing out of the test.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

INSTANTIATE_TEST_SUITE_P(Banner, Photo, ::testing::Values(PhotoCase{false}, PhotoCase{true}),
                         [](const auto& p) { return p.param.keep_banner_hidden ? "KeptHidden" : "ShownAgain"; });

TEST(Photo, ButtonsTheSceneNeverMadeAreSkipped) {
  Dish d;
  for (auto b : {&FrameButtons::screenshot, &FrameButtons::puzzle}) {
    (d.g().buttons.*b)->remove_self();
    // Removing the node takes it out of its layer, and clearing the member leaves save_photo a
    // null pointer to skip.
    d.g().buttons.*b = nullptr;
  }
  save_photo(d.g());
  // The fixture made this button hidden and nothing here showed it, so save_photo turns the
  // buttons on whatever their state was before.
  EXPECT_TRUE(d.g().buttons.home->visible);
  EXPECT_FALSE((d.g().buttons.puzzle != nullptr));
  ASSERT_TRUE(d.engine->alerts.top());
}

// "Success" only when the photo is in the library whole; any failure says it was not saved and
// leaves nothing there, and the screen comes back the same either way.
TEST(Photo, SuccessOnlyForAPhotoSavedWhole) {
  struct Case {
    const char* name;
    // No value means the capture failed, while an empty string means it gave no bytes. Both must
    // end as a photo that was not saved.
    std::optional<std::string> capture;  // what the screen capture gives
    bool library_is_a_file;              // the library cannot be written
    bool saved;
  };
  for (const Case& c : {
           Case{"saved", std::string(kPngBytes), false, true},
           Case{"no capture", std::nullopt, false, false},
           Case{"empty capture", std::string(), false, false},
           Case{"library not writable", std::string(kPngBytes), true, false},
       }) {
    SCOPED_TRACE(c.name);
    const auto dir = std::filesystem::temp_directory_path() / ("tavimo_photo_result_" + std::to_string(::getpid()));
    std::error_code ec;
    // Each case uses the same path within one process, so whatever stands there is cleared first.
    std::filesystem::remove_all(dir, ec);
    // A plain file where the library's directory should be makes writing into it fail.
    if (c.library_is_a_file) std::ofstream(dir.string()) << "in the way";
    {
      // The inner block ends the Dish and then the host before the directory is removed below.
      testing::HostDouble host;
      host.capture = [&] { return eng::FileWriter::Make([&] { return c.capture; }); };
      Dish d({.photos_dir = dir.string()});
      d.engine->system.set_host(&host);
      const size_t cameras = d.sounds_played("camera");
      save_photo(d.g());
      const eng::AlertRecord* alert = d.engine->alerts.top();
      ASSERT_TRUE(alert);
      if (c.saved) {
        EXPECT_EQ(alert->title, "Success");
        EXPECT_EQ(alert->message, d.app->settings.gallery_save_message);
        ASSERT_EQ(d.engine->system.photos().size(), 1u);
        EXPECT_EQ(eng::files::read_file(d.engine->system.photos()[0]), c.capture);
      } else {
        EXPECT_EQ(alert->title, "Photo not saved");
        EXPECT_EQ(alert->message, "The photo could not be saved.");
        EXPECT_TRUE(d.engine->system.photos().empty());
        // is_empty throws on a path that does not exist, and in the unwritable case the path is a
        // plain file, so only a real directory is looked into.
        if (std::filesystem::is_directory(dir)) {
          EXPECT_TRUE(std::filesystem::is_empty(dir)) << "a partial photo or temporary file was left";
        }
      }
      EXPECT_EQ(alert->buttons, std::vector<std::string>{"OK"});
      // The camera sounds once per attempt, for failed photos as well as saved ones.
      EXPECT_EQ(d.sounds_played("camera"), cameras + 1);
      for (auto b : kButtons) EXPECT_TRUE((d.g().buttons.*b)->visible) << (d.g().buttons.*b)->name;
    }
    std::filesystem::remove_all(dir, ec);
  }
}

}  // namespace
}  // namespace tavimo::dish_test
