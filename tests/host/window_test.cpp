// The game in a real window on a virtual X server: the size it opens at, what a recording of it
// says about that size, and the size it leaves for the next run; a session played with the mouse
// against the scenario runner's picture of it; closing the window; the kiosk.
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <memory>
#include <regex>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/host/window_size.h"
#include "tests/support/scenario_play.h"

#include "engine/platform/files.h"

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) { return eng::files::read_file(p.string()).value_or(""); }

struct Session {
  int exit_code = -1;
  std::string recording, log;
  double start_seconds = -1;  // from the launch until the recording began
};

// Starts the game with ARGS and --record on its own Xvfb (640x960) with its saved files under
// DIR/xdg, waits until the recording begins, runs the shell commands ACTIONS there (DISPLAY set,
// $p the game's process) and ends it with SIGTERM (when it still runs). The desktop's language is
// LANG alone (English unless given), whatever the machine's is.
Session run_window(const fs::path& dir, const std::string& args, const std::string& actions = "",
                   const std::string& lang = "C.UTF-8") {
  const fs::path recording = dir / "session.scn", rc = dir / "rc", log = dir / "window.log", dn = dir / "display",
                 started = dir / "started";
  fs::remove(recording);
  fs::remove_all(dir / "session.documents");  // a recording never replaces an older one's copy
  fs::remove(rc);
  fs::remove(dn);
  fs::remove(started);
  // Xvfb picks a free display itself and names it on fd 3, so tests running at once never share one.
  const std::string script =
      "Xvfb -displayfd 3 -nolisten tcp -screen 0 640x960x24 3> \"" + dn.string() + "\" > /dev/null 2>&1 & x=$!; " +
      "for i in $(seq 100); do [ -s \"" + dn.string() + "\" ] && break; sleep 0.1; done; " +
      "env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=" + lang + " DISPLAY=:$(cat \"" + dn.string() + "\") XDG_DATA_HOME=\"" +
      (dir / "xdg").string() + "\" timeout --foreground -s KILL 60 \"" TAVIMO_BINARY_DIR "/tavimo\" " + args +
      " --record \"" + recording.string() + "\" > \"" + log.string() +
      "\" 2>&1 & p=$!; t0=$(date +%s.%N); for i in $(seq 600); do [ -s \"" + recording.string() +
      "\" ] && break; sleep 0.1; done; awk \"BEGIN { print $(date +%s.%N) - $t0 }\" > \"" + started.string() +
      "\"; sleep 0.5; (export DISPLAY=:$(cat \"" + dn.string() + "\"); " + actions +
      " true); kill -TERM $p 2> /dev/null; wait $p; echo $? > \"" + rc.string() + "\"; kill $x; wait $x; true";
  Session s;
  if (std::system(("bash -c '" + script + "'").c_str()) != 0) return s;
  s.exit_code = std::stoi("0" + read(rc));
  s.recording = read(recording);
  s.log = read(log);
  if (const std::string t = read(started); !t.empty()) s.start_seconds = std::stod(t);
  return s;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v Xvfb > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb (apt-get install xvfb)";
    dir_ = fs::path(TAVIMO_BINARY_DIR) / "test_out" /
           ("window_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "xdg" / "Mirovak");
  }
  // Beside the saved files of $XDG_DATA_HOME/<maker>/<app>, not among them.
  std::string size_file() const { return (dir_ / "xdg" / "Mirovak" / "Tavimo.window.json").string(); }

  fs::path dir_;
};

TEST_F(WindowTest, TheLastSizeOpensTheNextWindowAndItsRecordingSaysSo) {
  ASSERT_TRUE(eng::host::write_window_size(size_file(), {400, 600}));
  const Session s = run_window(dir_, "");
  EXPECT_EQ(s.exit_code, 143) << s.log;
  EXPECT_NE(s.recording.find("\nscreen 400 600\n"), std::string::npos) << s.recording;
  EXPECT_EQ(eng::host::read_window_size(size_file()), (eng::host::WindowSize{400, 600}));
  EXPECT_FALSE(fs::exists(dir_ / "xdg" / "Mirovak" / "Tavimo" / "Tavimo.window.json"));
  EXPECT_EQ(s.log.find("ALSA lib"), std::string::npos) << "the sound library's own lines are held back: " << s.log;
}

