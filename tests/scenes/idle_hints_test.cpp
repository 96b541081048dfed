// A child who stops: four idle seconds after what last moved the game on, the next thing to do
// gets a tap hint again, in every step, and none while a menu covers the dish. Played through
// the real binary; each window of dumps spans 3.5 s to 5 s after the last move, every 100 ms.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/scenario_play.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tavimo::testing::find_named;

constexpr int kWindowDumps = 16;

class IdleHints : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    played_ = tavimo::testing::play_scenario(TAVIMO_TEST_DATA_DIR "/idle_hints.scn",
                                             tavimo::testing::process_out("idle_hints"));
  }
  static void TearDownTestSuite() {
    if (::testing::UnitTest::GetInstance()->current_test_suite()->Passed()) fs::remove_all(played_.out);
  }
  // The hints' pieces showing in each dump of the window, with the dump itself.
  struct Seen {
    json dump;
    std::vector<json> pieces;
  };
  static std::vector<Seen> window(const std::string& name) {
    EXPECT_EQ(played_.exit_code(), 0) << played_.log();
    std::vector<Seen> out;
    for (int k = 0; k < kWindowDumps; ++k) {
      Seen s{played_.dump(name + "_" + std::to_string(k)), {}};
      if (const json* hints = find_named(s.dump["display"], "touch_hints"))
        for (const auto& piece : (*hints)["children"]) s.pieces.push_back(piece);
      out.push_back(std::move(s));
    }
    return out;
  }
  static tavimo::testing::Played played_;
};

tavimo::testing::Played IdleHints::played_;

struct Case {
  const char* window;
  int step;
  const char* target;  // the display node the hint sits on
};

class IdleHintOn : public IdleHints, public ::testing::WithParamInterface<Case> {};

TEST_P(IdleHintOn, TheNextThingsHintComesBackOnIt) {
  const Case& c = GetParam();
  int hinted = 0;
  for (const Seen& s : window(c.window)) {
    EXPECT_EQ(s.dump["state"]["current_step"], c.step);
    const json* target = find_named(s.dump["display"], c.target);
    ASSERT_NE(target, nullptr) << c.target;
    bool on_it = false;
    for (const json& piece : s.pieces) {
      EXPECT_FLOAT_EQ(piece["x"].get<float>(), (*target)["x"].get<float>());
      EXPECT_FLOAT_EQ(piece["y"].get<float>(), (*target)["y"].get<float>());
      on_it = true;
    }
    hinted += on_it;
  }
  // One hint (it lasts about half a second) in the window, not a second at once.
  EXPECT_GE(hinted, 3);
  EXPECT_LE(hinted, 7);
}

INSTANTIATE_TEST_SUITE_P(EachStep, IdleHintOn,
                         ::testing::Values(Case{"step1_next", 1, "button_next"}, Case{"oil", 2, "oil_bowl"},
                                           Case{"corn", 2, "corn_bowl"}, Case{"cover", 2, "pot_cover"},
                                           Case{"knob", 2, "cook_button"}, Case{"step2_next", 2, "button_next"},
                                           Case{"step3_next", 3, "button_next"}, Case{"step4_next", 4, "button_next"},
                                           Case{"dish", 4, "plate"}),
                         [](const auto& p) { return std::string(p.param.window); });

TEST_F(IdleHints, OnTheCobAKernelIsHintedAndAgainFourSecondsLater) {
  const json* cob = nullptr;
  for (const char* name : {"cob", "cob_again"}) {
    int hinted = 0;
    for (const Seen& s : window(name)) {
      cob = find_named(s.dump["display"], "corn");
      ASSERT_NE(cob, nullptr);
      // The cob's picture stands on its bottom centre.
      const float left = (*cob)["x"].get<float>() - (*cob)["width"].get<float>() / 2;
      const float bottom = (*cob)["y"].get<float>(), top = bottom - (*cob)["height"].get<float>();
      for (const json& piece : s.pieces) {
        EXPECT_GT(piece["x"].get<float>(), left);
        EXPECT_LT(piece["x"].get<float>(), left + (*cob)["width"].get<float>());
        EXPECT_GT(piece["y"].get<float>(), top);
        EXPECT_LT(piece["y"].get<float>(), bottom);
      }
      hinted += !s.pieces.empty();
      EXPECT_EQ(s.dump["state"]["kernels_left"], 33);
    }
    EXPECT_GE(hinted, 3) << name;
  }
}

TEST_F(IdleHints, NoHintCoversAnOpenMenu) {
  for (const Seen& s : window("menu_open")) {
    const json* menu = find_named(s.dump["display"], "menu_bg");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE((*menu)["visible"].get<bool>());
    EXPECT_TRUE(s.pieces.empty());
  }
}

}  // namespace
