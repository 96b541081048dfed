// Runs the game binary the way QA does: a scenario file in, screenshots and dumps out.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <httplib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/host/scenario.h"
#include "tests/support/picture.h"
#include "tests/support/scenario_play.h"

namespace {

namespace fs = std::filesystem;

// Gives back an empty folder under the build tree. What an earlier run left there is deleted
// first, so a later check that a file is missing or present speaks about this run alone. A second
// call with the same name wipes what the first one holds, so tests need names of their own.
fs::path scratch(const std::string& name) {
  fs::path p = fs::path(TAVIMO_BINARY_DIR) / "test_out" / name;
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

// A file that is missing or cannot be opened reads as an empty string, with no error. A search in
// it then finds nothing, while a JSON parse or std::stoi of it throws and fails the test.
std::string read(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

using tavimo::testing::play_scenario;
using tavimo::testing::Played;

// The name is fixed, so a second call in the same folder replaces the first scenario; run the
// first before writing the next. The unnamed stream closes at the end of its statement, which puts
// the text on disk before the path is handed out.
fs::path write_scenario(const fs::path& dir, const std::string& text) {
  const fs::path p = dir / "test.scn";
  std::ofstream(p) << text;
  return p;
}

TEST(ScenarioRunner, BadLineExitsWithTwoAndNamesFileAndLine) {
  const fs::path dir = scratch("bad");
  const fs::path sc = write_scenario(dir, "seed 3\nstart\nwait 10\njump 4\n");
  const Played r = play_scenario(sc, dir / "out");
  EXPECT_EQ(r.exit_code(), 2);
  EXPECT_NE(r.log().find(sc.string() + ":4: unknown command 'jump'"), std::string::npos) << r.log();
}

TEST(ScenarioRunner, AlertWithNoneOpenIsAScenarioError) {
  const fs::path dir = scratch("no_alert");
  // More answers than the start can ever ask for: one of them finds no alert.
  const fs::path sc =
      write_scenario(dir, "start\nwait 100\nalert dismiss\nalert dismiss\nalert dismiss\nalert dismiss\n");
  const Played r = play_scenario(sc, dir / "out");
  EXPECT_EQ(r.exit_code(), 2);
  EXPECT_TRUE(std::regex_search(r.log(), std::regex(R"(test\.scn:[3-6]: no alert is open)"))) << r.log();
}

// Plays the same scenario twice into two folders and compares the dumps pairwise by file name.
// They are compared as parsed JSON, so key order and white space do not count. A dump missing from
// the second run reads as empty text, and parsing that fails the test.
TEST(ScenarioRunner, TheDemoReplaysToIdenticalDumps) {
  const fs::path demo = fs::path(TAVIMO_SOURCE_DIR) / "scenarios" / "demo.scn";
  const fs::path a = scratch("replay_a"), b = scratch("replay_b");
  ASSERT_EQ(play_scenario(demo, a).exit_code(), 0);
  ASSERT_EQ(play_scenario(demo, b).exit_code(), 0);
  size_t dumps = 0;
  for (const auto& entry : fs::directory_iterator(a)) {
    if (entry.path().extension() != ".json") continue;
    ++dumps;
    const auto first = nlohmann::json::parse(read(entry.path()));
    const auto second = nlohmann::json::parse(read(b / entry.path().filename()));
    EXPECT_EQ(first, second) << entry.path().filename();
    EXPECT_TRUE(first.contains("display"));
    EXPECT_TRUE(first.contains("sounds"));
  }
  // With no dump at all the loop above would check nothing and pass.
  EXPECT_GT(dumps, 0u);
  for (const auto& entry : fs::directory_iterator(a)) {
    if (entry.path().extension() == ".png") {
      // Pictures are not compared between the runs; each only has to be larger than 1000 bytes.
      EXPECT_GT(fs::file_size(entry.path()), 1000u);
    }
  }
}

TEST(ScenarioRunner, WaitAdvancesSimulatedTimeAndTheWallClockTogether) {
  const fs::path dir = scratch("time");
  const fs::path sc = write_scenario(dir, "wallclock 1000000\nstart\nwait 2500\nwallclock +86400\ndump t\n");
  ASSERT_EQ(play_scenario(sc, dir / "out").exit_code(), 0);
  const auto dump = nlohmann::json::parse(read(dir / "out" / "t.json"));
  // 17 ms is one frame rounded up: a wait ends on a frame, so it may miss the asked 2500 ms by
  // that much. The later jump of the wall clock must not show here.
  EXPECT_NEAR(dump["time_ms"].get<double>(), 2500, 17);
  // The 2500 ms of waiting count as 2 whole seconds, and the jump adds a day: 1000000 + 2 + 86400
  // = 1086402.
  EXPECT_EQ(dump["wallclock"].get<int64_t>(), 1000000 + 2 + 86400);
}

// Runs the binary with `args` (shell words), its output kept in `log`; the exit code, or -1.
int run_binary(const std::string& args, const fs::path& log, const std::string& env = "") {
  // `env` and `args` go to the shell unquoted, so callers can pass variable settings, a `timeout
  // 20`, a `cd ... &&` or a `$(printf ...)`, and must quote paths themselves. Standard output is
  // sent to the log first and the error stream joined to it after; in the other order errors would
  // miss the log.
  const std::string cmd = env + " \"" TAVIMO_BINARY_DIR "/tavimo\" " + args + " > \"" + log.string() + "\" 2>&1";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ScenarioRunner, BadArgumentsExitWithTwoBeforeAnythingRuns) {
  const fs::path dir = scratch("bad_args");
  struct Case {
    std::string args, message;
  };
  // The path sits in double quotes inside the shell word, and the trailing space parts it from the
  // option that follows.
  const std::string rec = "--record \"" + (dir / "r.scn").string() + "\" ";
  // 18446744073709551616 is 2^64, one more than 64 bits can hold. The octal 377 becomes the byte
  // 0xFF, which UTF-8 never uses. The last two settings are fine as values but could not be
  // written as a scenario line: a `#` starts a comment there, and the line break would turn the
  // rest into a `start` command.
  for (const Case& c :
       {Case{"--seed 1e300", "--seed needs a whole number"}, Case{"--seed -1", "--seed needs a whole number"},
        Case{"--seed 18446744073709551616", "--seed needs a whole number"},
        Case{"--size 99999999999x480", "--size needs WxH"}, Case{"--size 320x480x", "--size needs WxH"},
        Case{"--setting \"version=$(printf '\\377')\"", "--setting version: not UTF-8 text"},
        Case{rec + "--setting 'rate_dialog_title=Rate #1'", "--record cannot carry --setting"},
        Case{rec + "--setting \"version=1$(printf '\\nstart')\"", "--record cannot carry --setting"}}) {
    const fs::path log = dir / "run.log";
    // The time-out stands for "it went on to open a window".
    EXPECT_EQ(run_binary(c.args, log, "timeout 20"), 2) << c.args << "\n" << read(log);
    EXPECT_NE(read(log).find(c.message), std::string::npos) << c.args << "\n" << read(log);
  }
  // The refusal has to come before the recording is opened, or an empty file would be left behind.
  EXPECT_FALSE(fs::exists(dir / "r.scn"));
}

// Both options must answer and leave without opening a window; a run that stays up is ended by
// `timeout` and fails the check for zero.
TEST(ScenarioRunner, HelpAndVersionPrintToTheOutputAndExitWithZero) {
  const fs::path dir = scratch("help");
  for (const auto& [arg, part] : {std::pair{"--help", "--software"}, {"--version", "tavimo 1."}}) {
    const fs::path out = dir / "out.txt";
    EXPECT_EQ(run_binary(std::string(arg) + " 2>/dev/null", out, "timeout 20"), 0) << arg;
    EXPECT_NE(read(out).find(part), std::string::npos) << arg << "\n" << read(out);
  }
}

// An output that cannot be written gives 1, apart from the 2 that bad arguments and bad scenario
// lines give. A failing dump or shot also names the scenario line that asked for it.
TEST(ScenarioRunner, AnOutputThatCannotBeWrittenEndsTheRunWithOneAndTheReason) {
  const fs::path dir = scratch("unwritable");
  const fs::path sc = write_scenario(dir, "start\nwait 100\ndump a\nshot b\n");
  struct Case {
    const char* label;
    std::string out;
    const char* blocked;  // a folder where the runner wants a file
    std::string reason;
  };
  const std::string out = (dir / "out").string();
  for (const Case& c : {Case{"no folder", "/proc/nope", nullptr, "cannot write to /proc/nope"},
                        Case{"dump", out, "a.json", sc.string() + ":3: cannot write " + out + "/a.json: "},
                        Case{"shot", out, "b.png", sc.string() + ":4: cannot write " + out + "/b.png"}}) {
    fs::remove_all(out);
    if (c.blocked) fs::create_directories(fs::path(out) / c.blocked);
    const fs::path log = dir / "run.log";
    EXPECT_EQ(run_binary("--scenario \"" + sc.string() + "\" --out \"" + c.out + "\"", log), 1) << c.label;
    EXPECT_NE(read(log).find(c.reason), std::string::npos) << c.label << ":\n" << read(log);
  }
}

TEST(ScenarioRunner, ASettingThatIsNotUtf8IsABadLine) {
  const fs::path dir = scratch("not_utf8");
  const fs::path sc = write_scenario(dir, "setting rate_dialog_title Rate \xff\xfe\nstart\nwait 100\ndump a\n");
  const Played r = play_scenario(sc, dir / "out");
  EXPECT_EQ(r.exit_code(), 2);
  EXPECT_NE(r.log().find(sc.string() + ":1: the line is not UTF-8 text"), std::string::npos) << r.log();
  EXPECT_FALSE(fs::exists(dir / "out" / "a.json"));
}

// The saved files a first start leaves: the privacy notice answered.
fs::path saved_after_first_start(const fs::path& dir) {
  // `alert 1` presses the first button, as buttons count from 1. The waits before and after give
  // the notice time to open and the answer time to take effect.
  const fs::path first = write_scenario(dir, "start\nwait 200\nalert 1\nwait 500\n");
  const Played r = play_scenario(first, dir / "first");
  // EXPECT and not ASSERT: a failing ASSERT leaves the function with a plain `return`, which does
  // not compile where a path is returned.
  EXPECT_EQ(r.exit_code(), 0) << r.log();
  const fs::path saved = dir / "saved";
  fs::remove_all(saved);
  // A run keeps its saved files in `documents` under its output folder. They are copied out so
  // that later runs can start from them under a path of their own.
  fs::copy(dir / "first" / "documents", saved, fs::copy_options::recursive);
  // An empty folder would make the callers' runs first starts again, and their checks would mean
  // nothing.
  EXPECT_FALSE(fs::is_empty(saved));
  return saved;
}

TEST(ScenarioRunner, ADocumentsFolderIsTheStartingStateAndStaysAsItWas) {
  const fs::path dir = scratch("documents_line");
  const fs::path saved = saved_after_first_start(dir);
  // A file name that is not UTF-8 reaches the dump as text all the same.
  std::ofstream(saved / "caf\xe9.txt") << "x";
  // Listed after the odd file is added, so that file belongs to the state that must stay
  // unchanged.
  std::vector<std::string> names_before;
  for (const auto& e : fs::directory_iterator(saved)) names_before.push_back(e.path().filename().string());
  // `saved` is a relative name, found beside the scenario file. This also replaces the first-start
  // scenario, which has done its work by now.
  const fs::path sc = write_scenario(dir, "documents saved\nstart\nwait 200\ndump d\n");
  const Played r = play_scenario(sc, dir / "out");
  ASSERT_EQ(r.exit_code(), 0) << r.log();
  const nlohmann::json d = r.dump("d");
  EXPECT_TRUE(d["open_alert"].is_null()) << "the notice was answered in the saved state: " << d["open_alert"];
  // The lone byte 0xE9 is not valid UTF-8. In the dump it becomes U+FFFD, the replacement
  // character, whose bytes are EF BF BD; JSON text could not carry the raw byte.
  EXPECT_TRUE(d["files"].contains("caf\xef\xbf\xbd.txt")) << d["files"];
  // The run worked on its own copy.
  std::vector<std::string> names_after;
  for (const auto& e : fs::directory_iterator(saved)) names_after.push_back(e.path().filename().string());
  // A directory iterator promises no order, so both lists are sorted before they are compared.
  std::sort(names_before.begin(), names_before.end());
  std::sort(names_after.begin(), names_after.end());
  EXPECT_EQ(names_before, names_after);
  EXPECT_TRUE(fs::is_directory(dir / "out" / "documents"));
}

TEST(ScenarioRunner, AMissingDocumentsFolderIsABadLine) {
  const fs::path dir = scratch("documents_missing");
  const fs::path sc = write_scenario(dir, "seed 2\ndocuments nowhere\nstart\n");
  const Played r = play_scenario(sc, dir / "out");
  EXPECT_EQ(r.exit_code(), 2);
  EXPECT_NE(r.log().find(sc.string() + ":2: no folder "), std::string::npos) << r.log();
}

// A recording replays from the saved files its session started from, not from a fresh folder.
TEST(ScenarioRunner, ARecordingReplaysFromTheSavedStateItStartedFrom) {
  const fs::path dir = scratch("recording");
  const fs::path saved = saved_after_first_start(dir);
  eng::ScenarioRecorder rec;
  eng::RecordingStart start;
  // The other fields keep their defaults; the saved state is the part this test is about.
  start.documents = saved.string();
  std::string error;
  const fs::path recording = dir / "rec" / "session.scn";
  fs::create_directories(recording.parent_path());
  ASSERT_TRUE(rec.open(recording.string(), start, error)) << error;
  // The first argument counts frames, 60 to a second. As with frame 31 and its 500 ms in the
  // recorder's own test, frame 13 stands for 12 frames of waiting, 200 ms. `finish` then adds the
  // wait up to frame 20.
  rec.line(13, "dump menu");
  rec.finish(20);
  // The replay runs from another folder: the copy is found beside the scenario.
  const Played replay = play_scenario(recording, dir / "replay");
  ASSERT_EQ(replay.exit_code(), 0) << replay.log();
  const nlohmann::json d = replay.dump("menu");
  EXPECT_EQ(d["scene"], "menu");
  EXPECT_TRUE(d["open_alert"].is_null()) << d["open_alert"];
  for (const auto& e : fs::directory_iterator(saved))
    EXPECT_TRUE(d["files"].contains(e.path().filename().string())) << e.path().filename();

  // Without its documents line the same input meets the first-start notice: the line matters.
  std::string text = read(recording);
  // Cuts the whole line with its line break, which is what the + 1 is for. For `documents
  // session.documents` that is 27 characters and the break, 28 in all. A break left behind would
  // shift nothing but leave an empty line.
  text.erase(text.find("documents "), text.find('\n', text.find("documents ")) - text.find("documents ") + 1);
  const fs::path bare = write_scenario(dir, text);
  const Played fresh = play_scenario(bare, dir / "fresh");
  ASSERT_EQ(fresh.exit_code(), 0) << fresh.log();
  // The same input on a fresh folder has the notice open at the dump. This shows that the null
  // alert above came from the saved files and not from the timing.
  EXPECT_FALSE(fresh.dump("menu")["open_alert"].is_null());
}

// A real window session on a virtual X server, over saved files a first start left, recorded
// and ended by SIGTERM: its replay starts from those files, so the notice never shows.
TEST(ScenarioRunner, AWindowSessionRecordingReplaysFromItsSavedState) {
  if (std::system("command -v Xvfb > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb (apt-get install xvfb)";
  const fs::path dir = scratch("window_recording");
  const fs::path saved = saved_after_first_start(dir);
  // SDL keeps the window build's saved files under $XDG_DATA_HOME/<maker>/<app>.
  const fs::path prefs = dir / "xdg" / "Mirovak" / "Tavimo";
  fs::create_directories(prefs);
  fs::copy(saved, prefs, fs::copy_options::recursive);
  // A running X server has a socket named after its number, so the first number without one is
  // free. dead_display looks from 90 to 199, and a server started here cannot get in its way.
  int display = 200;  // apart from the display numbers left dead elsewhere
  while (display < 300 && fs::exists("/tmp/.X11-unix/X" + std::to_string(display))) ++display;
  const std::string n = std::to_string(display);
  const fs::path recording = dir / "rec" / "session.scn", rc = dir / "rc", log = dir / "window.log";
  fs::create_directories(recording.parent_path());
  // Starts Xvfb and waits up to 100 x 0.1 s for its socket, then starts the game and waits up to
  // 60 s for the recording to have content. One second later it sends SIGTERM and keeps the game's
  // exit code in `rc`. Xvfb is stopped last, as the game needs its display until the end. The
  // closing `true` keeps the status of the killed Xvfb from becoming the script's own.
  const std::string script = "Xvfb :" + n +
                             " -nolisten tcp -screen 0 640x960x24 > /dev/null 2>&1 & x=$!; "
                             "for i in $(seq 100); do [ -S /tmp/.X11-unix/X" +
                             n +
                             " ] && break; sleep 0.1; done; "
                             "env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=:" +
                             n + " XDG_DATA_HOME=\"" + (dir / "xdg").string() +
                             "\" timeout --foreground -s KILL 60 \"" TAVIMO_BINARY_DIR "/tavimo\" --record \"" +
                             recording.string() + "\" > \"" + log.string() +
                             "\" 2>&1 & p=$!; for i in $(seq 600); do [ -s \"" + recording.string() +
                             "\" ] && break; sleep 0.1; done; sleep 1; kill -TERM $p; wait $p; echo $? > \"" +
                             rc.string() + "\"; kill $x; wait $x; true";
  // The script is passed in single quotes, so it must hold none itself; its paths use double
  // quotes.
  ASSERT_EQ(std::system(("bash -c '" + script + "'").c_str()), 0);
  // 143 is 128 + 15, the number of SIGTERM. A game that ignored the signal would be killed by
  // `timeout` and give 137, which is 128 + 9.
  EXPECT_EQ(std::stoi(read(rc)), 143) << read(log);
  const std::string text = read(recording);
  // The folder is named relative to the scenario, so the two can be moved together.
  EXPECT_NE(text.find("\ndocuments session.documents\n"), std::string::npos) << text;
  for (const auto& e : fs::directory_iterator(saved))
    EXPECT_EQ(read(dir / "rec" / "session.documents" / e.path().filename()), read(e.path())) << e.path().filename();

  // Appended after the recorded lines, so the dump shows the state at the session's end.
  std::ofstream(recording, std::ios::app) << "dump end\n";
  const Played replay = play_scenario(recording, dir / "replay");
  ASSERT_EQ(replay.exit_code(), 0) << replay.log();
  const nlohmann::json d = replay.dump("end");
  EXPECT_EQ(d["scene"], "menu");
  EXPECT_GT(d["time_ms"].get<double>(), 0) << "the session's length is replayed";
  for (const auto& a : d["alerts"]) EXPECT_NE(a["title"], "Notice") << "the notice was answered before the session";
}

TEST(ScenarioRunner, SigtermAndSigintEndARunAtOnceWithNonZeroExit) {
  const fs::path dir = scratch("signals");
  std::string text = "start\n";
  // One wait may last a day at most, 86400000 ms, so the length comes from the number of lines.
  for (int i = 0; i < 2000; ++i) text += "wait 86400000\n";  // far longer than any test
  const fs::path sc = write_scenario(dir, text);
  // The expected codes follow the shell's custom of 128 plus the signal number: 15 for TERM, 2 for
  // INT.
  for (const auto& [name, code] : {std::pair{"TERM", 143}, std::pair{"INT", 130}}) {
    const fs::path out = dir / (std::string("out_") + name), rc = dir / "rc";
    // `rc` is shared by both rounds; a code left by the first must not be read as the second's.
    // The output folder is cleared because the script takes its `documents` folder as the sign
    // that the run has begun.
    fs::remove(rc);
    fs::remove_all(out);
    // Sent once the runner is under way (its documents folder made); timeout passes the signal
    // on, and its KILL after 60 s stands for "it ignored it".
    const std::string cmd = "timeout --foreground -s KILL 60 \"" TAVIMO_BINARY_DIR "/tavimo\" --scenario \"" +
                            sc.string() + "\" --out \"" + out.string() + "\" > \"" + out.string() +
                            ".log\" 2>&1 & p=$!; " + "for i in $(seq 600); do [ -d \"" + out.string() +
                            "/documents\" ] && break; sleep 0.1; done; " + "sleep 0.5; kill -" + name +
                            " $p; wait $p; echo $? > \"" + rc.string() + "\"";
    ASSERT_EQ(std::system(("bash -c '" + cmd + "'").c_str()), 0);
    EXPECT_EQ(std::stoi(read(rc)), code) << name;
    // A process simply killed by the signal can give the same code through the shell. This log
    // line shows that the program itself took notice and ended the run.
    EXPECT_NE(read(out.string() + ".log").find("stopped by signal"), std::string::npos) << read(out.string() + ".log");
  }
}

// A replay waits for each answer, but a stop signal does not: against a server that trickles a
// byte a second (far from done before the request's time-outs), SIGTERM ends the run at once.
TEST(ScenarioRunner, SigtermDoesNotWaitForAPendingAnswer) {
  const fs::path dir = scratch("signal_pending");
  httplib::Server server;
  // Both flags are shared between the server's threads and the test, hence atomic: `asked` tells
  // the test that a request came in, `done` tells the server to stop trickling.
  std::atomic<int> asked{0};
  std::atomic<bool> done{false};
  auto trickle = [&](const httplib::Request&, httplib::Response& res) {
    ++asked;
    res.set_chunked_content_provider("text/plain", [&](size_t, httplib::DataSink& sink) {
      // Sends one byte a second for up to ten minutes. The loop ends early when the client has
      // gone, as `write` then returns false, or when the test sets `done`.
      for (int i = 0; i < 600 && !done && sink.write("x", 1); ++i) std::this_thread::sleep_for(std::chrono::seconds(1));
      sink.done();
      return true;
    });
  };
  server.Get(".*", trickle);
  server.Post(".*", trickle);
  const int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { server.listen_after_bind(); });
  const fs::path sc =
      write_scenario(dir, "server http://127.0.0.1:" + std::to_string(port) + "\nstart\nwait 600000\n");
  const fs::path out = dir / "out", log = dir / "run.log";
  // `exec` puts the game in place of the shell, so the spawned pid is the game's own. Otherwise
  // the signal would go to the shell, and its status would be the one collected.
  const std::string cmd = "exec \"" TAVIMO_BINARY_DIR "/tavimo\" --scenario \"" + sc.string() + "\" --out \"" +
                          out.string() + "\" > \"" + log.string() + "\" 2>&1";
  const char* argv[] = {"sh", "-c", cmd.c_str(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  // Waits up to 300 x 100 ms, or 30 s, for the first request. A signal sent before it would not
  // test a pending answer.
  for (int i = 0; i < 300 && asked == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_GT(asked, 0) << "the run asked the server";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto sent = std::chrono::steady_clock::now();
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  // Set before the server is stopped: the trickle loop sees it within a second. Without it the
  // join could wait for the rest of the ten minutes.
  done = true;
  server.stop();
  serving.join();
  // Here the raw status is at hand, with no shell between: a game killed by the signal would not
  // count as exited at all.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 143) << read(log);
  // The request's own time-outs are 10 s and more; a frame is 17 ms.
  EXPECT_LT(seconds, 2.0) << read(log);
}

// A display name with no server behind it: SDL would settle on its offscreen driver.
std::string dead_display() {
  // Takes the first number with no socket. If X90 exists and X91 does not, the answer is ":91".
  for (int n = 90; n < 200; ++n)
    if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) return ":" + std::to_string(n);
  return ":199";
}

TEST(ScenarioRunner, WithNoReachableDisplayTheDemoPlaysHeadlessAndSaysSo) {
  const fs::path dir = scratch("no_display");
  // Started in the user's own folder, the demo writes there.
  const std::string home = " HOME=\"" + dir.string() + "\"";
  // With no XDG_RUNTIME_DIR, no Wayland is tried: it would print an error line of its own.
  for (const std::string& env : {"env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR DISPLAY=" +
                                     dead_display() + home,
                                 "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen" + home}) {
    // The second round must write its own files; those of the first would satisfy the check for
    // `home.json`.
    fs::remove_all(dir / "tavimo_demo_out");
    const fs::path log = dir / "window.log";
    // The time-out only stands for "it would run unseen for ever".
    EXPECT_EQ(run_binary("", log, "cd \"" + dir.string() + "\" && " + env + " timeout 120"), 0) << env << "\n"
                                                                                                << read(log);
    EXPECT_NE(read(log).find("running the demo scenario headless"), std::string::npos) << env << "\n" << read(log);
    EXPECT_TRUE(fs::exists(dir / "tavimo_demo_out" / "home.json")) << env;
    EXPECT_EQ(read(log).find("XDG_RUNTIME_DIR"), std::string::npos) << env << "\n" << read(log);
  }
}

using tavimo::testing::difference;
using tavimo::testing::Picture;

// Two photos of the finished dish with an answered "Success" alert between them and no
// screenshot after it: the second photo shows the dish as the first does.
TEST(ScenarioRunner, APhotoNeverShowsAClosedAlert) {
  const fs::path dir = scratch("photo_alert");
  std::string demo = read(fs::path(TAVIMO_SOURCE_DIR) / "scenarios" / "demo.scn");
  // The demo is cut at this comment in `demo.scn` and continued with other steps, so rewording it
  // there breaks this test.
  const size_t cut = demo.find("# The photo of the dish.");
  ASSERT_NE(cut, std::string::npos);
  demo.resize(cut);
  // The first tap takes a photo and brings up the alert, which is caught in a screenshot and then
  // answered. The second tap follows with no screenshot between, since that would draw a fresh
  // picture and could hide a stale one.
  demo += "tap 97.6 95\nwait 100\nshot success\nalert 1\nwait 900\ntap 97.6 95\nwait 100\ndump after\n";
  const Played r = play_scenario(write_scenario(dir, demo), dir / "out");
  ASSERT_EQ(r.exit_code(), 0) << r.log();
  const nlohmann::json after = r.dump("after");
  ASSERT_EQ(after["photos"].size(), 2u);
  const Picture first(r.path("photos") / after["photos"][0].get<std::string>());
  const Picture second(r.path("photos") / after["photos"][1].get<std::string>());
  const Picture success(r.path("success.png"));
  // A picture that could not be loaded has no surface, and the pixel reads below need one.
  ASSERT_TRUE(first.s && second.s && success.s);
  for (const auto& [x, y] : {std::pair{160, 290}, {60, 300}, {250, 200}, {160, 240}, {20, 20}}) {
    // Proves that the open alert changes the picture at this very point. Without that, two equal
    // photos would say nothing about the alert.
    EXPECT_GT(difference(first.at(x, y), success.at(x, y)), 20) << "the alert's shade, at " << x << "," << y;
    EXPECT_LE(difference(first.at(x, y), second.at(x, y)), 2) << "no closed alert, at " << x << "," << y;
  }
}

}  // namespace
