// The file that carries the window's size from one run to the next.
#include "engine/host/window_size.h"
#include "engine/host/window_host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using eng::host::read_window_size;
using eng::host::WindowSize;
using eng::host::write_window_size;

// Checks that a window size survives being written to a JSON file and read back, that sizes out of
// range are refused without harming the stored one, and that missing or malformed files give no
// size. The file tests work in folders from this function, which empties the folder on each call
// and puts the process id in its path, so runs at the same time stay apart. The second half feeds
// key states with wall times to a fresh KioskExitHold and checks its last answer.
fs::path scratch(const std::string& name) {
  const fs::path p = fs::temp_directory_path() / ("tavimo_window_size_" + std::to_string(getpid())) / name;
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

TEST(WindowSize, WrittenSizeReadsBackAndReplacesTheLastOne) {
  const fs::path file = scratch("round_trip") / "maker" / "Tavimo.window.json";  // its folder is made
  ASSERT_TRUE(write_window_size(file.string(), {640, 960}));
  EXPECT_EQ(read_window_size(file.string()), (WindowSize{640, 960}));
  // The second write goes to both ends of the accepted range, since 15 and 8193 are refused in the
  // tests below.
  ASSERT_TRUE(write_window_size(file.string(), {16, 8192}));
  EXPECT_EQ(read_window_size(file.string()), (WindowSize{16, 8192}));
  EXPECT_FALSE(fs::exists(file.string() + ".new"));
}

TEST(WindowSize, ASizeOutsideWhatTheWindowTakesIsNotWritten) {
  const fs::path file = scratch("refused") / "w.json";
  ASSERT_TRUE(write_window_size(file.string(), {320, 480}));
  // The first two pairs are wrong on one side by a single step, so each limit is tested alone.
  for (const WindowSize bad : {WindowSize{15, 480}, WindowSize{320, 8193}, WindowSize{0, 0}, WindowSize{-320, 480}}) {
    EXPECT_FALSE(write_window_size(file.string(), bad)) << bad.width << "x" << bad.height;
    EXPECT_EQ(read_window_size(file.string()), (WindowSize{320, 480})) << "the last good size stays";
  }
}

TEST(WindowSize, ABadFileIsIgnored) {
  const fs::path dir = scratch("bad");
  EXPECT_FALSE(read_window_size((dir / "missing.json").string()));
  EXPECT_FALSE(read_window_size(dir.string())) << "a folder";
  // The texts go from broken JSON, through missing or wrongly typed members, to whole numbers out
  // of range; the one with twenty nines does not even fit in 64 bits.
  const char* bad[] = {
      "",
      "640x960",
      "{\"width\": 640",
      "[640, 960]",
      "{\"width\": 640}",
      "{\"width\": \"640\", \"height\": 960}",
      "{\"width\": 640.5, \"height\": 960}",
      "{\"width\": 640, \"height\": true}",
      "{\"width\": 15, \"height\": 960}",
      "{\"width\": 640, \"height\": 8193}",
      "{\"width\": -640, \"height\": 960}",
      "{\"width\": 99999999999999999999, \"height\": 960}",
      "{\"width\": 4294967936, \"height\": 960}",  // 640 once cut to 32 bits
  };
  for (const char* text : bad) {
    const fs::path file = dir / "w.json";
    // The stream is a temporary, so it is closed and the text is on disk before the read on the
    // next line.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    EXPECT_FALSE(read_window_size(file.string())) << text;
  }
}

TEST(WindowSize, AFileWithOtherKeysStillGivesItsSize) {
  const fs::path file = scratch("extra") / "w.json";
  // Height comes first here, so a reader that went by position would swap the two.
  std::ofstream(file) << "{\"height\": 600, \"note\": \"kept by hand\", \"width\": 400}\n";
  EXPECT_EQ(read_window_size(file.string()), (WindowSize{400, 600}));
}

}  // namespace

// The kiosk's Ctrl+Alt+Q is held for two seconds of wall time, however few or many frames that
// is: a slow machine that runs three frames in two seconds leaves on the third, and six hundred
// quick frames in 1.9 seconds do not leave.
namespace kiosk {

struct HoldCase {
  const char* name;
  std::vector<std::pair<bool, double>> frames;  // keys held, wall seconds
  bool leaves;
};

class KioskHold : public ::testing::TestWithParam<HoldCase> {};

TEST_P(KioskHold, LeavesAfterTwoSecondsOfWallTime) {
  eng::host::KioskExitHold hold;
  bool left = false;
  // Each frame overwrites the answer, so the last one decides.
  for (const auto& [held, at] : GetParam().frames) left = hold.leaves(held, at);
  EXPECT_EQ(left, GetParam().leaves);
}

// Spreads n held frames evenly with both ends included; n must be at least 2 because n - 1
// divides.
std::vector<std::pair<bool, double>> quick_frames(double from, double to, int n) {
  std::vector<std::pair<bool, double>> out;
  for (int i = 0; i < n; ++i) out.push_back({true, from + (to - from) * i / (n - 1)});
  return out;
}

// 102.0 - 100.0 is exactly two seconds and already leaves. After letting go, the time counts from
// 101.7, so 103.0 is 1.3 seconds in, though 3 seconds after the first press.
INSTANTIATE_TEST_SUITE_P(
    Frames, KioskHold,
    ::testing::Values(HoldCase{"three_slow_frames", {{true, 100.0}, {true, 101.0}, {true, 102.0}}, true},
                      HoldCase{"many_quick_frames_short_of_two_seconds", quick_frames(100.0, 101.9, 600), false},
                      HoldCase{"let_go_starts_again", {{true, 100.0}, {true, 101.5}, {false, 101.6}, {true, 101.7},
                                                       {true, 103.0}},
                               false},
                      HoldCase{"never_held", {{false, 100.0}, {false, 103.0}}, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace kiosk