// The launch measurement's switch: the window closes by itself after its first presented frame,
// as a closing does (its size remembered), and says so with the CPU time used.
TEST_F(WindowTest, TheLaunchSwitchClosesAfterTheFirstFrame) {
  setenv("TAVIMO_EXIT_AFTER_FIRST_FRAME", "1", 1);
  const Session s = run_window(dir_, "--size 360x540");
  unsetenv("TAVIMO_EXIT_AFTER_FIRST_FRAME");
  EXPECT_EQ(s.exit_code, 0) << s.log;
  const size_t at = s.log.find("first frame: cpu ");
  ASSERT_NE(at, std::string::npos) << s.log;
  EXPECT_GT(std::stod(s.log.substr(at + 17)), 0) << s.log;
  EXPECT_EQ(eng::host::read_window_size(size_file()), (eng::host::WindowSize{360, 540}));
  EXPECT_TRUE(s.recording.ends_with("\nwait 16.666\n")) << "one frame played: " << s.recording;
}

TEST_F(WindowTest, SizeOnTheCommandLineWinsAndIsRemembered) {
  ASSERT_TRUE(eng::host::write_window_size(size_file(), {400, 600}));
  const Session s = run_window(dir_, "--size 360x540");
  EXPECT_EQ(s.exit_code, 143) << s.log;
  EXPECT_NE(s.recording.find("\nscreen 360 540\n"), std::string::npos) << s.recording;
  EXPECT_EQ(eng::host::read_window_size(size_file()), (eng::host::WindowSize{360, 540}));
}

// A second window on the same saves folder says so and leaves at once, writing nothing: no
// recording, no copy of the saved files; the first window plays on.
TEST_F(WindowTest, ASecondWindowOnTheSameSavedFilesLeavesAtOnce) {
  const fs::path second = dir_ / "second.scn", rc = dir_ / "second_rc", log = dir_ / "second.log";
  const std::string actions = "env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY XDG_DATA_HOME=\"" + (dir_ / "xdg").string() +
                              "\" timeout -s TERM 20 \"" TAVIMO_BINARY_DIR "/tavimo\" --record \"" + second.string() +
                              "\" > \"" + log.string() + "\" 2>&1; echo $? > \"" + rc.string() + "\";";
  const Session s = run_window(dir_, "", actions);
  EXPECT_EQ(s.exit_code, 143) << "the first window ran on until stopped: " << s.log;
  EXPECT_EQ(read(rc), "0\n") << read(log);
  EXPECT_NE(read(log).find("already running on " + (dir_ / "xdg" / "Mirovak" / "Tavimo").string()), std::string::npos)
      << read(log);
  EXPECT_FALSE(fs::exists(second));
  EXPECT_FALSE(fs::exists(dir_ / "second.documents"));
  // The lock is no saved file: the first window's recording does not copy it.
  EXPECT_TRUE(fs::is_directory(dir_ / "session.documents"));
  EXPECT_FALSE(fs::exists(dir_ / "session.documents" / ".lock"));
}

