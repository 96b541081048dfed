// The app sent to the background in the middle of cooking, through the game binary: while
// suspended nothing of the game moves, only the wall clock, and resume goes on where it stopped.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tests/support/scenario_play.h"

namespace tavimo::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const char* const kMarker = "# suspend here\n";
const char* const kDumps[] = {"before", "t16_5", "t18", "t19", "t20", "t21", "t26"};

// The scenario with `lines` in place of its marker, played into a folder of its own.
Played play_with(const std::string& label, const std::string& lines) {
  std::ifstream in(TAVIMO_TEST_DATA_DIR "/suspend_cooking.scn");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  const size_t at = text.find(kMarker);
  EXPECT_NE(at, std::string::npos) << "the scenario lost its marker";
  if (at != std::string::npos) text.replace(at, std::string(kMarker).size(), lines);
  const fs::path out = process_out("suspend_cooking_" + label);
  fs::create_directories(out.parent_path());
  const fs::path file = out.string() + ".scn";
  std::ofstream(file) << text;
  return play_scenario(file, out);
}

size_t plays(const json& dump, const std::string& key) {
  size_t n = 0;
  for (const auto& s : dump["sounds"]) n += s["op"] == "play" && s.value("key", "") == key;
  return n;
}

struct Away {
  const char* name;
  int seconds;
};

class SuspendInCooking : public ::testing::TestWithParam<Away> {
 protected:
  static void SetUpTestSuite() {
    played_["baseline"] = play_with("baseline", "");
    for (const Away a : {Away{"two_seconds", 2}, Away{"twenty_seconds", 20}})
      played_[a.name] = play_with(a.name, "suspend\nwait " + std::to_string(a.seconds * 1000) + "\nresume\n");
  }
  static void TearDownTestSuite() {
    if (!::testing::UnitTest::GetInstance()->current_test_suite()->Passed()) return;
    for (auto& [name, p] : played_) {
      fs::remove_all(p.out);
      fs::remove(p.out.string() + ".scn");
      fs::remove(p.out.string() + ".log");
    }
  }
  static const Played& run(const std::string& name) { return played_.at(name); }
  static std::map<std::string, Played> played_;
};

std::map<std::string, Played> SuspendInCooking::played_;

TEST_P(SuspendInCooking, TheCookingGoesOnWhereItStoppedWithTheSameSoundsAndOnlyTheWallClockMoved) {
  const Played& base = run("baseline");
  const Played& away = run(GetParam().name);
  ASSERT_EQ(base.exit_code(), 0) << base.log();
  ASSERT_EQ(away.exit_code(), 0) << away.log();
  for (const char* name : kDumps) {
    SCOPED_TRACE(name);
    const json b = base.dump(name), a = away.dump(name);
    EXPECT_EQ(a["time_ms"], b["time_ms"]) << "the game's clock stood still";
    EXPECT_EQ(a["state"].value("cook_progress", -1), b["state"].value("cook_progress", -1));
    EXPECT_EQ(a["state"].value("cook_tick_count", -1), b["state"].value("cook_tick_count", -1));
    EXPECT_EQ(a["state"]["heater_on"], b["state"]["heater_on"]);
    // Every sound request at the same game time: nothing was held back to burst out on resume.
    EXPECT_EQ(a["sounds"], b["sounds"]);
    const int64_t moved = name == std::string("before") ? 0 : GetParam().seconds;
    EXPECT_EQ(a["wallclock"].get<int64_t>(), b["wallclock"].get<int64_t>() + moved);
  }
  EXPECT_EQ(base.dump("before")["state"]["cook_progress"], 33) << "suspended in the middle of it";
  const json end = away.dump("t26");
  EXPECT_EQ(end["state"]["cook_progress"], 100);
  EXPECT_EQ(plays(end, "cooking_end"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Away, SuspendInCooking, ::testing::Values(Away{"two_seconds", 2}, Away{"twenty_seconds", 20}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace tavimo::testing
