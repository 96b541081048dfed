/*
 * Checks the scenario text format from both ends: parse_scenario, which turns text into commands
 * or into one message with file and line, and ScenarioRecorder, which writes such text beside a
 * copy of the saved files. The tables of bad lines compare whole messages, so wording and line
 * number are both fixed here. A recorder is opened first, then given its lines and finished, and
 * the tests read the results back from disk. The longer recorder test ends by parsing what was
 * recorded, which ties the two halves together.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "engine/host/scenario.h"

namespace eng {
namespace {

TEST(ScenarioParser, ReadsCommandsAndComments) {
  ScenarioError err;
  auto sc = parse_scenario("s.scn",
                           "# demo\nsetting debug true\nscreen 640 960\nstart\nwait 16.666\ntap 160 240 # go\n"
                           "alert dismiss\nwallclock +86400\ndump a\n",
                           err);
  ASSERT_TRUE(sc) << err.message;
  ASSERT_EQ(sc->commands.size(), 8u);
  // A setting keeps its name in `text` and its value in `value`.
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
  // The order rules show here: input commands need a `start` before them, and `seed` may not
  // follow it. A shot's name with slashes is refused, since it could lead out of the output
  // folder.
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

// Numbers that do not fit the type they end up in fail as bad lines before anything runs.
TEST(ScenarioParser, NumbersOutOfRangeAreBadLines) {
  struct Case {
    const char* text;
    const char* message;
  };
  // 3000000000 is over the largest 32-bit int, 2147483647, and 1e39 is over the largest float,
  // about 3.4e38. Two messages for `wait` tell two cases apart: 1e300 is a number outside the
  // range, while 1e999 overflows even a double and is not taken as a number. The clock is checked
  // as a running sum: 253402300000 + 700 still lies before the year 10000, which begins at
  // 253402300800, but another 700 does not.
  for (const Case& c : {
           Case{"start\ndown 3000000000 10 10\n", "x.scn:2: down needs ID X Y"},
           Case{"start\nmove 1 1e300 10\n", "x.scn:2: move needs ID X Y"},
           Case{"start\nup 1 10 -1e39\n", "x.scn:2: up needs ID X Y"},
           Case{"start\ncancel -1\n", "x.scn:2: cancel needs ID"},
           Case{"start\ntap nan 10\n", "x.scn:2: tap needs X Y"},
           Case{"start\ntap 10 inf\n", "x.scn:2: tap needs X Y"},
           Case{"start\nalert 1e20\n", "x.scn:2: alert needs a button number from 1"},
           Case{"start\nalert 2147483648\n", "x.scn:2: alert needs a button number from 1"},
           Case{"start\nwallclock +1e300\n",
                "x.scn:2: bad seconds: a whole number that keeps the clock before the year 10000"},
           Case{"start\nwallclock +0.5\n",
                "x.scn:2: bad seconds: a whole number that keeps the clock before the year 10000"},
           // Each jump fits, their sum does not.
           Case{"wallclock 253402300000\nstart\nwallclock +700\nwallclock +700\n",
                "x.scn:4: bad seconds: a whole number that keeps the clock before the year 10000"},
           Case{"wallclock 1e300\nstart\n", "x.scn:1: bad epoch seconds"},
           Case{"wallclock nan\nstart\n", "x.scn:1: bad epoch seconds"},
           Case{"seed 1e300\nstart\n", "x.scn:1: seed needs a whole number from 0 to 2^64 - 1"},
           Case{"seed 18446744073709551616\nstart\n", "x.scn:1: seed needs a whole number from 0 to 2^64 - 1"},
           Case{"seed -1\nstart\n", "x.scn:1: seed needs a whole number from 0 to 2^64 - 1"},
           Case{"screen nan 480\nstart\n", "x.scn:1: screen needs W H in whole pixels from 16 to 8192"},
           Case{"screen 320.5 480\nstart\n", "x.scn:1: screen needs W H in whole pixels from 16 to 8192"},
           Case{"start\nresize 15 480\n", "x.scn:2: resize needs W H in whole pixels from 16 to 8192"},
           Case{"start\nresize 320 8193\n", "x.scn:2: resize needs W H in whole pixels from 16 to 8192"},
           Case{"start\nresize 320\n", "x.scn:2: resize needs W H in whole pixels from 16 to 8192"},
           Case{"resize 320 480\nstart\n", "x.scn:1: 'resize' before 'start'"},
           Case{"start\nwait 1e300\n", "x.scn:2: wait needs MS from 0 to a day (86400000)"},
           Case{"start\nwait 86400000.001\n", "x.scn:2: wait needs MS from 0 to a day (86400000)"},
           Case{"start\nwait inf\n", "x.scn:2: wait needs MS"},
           Case{"start\nwait 1e999\n", "x.scn:2: wait needs MS"},
       }) {
    ScenarioError err;
    EXPECT_FALSE(parse_scenario("x.scn", c.text, err)) << c.text;
    EXPECT_EQ(err.message, c.message) << c.text;
  }
}

TEST(ScenarioParser, NumbersAtTheEdgesOfTheirRangesAreTaken) {
  ScenarioError err;
  // The clock ends on 253402300000 + 799 = 253402300799, the last second before the year 10000;
  // one more would be a bad line.
  auto sc = parse_scenario("x.scn",
                           "seed 18446744073709551615\nwallclock 253402300000\nscreen 16 8192\nstart\n"
                           "wait 86400000\ndown 2147483647 -100000 100000\nalert 2147483647\nwallclock +799\n"
                           "resize 8192 16\n",
                           err);
  ASSERT_TRUE(sc) << err.message;
  // The seed is kept as a 64-bit integer. A double would round 2^64 - 1 up to 2^64.
  EXPECT_EQ(sc->commands[0].seed, 18446744073709551615u);
  EXPECT_EQ(sc->commands[4].a, 86400000);
  EXPECT_EQ(sc->commands[5].id, 2147483647);
  EXPECT_EQ(sc->commands[5].a, -100000);
  EXPECT_EQ(sc->commands[6].id, 2147483647);
  EXPECT_EQ(sc->commands[7].a, 799);
  EXPECT_EQ(sc->commands[8].op, eng::ScenarioCommand::Op::Resize);
  EXPECT_EQ(sc->commands[8].a, 8192);
  EXPECT_EQ(sc->commands[8].b, 16);
}

TEST(ScenarioParser, TextThatIsNotUtf8IsABadLine) {
  // Each text breaks UTF-8 in its own way: bytes that never occur in it, a two-byte lead followed
  // by a slash, an encoded surrogate (U+D800), and a three-byte lead cut off by the line break.
  for (const char* text : {"setting version \xff\xfe\nstart\n", "server http://h\xc3/\nstart\n",
                           "start\nkey \xed\xa0\x80\n", "start\ndump caf\xe9\n"}) {
    ScenarioError err;
    EXPECT_FALSE(parse_scenario("x.scn", text, err)) << text;
    // The bad line is the first in two texts and the second in the others, so the number is left
    // out of the comparison.
    EXPECT_EQ(err.message.substr(0, 6), "x.scn:");
    EXPECT_NE(err.message.find(": the line is not UTF-8 text"), std::string::npos) << err.message;
  }
  // Only the command counts: a comment may hold any bytes.
  ScenarioError err;
  EXPECT_TRUE(parse_scenario("x.scn", "setting version caf\xc3\xa9 # \xff\nstart\n", err)) << err.message;
}

namespace fs = std::filesystem;

// A missing file reads as empty text, so comparing it with expected content fails without an
// exception.
std::string read_all(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ScenarioRecorder, CopiesTheDocumentsAndNamesThemBesideTheScenario) {
  // The process id in the name keeps two test runs at the same time from deleting each other's
  // folders.
  const fs::path dir = fs::path(TAVIMO_BINARY_DIR) / "test_out" / ("recorder_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "saved" / "cross");
  std::ofstream(dir / "saved" / "options.data") << "rate_dialog_choice<=>0~";
  std::ofstream(dir / "saved" / "cross" / "icon.png") << "png";
  // A copy left by an earlier recording of the same name is never replaced: no recording.
  fs::create_directories(dir / "older.documents");
  std::ofstream(dir / "older.documents" / "kept.data") << "old";

  ScenarioRecorder rec;
  std::string error;
  RecordingStart start;
  start.width = 640;
  start.height = 960;
  start.seed = 9;
  start.wallclock = 1800000000;
  start.settings = {{"debug", "true"}};
  start.documents = (dir / "saved").string();
  {
    // A recorder of its own for the refused case, so that `rec` is still unused when it is opened
    // below.
    ScenarioRecorder refused;
    EXPECT_FALSE(refused.open((dir / "older.scn").string(), start, error));
    EXPECT_NE(error.find("already exists"), std::string::npos) << error;
    // The refusal leaves no trace: no scenario file is begun, and nothing is mixed into the older
    // copy.
    EXPECT_FALSE(fs::exists(dir / "older.scn"));
    EXPECT_EQ(read_all(dir / "older.documents" / "kept.data"), "old");
    EXPECT_FALSE(fs::exists(dir / "older.documents" / "options.data"));
  }
  ASSERT_TRUE(rec.open((dir / "session.scn").string(), start, error)) << error;
  // Frame 31 has 30 full frames before it, and 30 x 1000 / 60 is the 500.000 ms written before the
  // tap.
  rec.line(31, "tap 10 20");
  // 2 * 24 * 3600 * 60 is 10368000 frames, two days at 60 a second. With the tap's own frame,
  // 10368001 frames are left to wait. A single wait may not exceed a day, so they become two waits
  // of 86400000 and one of 16.666, a frame's 16.6666... ms cut off and not rounded up.
  rec.finish(31 + 2 * 24 * 3600 * 60);  // two days and the frame of the tap later

  EXPECT_EQ(read_all(dir / "session.documents" / "options.data"), "rate_dialog_choice<=>0~");
  EXPECT_EQ(read_all(dir / "session.documents" / "cross" / "icon.png"), "png");
  // The whole file is compared, so the order of its lines is fixed too: everything that sets up
  // the run comes before `start`.
  EXPECT_EQ(read_all(dir / "session.scn"),
            "# recorded session\nscreen 640 960\nseed 9\nwallclock 1800000000\ndocuments session.documents\n"
            "setting debug true\nstart\nwait 500.000\ntap 10 20\nwait 86400000.000\nwait 86400000.000\n"
            "wait 16.666\n");
  ScenarioError perr;
  // What the recorder writes must pass the parser's own limits, the one-day wait above all.
  EXPECT_TRUE(parse_scenario("session.scn", read_all(dir / "session.scn"), perr)) << perr.message;
}

TEST(ScenarioRecorder, SessionWithNoSavedFilesRecordsAnEmptyFolder) {
  const fs::path dir = fs::path(TAVIMO_BINARY_DIR) / "test_out" / ("recorder_empty_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  ScenarioRecorder rec;
  std::string error;
  RecordingStart start;
  // The folder is named but does not exist, as in a session that has saved nothing yet.
  start.documents = (dir / "never_made").string();
  ASSERT_TRUE(rec.open((dir / "first.scn").string(), start, error)) << error;
  // An empty folder is made in place of the missing one, because a `documents` line that names no
  // folder is a bad line on replay.
  EXPECT_TRUE(fs::is_directory(dir / "first.documents"));
  EXPECT_TRUE(fs::is_empty(dir / "first.documents"));
}

}  // namespace
}  // namespace eng