// --record never deletes and never makes folders: an existing copy folder, or a missing folder
// for the file, is refused with 2 before anything is written.
TEST_F(WindowTest, ARecordingThatWouldReplaceOrMakeFoldersIsRefused) {
  const fs::path older = dir_ / "old" / "r.documents";
  fs::create_directories(older);
  std::ofstream(older / "keep.data") << "kept";
  struct Case {
    fs::path record;
    std::string reason;
  };
  for (const Case& c : {Case{dir_ / "old" / "r.scn", "already exists"}, Case{dir_ / "missing" / "r.scn", "no folder"}}) {
    const fs::path log = dir_ / "refused.log";
    const std::string script =
        "Xvfb -displayfd 3 -nolisten tcp -screen 0 640x960x24 3> \"" + (dir_ / "display").string() +
        "\" > /dev/null 2>&1 & x=$!; for i in $(seq 100); do [ -s \"" + (dir_ / "display").string() +
        "\" ] && break; sleep 0.1; done; env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=:$(cat \"" +
        (dir_ / "display").string() + "\") XDG_DATA_HOME=\"" + (dir_ / "xdg").string() +
        "\" timeout -s TERM 20 \"" TAVIMO_BINARY_DIR "/tavimo\" --record \"" + c.record.string() + "\" > \"" +
        log.string() + "\" 2>&1; rc=$?; kill $x; wait $x; exit $rc";
    const int status = std::system(("bash -c '" + script + "'").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << c.record << ": " << read(log);
    EXPECT_NE(read(log).find(c.reason), std::string::npos) << read(log);
    EXPECT_FALSE(fs::exists(c.record));
    fs::remove(dir_ / "display");
  }
  EXPECT_EQ(read(older / "keep.data"), "kept");
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(WindowTest, ABadSizeFileGivesTheUsualWindow) {
  std::ofstream(size_file()) << "{\"width\": 400";
  const Session s = run_window(dir_, "");
  EXPECT_EQ(s.exit_code, 143) << s.log;
  EXPECT_NE(s.recording.find("\nscreen 320 480\n"), std::string::npos) << s.recording;
  EXPECT_EQ(eng::host::read_window_size(size_file()), (eng::host::WindowSize{320, 480})) << "written anew";
}

// Fullscreen fills the screen; the recording keeps the size the session was drawn at, and the
// size remembered is the window's, for a run without --fullscreen.
TEST_F(WindowTest, FullscreenRecordsTheScreenAndRemembersTheWindow) {
  ASSERT_TRUE(eng::host::write_window_size(size_file(), {400, 600}));
  const Session s = run_window(dir_, "--fullscreen");
  EXPECT_EQ(s.exit_code, 143) << s.log;
  EXPECT_NE(s.recording.find("\nscreen 640 960\n"), std::string::npos) << s.recording;
  EXPECT_EQ(eng::host::read_window_size(size_file()), (eng::host::WindowSize{400, 600}));
}

// F11 goes to the window, not the game: fullscreen and back, with no line in the recording, and
// the size remembered is the window's. (With no window manager on the virtual server the X window
// itself keeps its size while fullscreen; SDL's idea of it is what could leak into the file.)
TEST_F(WindowTest, F11TogglesFullscreenAndBack) {
  if (std::system("command -v xdotool > /dev/null 2>&1 && command -v xwininfo > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "no xdotool or xwininfo (apt-get install xdotool x11-utils)";
  ASSERT_TRUE(eng::host::write_window_size(size_file(), {400, 600}));
  const std::string geometry = "xwininfo -id $w | grep -E \"Width|Height\" | tr -d \" \" | tr \"\\n\" \" \"";
  const std::string actions = "w=$(xdotool search --name Tavimo | head -1); xdotool mousemove --window $w 20 20; " +
                              geometry + " > \"" + (dir_ / "before").string() + "\"; xdotool key F11; sleep 0.7; " +
                              "xdotool key F11; sleep 0.7; " + geometry + " > \"" + (dir_ / "back").string() + "\";";
  const Session s = run_window(dir_, "", actions);
  EXPECT_EQ(s.exit_code, 143) << s.log;
  EXPECT_EQ(read(dir_ / "before"), "Width:400 Height:600 ");
  EXPECT_EQ(read(dir_ / "back"), "Width:400 Height:600 ");
  EXPECT_NE(s.recording.find("\nscreen 400 600\n"), std::string::npos) << s.recording;
  EXPECT_EQ(s.recording.find("key f11"), std::string::npos) << s.recording;
  EXPECT_EQ(eng::host::read_window_size(size_file()), (eng::host::WindowSize{400, 600}));
}

// The share of pixels that differ by more than a small step in some channel between two pictures
// of the same size (1 when they cannot be compared).
double differing_share(const fs::path& a, const fs::path& b) {
  using Surface = std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)>;
  auto load = [](const fs::path& p) {
    Surface s(IMG_Load(p.c_str()), SDL_FreeSurface);
    if (s) s.reset(SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_RGBA32, 0));
    return s;
  };
  const Surface x = load(a), y = load(b);
  if (!x || !y || x->w != y->w || x->h != y->h) return 1;
  long differing = 0;
  for (int row = 0; row < x->h; ++row) {
    const auto* p = static_cast<const uint8_t*>(x->pixels) + row * x->pitch;
    const auto* q = static_cast<const uint8_t*>(y->pixels) + row * y->pitch;
    for (int col = 0; col < x->w; ++col)
      for (int k = 0; k < 3; ++k)
        if (std::abs(p[col * 4 + k] - q[col * 4 + k]) > 24) {
          ++differing;
          break;
        }
  }
  return static_cast<double>(differing) / (static_cast<double>(x->w) * x->h);
}

// The saved files of a folder, with the wall-clock seconds in them (a window runs on the real
// clock, a scenario on its own) written as "T". The window's lock file is none of them.
std::map<std::string, std::string> saved_files(const fs::path& dir) {
  std::map<std::string, std::string> files;
  const std::regex seconds("\\b1[0-9]{9}\\b");
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file() && e.path().filename() != ".lock") files[e.path().filename().string()] = std::regex_replace(read(e.path()), seconds, "T");
  return files;
}

const std::string kFindWindow = "w=$(xdotool search --name Tavimo | head -1); ";
// A left click at content point X Y of the 320 x 480 window, then a pause of S seconds.
const std::string kClick = "c() { xdotool mousemove --window $w $1 $2 click 1; sleep $3; }; ";
const std::string kAwaitExit = "for i in $(seq 50); do kill -0 $p 2> /dev/null || break; sleep 0.1; done; ";

std::string close_window() { return "\"" TAVIMO_BINARY_DIR "/tavimo_close_window\" $w; "; }
bool can_close_windows() { return fs::exists(TAVIMO_BINARY_DIR "/tavimo_close_window"); }

// A person's session with the mouse, as window_play.scn plays it: the notice, the start button,
// five kernels, the back button, the back key, "No"; the window's picture then matches the
// scenario runner's within a few pixels (the popcorn of the menu keeps falling), and closing the
// window ends the game with 0 and the saved files the runner's session leaves.
TEST_F(WindowTest, AMouseSessionLooksAsItsScenarioAndClosingTheWindowKeepsTheSavedFiles) {
  if (std::system("command -v xdotool > /dev/null 2>&1 && command -v import > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "no xdotool or import (apt-get install xdotool imagemagick)";
  if (!can_close_windows()) GTEST_SKIP() << "no tavimo_close_window (apt-get install libx11-dev)";
  const fs::path notice = dir_ / "notice.png", after = dir_ / "after_no.png";
  const std::string kernels = "c 158 166 0.25; c 181 166 0.25; c 136 166 0.25; c 113 166 0.25; c 204 166 2; ";
  const std::string actions = kFindWindow + kClick + "sleep 0.2; import -window $w \"" + notice.string() +
                              "\"; c 160 270 0.6; c 247 314 1.6; " + kernels +
                              "c 35 445 1.2; xdotool key Escape; sleep 0.5; c 160 291 1.5; import -window $w \"" +
                              after.string() + "\"; " + close_window() + kAwaitExit;
  const Session s = run_window(dir_, "--size 320x480", actions);
  EXPECT_EQ(s.exit_code, 0) << "closed by its window\n" << s.log;
  EXPECT_GE(s.start_seconds, 0);
  EXPECT_LT(s.start_seconds, 5) << "the window shows the menu within a few seconds";

  const tavimo::testing::Played r =
      tavimo::testing::play_scenario(fs::path(TAVIMO_TEST_DATA_DIR) / "window_play.scn", dir_ / "runner");
  ASSERT_EQ(r.exit_code(), 0) << r.log();
  EXPECT_LT(differing_share(notice, r.path("notice.png")), 0.03) << "the menu under the notice";
  EXPECT_LT(differing_share(after, r.path("after_no.png")), 0.03) << "the menu after \"No\"";
  // The recording of the same session says what the game took from the mouse.
  for (const char* line : {"\nalert 1\n", "\nkey back\n", "\nalert 2\n"})
    EXPECT_NE(s.recording.find(line), std::string::npos) << line << s.recording;
  EXPECT_EQ(r.dump("after_no")["state"]["kernels_left"], 28);

  const fs::path saves = dir_ / "xdg" / "Mirovak" / "Tavimo";
  ASSERT_TRUE(fs::is_directory(saves));
  EXPECT_EQ(saved_files(saves), saved_files(r.path("documents")));
  EXPECT_TRUE(nlohmann::json::accept(read(saves / "lib_ads_data.json")));
}

// The desktop's language opens the notice in it, and the recording names it for its replay.
TEST_F(WindowTest, TheDesktopsGermanOpensTheNoticeInGerman) {
  if (std::system("command -v xdotool > /dev/null 2>&1 && command -v import > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "no xdotool or import (apt-get install xdotool imagemagick)";
  const fs::path notice = dir_ / "notice.png";
  const Session s = run_window(dir_, "--size 320x480",
                               kFindWindow + "sleep 0.2; import -window $w \"" + notice.string() + "\"; ",
                               "de_DE.UTF-8");
  EXPECT_EQ(s.exit_code, 143) << s.log;
  EXPECT_NE(s.recording.find("\nsetting language de\n"), std::string::npos) << s.recording;
  const fs::path scenario = dir_ / "german.scn", english = dir_ / "english.scn";
  std::ofstream(scenario) << "screen 320 480\nsetting language de\nstart\nwait 700\nshot notice\n";
  std::ofstream(english) << "screen 320 480\nstart\nwait 700\nshot notice\n";
  const tavimo::testing::Played de = tavimo::testing::play_scenario(scenario, dir_ / "german");
  const tavimo::testing::Played en = tavimo::testing::play_scenario(english, dir_ / "english");
  ASSERT_EQ(de.exit_code(), 0) << de.log();
  ASSERT_EQ(en.exit_code(), 0) << en.log();
  EXPECT_LT(differing_share(notice, de.path("notice.png")), 0.03) << "the German notice";
  EXPECT_GT(differing_share(notice, en.path("notice.png")), differing_share(notice, de.path("notice.png")))
      << "closer to the German notice than to the English one";
}

// The maker's name of the build's settings heads the saved files' path.
TEST_F(WindowTest, TheSavedFilesLiveUnderTheMakerOfTheSettings) {
  const Session s = run_window(dir_, "--setting maker=Elsewhere");
  EXPECT_EQ(s.exit_code, 143) << s.log;
  EXPECT_TRUE(fs::is_directory(dir_ / "xdg" / "Elsewhere" / "Tavimo")) << s.log;
  EXPECT_TRUE(fs::exists(dir_ / "xdg" / "Elsewhere" / "Tavimo.window.json"));
  EXPECT_FALSE(fs::exists(dir_ / "xdg" / "Mirovak" / "Tavimo"));
}

// A kiosk stays fullscreen through F11, Alt+F4, a close from the window manager and a short
// Ctrl+Alt+Q; holding Ctrl+Alt+Q for two seconds ends it with 0. None of those keys reaches the
// game (a "q" would be its back key).
TEST_F(WindowTest, AKioskIgnoresTheKeysThatLeaveItExceptTheLongCtrlAltQ) {
  if (std::system("command -v xdotool > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool (apt-get install xdotool)";
  if (!can_close_windows()) GTEST_SKIP() << "no tavimo_close_window (apt-get install libx11-dev)";
  const fs::path alive = dir_ / "alive";
  const std::string actions =
      kFindWindow + "xdotool mousemove --window $w 20 20; sleep 0.3; xdotool key F11; sleep 0.5; xdotool key alt+F4; " +
      close_window() + "sleep 0.5; xdotool keydown ctrl+alt+q; sleep 0.5; xdotool keyup ctrl+alt+q; sleep 0.5; " +
      "kill -0 $p && echo yes > \"" + alive.string() + "\"; xdotool keydown ctrl+alt+q; sleep 3; " +
      "xdotool keyup ctrl+alt+q; " + kAwaitExit;
  const Session s = run_window(dir_, "--kiosk", actions);
  EXPECT_EQ(read(alive), "yes\n") << s.log;
  EXPECT_EQ(s.exit_code, 0) << "left by the long Ctrl+Alt+Q\n" << s.log;
  EXPECT_NE(s.log.find("hold Ctrl+Alt+Q"), std::string::npos) << s.log;
  EXPECT_EQ(s.recording.find("\nkey "), std::string::npos) << s.recording;
  EXPECT_NE(s.recording.find("\nscreen 640 960\n"), std::string::npos) << s.recording;
}

// A kiosk's window that is hidden (as a window manager does when it iconifies it on Alt+Tab)
// shows itself again at once, fullscreen and in front, and the game goes on.
TEST_F(WindowTest, AHiddenKioskComesBackAtOnce) {
  if (std::system("command -v xdotool > /dev/null 2>&1 && command -v xwininfo > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "no xdotool or xwininfo (apt-get install xdotool x11-utils)";
  const fs::path state = dir_ / "state";
  const std::string map_state = "xwininfo -id $w | grep -E \"Map State\" | tr -d \" \" | tr \"\\n\" \" \"";
  const std::string actions = kFindWindow + "for k in 1 2 3; do xdotool windowunmap $w; sleep 0.5; " + map_state +
                              " >> \"" + state.string() + "\"; echo >> \"" + state.string() + "\"; done; ";
  const Session s = run_window(dir_, "--kiosk", actions);
  EXPECT_EQ(s.exit_code, 143) << s.log;
  EXPECT_EQ(read(state), "MapState:IsViewable \nMapState:IsViewable \nMapState:IsViewable \n") << s.log;
  // Fullscreen on the whole screen (the X window itself keeps its size with no window manager).
  EXPECT_NE(s.recording.find("\nscreen 640 960\n"), std::string::npos) << s.recording;
  EXPECT_EQ(s.recording.find("\nsuspend"), std::string::npos) << "a kiosk is not suspended by hiding it\n" << s.recording;
}

// The kiosk setting of the build does what --kiosk does.
TEST_F(WindowTest, TheKioskSettingStartsAKiosk) {
  if (std::system("command -v xdotool > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xdotool";
  if (!can_close_windows()) GTEST_SKIP() << "no tavimo_close_window (apt-get install libx11-dev)";
  const fs::path alive = dir_ / "alive";
  const std::string actions =
      kFindWindow + close_window() + "sleep 0.7; kill -0 $p && echo yes > \"" + alive.string() + "\"; ";
  const Session s = run_window(dir_, "--setting kiosk=true", actions);
  EXPECT_EQ(read(alive), "yes\n") << s.log;
  EXPECT_EQ(s.exit_code, 143) << s.log;
  EXPECT_NE(s.recording.find("\nscreen 640 960\n"), std::string::npos) << s.recording;
}

}  // namespace
