/*
 * Feeds short scripts to parse_scenario and checks either the commands it returns or the exact
 * error text. A good script gives a list of commands that remember their line; a bad one gives an
 * empty result and fills the ScenarioError with file, line and reason.
 */
#include <gtest/gtest.h>

#include "engine/scenario.h"

namespace eng {
namespace {

TEST(ScenarioParser, ReadsCommandsAndComments) {
  ScenarioError err;
  auto sc = parse_scenario("s.scn", "# demo\nsetting debug true\nscreen 640 960\nstart\nwait 16.666\ntap 160 240 # go\n"
                           "alert dismiss\nwallclock +86400\ndump a\n", err);
  ASSERT_TRUE(sc) << err.message;
  // Nine lines of text, less the one that is only a comment, leave eight commands.
  ASSERT_EQ(sc->commands.size(), 8u);
  EXPECT_EQ(sc->commands[0].text, "debug");
  EXPECT_EQ(sc->commands[0].value, "true");
  EXPECT_EQ(sc->commands[3].a, 16.666);
  EXPECT_EQ(sc->commands[4].line, 6);
}

TEST(ScenarioParser, BadLinesReportFileAndLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  for (const Case& c : {
           Case{"start\nwait\n", "x.scn:2: wait needs MS"},
           Case{"start\nfly 1 2\n", "x.scn:2: unknown command 'fly'"},
           Case{"tap 1 2\nstart\n", "x.scn:1: 'tap' before 'start'"},
           Case{"start\nseed 3\n", "x.scn:2: 'seed' must come before 'start'"},
           Case{"start\nshot ../../etc/x\n", "x.scn:2: NAME must be a plain file name"},
           Case{"start\ndown one 1 2\n", "x.scn:2: down needs ID X Y"},
           Case{"seed 1\n", "x.scn:1: no 'start' line"},
       }) {
    ScenarioError err;
    EXPECT_FALSE(parse_scenario("x.scn", c.text, err));
    EXPECT_EQ(err.message, c.message);
  }
}

TEST(ScenarioParser, WholeNumbersOutsideTheIntRangeAreBadLines) {
  struct Case {
    const char* text;
    const char* message;
  };
  // A number too big for an int gets the same message as a missing one. The second case is one
  // below the smallest int, and the last is one above the largest 64-bit value.
  for (const Case& c : {
           Case{"start\ndown 3000000000 1 2\n", "x.scn:2: down needs ID X Y"},
           Case{"start\nmove -2147483649 1 2\n", "x.scn:2: move needs ID X Y"},
           Case{"start\ncancel 1e20\n", "x.scn:2: cancel needs ID"},
           Case{"start\nalert 9223372036854775808\n", "x.scn:2: alert needs a button number from 1"},
       }) {
    ScenarioError err;
    EXPECT_FALSE(parse_scenario("x.scn", c.text, err)) << c.text;
    EXPECT_EQ(err.message, c.message);
  }
  ScenarioError err;
  auto sc = parse_scenario("x.scn", "start\ndown 2147483647 1 2\nup -2147483648 1 2\n", err);
  ASSERT_TRUE(sc) << err.message;
  EXPECT_EQ(sc->commands[1].id, 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int, so its negated literal would
  // have a wider type.
  EXPECT_EQ(sc->commands[2].id, -2147483647 - 1);
}

}  // namespace
}  // namespace eng
