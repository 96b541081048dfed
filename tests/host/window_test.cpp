// The game in a real window on a virtual X server: the size it opens at, what a recording of it
// says about that size, and the size it leaves for the next run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/host/window_size.h"

#include "engine/platform/files.h"

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) { return eng::files::read_file(p.string()).value_or(""); }

struct Session {
  int exit_code = -1;
  std::string recording, log;
};

// Starts the game with ARGS and --record on its own Xvfb (640x960) with its saved files under
// DIR/xdg, waits until the recording begins, runs the shell commands ACTIONS there (DISPLAY set)
// and ends it with SIGTERM.
Session run_window(const fs::path& dir, const std::string& args, const std::string& actions = "") {
  const fs::path recording = dir / "session.scn", rc = dir / "rc", log = dir / "window.log", dn = dir / "display";
  fs::remove(recording);
  fs::remove(rc);
  fs::remove(dn);
  // Xvfb picks a free display itself and names it on fd 3, so tests running at once never share one.
  const std::string script =
      "Xvfb -displayfd 3 -nolisten tcp -screen 0 640x960x24 3> \"" + dn.string() + "\" > /dev/null 2>&1 & x=$!; " +
      "for i in $(seq 100); do [ -s \"" + dn.string() + "\" ] && break; sleep 0.1; done; " +
      "env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=:$(cat \"" + dn.string() + "\") XDG_DATA_HOME=\"" +
      (dir / "xdg").string() + "\" timeout --foreground -s KILL 60 \"" TAVIMO_BINARY_DIR "/tavimo\" " + args +
      " --record \"" + recording.string() + "\" > \"" + log.string() +
      "\" 2>&1 & p=$!; for i in $(seq 600); do [ -s \"" + recording.string() +
      "\" ] && break; sleep 0.1; done; sleep 0.5; (export DISPLAY=:$(cat \"" + dn.string() + "\"); " + actions +
      " true); kill -TERM $p; wait $p; echo $? > \"" + rc.string() + "\"; kill $x; wait $x; true";
  Session s;
  if (std::system(("bash -c '" + script + "'").c_str()) != 0) return s;
  s.exit_code = std::stoi("0" + read(rc));
  s.recording = read(recording);
  s.log = read(log);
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

TEST_F(WindowTest, SizeOnTheCommandLineWinsAndIsRemembered) {
  ASSERT_TRUE(eng::host::write_window_size(size_file(), {400, 600}));
  const Session s = run_window(dir_, "--size 360x540");
  EXPECT_EQ(s.exit_code, 143) << s.log;
  EXPECT_NE(s.recording.find("\nscreen 360 540\n"), std::string::npos) << s.recording;
  EXPECT_EQ(eng::host::read_window_size(size_file()), (eng::host::WindowSize{360, 540}));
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

}  // namespace
