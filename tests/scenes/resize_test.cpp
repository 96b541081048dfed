// A change of the screen's size mid-run: the tour of every screen, played at 320 x 480 and
// turned to another size at each of its shots, shows what the same tour played at that size
// from the start shows, pixel for pixel, then goes on at 320 x 480.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/scene/letterbox.h"
#include "tests/support/param_name.h"
#include "tests/support/picture.h"
#include "tests/support/scenario_play.h"

namespace {

namespace fs = std::filesystem;

struct Size {
  int width, height;
};

// The tour's taps on what stands against an edge, by their y at 320 x 480: the top row and the
// item window (calcY, with the banner room) and back, next and start (calcYBottom).
const std::set<double> kTopEdgeRows = {95, 235, 385};
const std::set<double> kBottomEdgeRows = {314, 445};

std::vector<std::string> tour_lines() {
  std::ifstream in(TAVIMO_TEST_DATA_DIR "/../../../scenarios/tour.scn");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string number(double v) {
  std::ostringstream s;
  s << std::fixed << std::setprecision(3) << v;
  std::string t = s.str();
  while (t.back() == '0') t.pop_back();
  if (t.back() == '.') t.pop_back();
  return t;
}

// A tour line as it reads at another size: taps on edge-placed buttons follow their edge.
std::string at_size(const std::string& line, const Size& size) {
  std::istringstream words(line);
  std::string op;
  double x = 0, y = 0;
  if (!(words >> op >> x >> y) || op != "tap") return line;
  eng::Letterbox lb;
  lb.window_width = size.width;
  lb.window_height = size.height;
  const double origin = lb.screen_origin_y();
  if (kTopEdgeRows.contains(y)) return "tap " + number(x) + " " + number(y + origin);
  if (kBottomEdgeRows.contains(y)) return "tap " + number(x) + " " + number(y - origin);
  return line;
}

bool is_shot(const std::string& line, std::string& name) {
  std::istringstream words(line);
  std::string op;
  return (words >> op >> name) && op == "shot";
}

// The tour at `size` from the start (turned false), or at 320 x 480 turned to `size` for each
// shot and back after it (turned true). A shot is also taken a moment later, and the privacy
// notice's alert gets a shot of its own before it is answered.
std::string tour_script(const Size& size, bool turned) {
  const std::string to = std::to_string(size.width) + " " + std::to_string(size.height);
  std::string out = turned ? "" : "screen " + to + "\n";
  bool notice_shot = false;
  for (const std::string& line : tour_lines()) {
    std::string name;
    const bool shot = is_shot(line, name);
    const bool notice = !notice_shot && line == "alert 1";
    if (!shot && !notice) {
      out += (turned ? line : at_size(line, size)) + "\n";
      continue;
    }
    if (notice) {
      notice_shot = true;
      name = "notice";
    }
    if (turned) out += "resize " + to + "\n";
    out += "shot " + name + "\nwait 250\nshot " + name + "_later\n";
    if (turned) out += "resize 320 480\n";
    if (notice) out += line + "\n";
  }
  return out;
}

std::string size_key(const Size& s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

TEST(ResizeTour, TheTallTourIsTheTourWithItsEdgeTapsMoved) {
  // The edge rows above are the tour's: at 1080 x 2340 they give the tall tour line for line.
  std::ifstream tall(TAVIMO_TEST_DATA_DIR "/../../../scenarios/tour_tall.scn");
  std::vector<std::string> expected;
  for (std::string line; std::getline(tall, line);)
    if (line.rfind('#', 0) != 0 && line.rfind("screen ", 0) != 0) expected.push_back(line);
  std::vector<std::string> made;
  for (const std::string& line : tour_lines())
    if (line.rfind('#', 0) != 0) made.push_back(at_size(line, {1080, 2340}));
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(made, expected);
}

// Every shot of the tour, and each a moment later. The puzzle is left out: it is cut from a
// picture of the screen taken when it began, and keeps that picture when the size changes.
std::vector<std::string> shot_names() {
  std::vector<std::string> shots = {"notice", "notice_later"};
  for (const std::string& line : tour_lines()) {
    std::string name;
    if (is_shot(line, name) && name != "puzzle") {
      shots.push_back(name);
      shots.push_back(name + "_later");
    }
  }
  return shots;
}

class ResizeShots : public ::testing::TestWithParam<Size> {};

// Each size plays the tour twice (a process of its own per case, as ctest runs them).
TEST_P(ResizeShots, EqualAFreshStartAtTheNewSize) {
  const Size& size = GetParam();
  tavimo::testing::Played turned, fresh;
  for (const bool t : {true, false}) {
    const fs::path out = tavimo::testing::process_out("resize_" + size_key(size) + (t ? "_turned" : "_fresh"));
    fs::create_directories(out.parent_path());
    const fs::path file = out.string() + ".scn";
    std::ofstream(file) << tour_script(size, t);
    (t ? turned : fresh) = tavimo::testing::play_scenario(file, out);
  }
  ASSERT_EQ(turned.exit_code(), 0) << turned.log();
  ASSERT_EQ(fresh.exit_code(), 0) << fresh.log();
  const std::vector<std::string> shots = shot_names();
  ASSERT_GT(shots.size(), 20u);
  bool all_same = true;
  for (const std::string& shot : shots) {
    SCOPED_TRACE(shot);
    const tavimo::testing::Picture a(turned.path(shot + ".png")), b(fresh.path(shot + ".png"));
    ASSERT_TRUE(a.loaded() && b.loaded());
    EXPECT_EQ(a.width(), size.width);
    EXPECT_EQ(a.height(), size.height);
    const auto share = tavimo::testing::share_differing(a, b, 0);
    ASSERT_TRUE(share.has_value());
    // The banner's burst, moved with it, lands within float rounding of a burst born there: a
    // few edge pixels of its particles (one in 10 000 at most); everything else is exact.
    const double allowed = shot.rfind("step5_banner", 0) == 0 ? 1e-4 : 0.0;
    EXPECT_LE(*share, allowed);
    all_same = all_same && *share <= allowed;
  }
  // Kept for a look when a shot differs.
  if (all_same)
    for (const auto* p : {&turned, &fresh}) {
      std::error_code ec;
      fs::remove_all(p->out, ec);
      fs::remove(p->out.string() + ".scn", ec);
      fs::remove(p->out.string() + ".log", ec);
    }
}

// A tall phone (the top and bottom edges move), a landscape phone (the sides do) and a tablet.
INSTANTIATE_TEST_SUITE_P(EveryScreen, ResizeShots, ::testing::Values(Size{1080, 2340}, Size{844, 390}, Size{768, 1024}),
                         [](const ::testing::TestParamInfo<Size>& c) {
                           return tavimo::testing::param_name(size_key(c.param));
                         });

}  // namespace
