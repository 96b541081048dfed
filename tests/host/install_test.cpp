// The program installed under a prefix, away from the build tree: it reads the installed data,
// plays a scenario and the headless demo from any folder, and says so when its data is missing.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int shell(const std::string& cmd) {
  const int status = std::system(("bash -c '" + cmd + "'").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Installed : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Each test runs in a process of its own, side by side with the others: one install each.
    root_ = fs::path(TAVIMO_BINARY_DIR) / "test_out" / ("installed_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "elsewhere");
    install_rc_ = shell("cmake --install \"" TAVIMO_BINARY_DIR "\" --prefix \"" + prefix().string() + "\" > \"" +
                        (root_ / "install.log").string() + "\" 2>&1");
    // A mark only the installed copy carries, seen on the menu as its version text.
    const fs::path settings = prefix() / "share" / "tavimo" / "resources" / "settings.json";
    const std::string text = std::regex_replace(read(settings), std::regex("\"v\\. [0-9.]+\""), "\"v. installed\"");
    fs::remove(settings);  // installed read-only for some; a new file either way
    std::ofstream(settings) << text;
    std::ofstream(root_ / "menu.scn") << "start\nwait 100\nalert 1\nwait 500\ndump menu\n";
  }
  static fs::path prefix() { return root_ / "prefix"; }
  static fs::path program() { return prefix() / "games" / "tavimo"; }
  // Runs COMMAND in a folder of its own, away from both trees, with a clean environment of the
  // game's variables; its output goes to LOG.
  static int run(const std::string& command, const fs::path& log) {
    return shell("cd \"" + (root_ / "elsewhere").string() + "\" && env -u TAVIMO_DATA_DIR " + command + " > \"" +
                 log.string() + "\" 2>&1");
  }

  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  static fs::path root_;
  static int install_rc_;
};

fs::path Installed::root_;
int Installed::install_rc_ = -1;

TEST_F(Installed, TheInstallHasTheProgramItsDataAndTheDesktopFiles) {
  ASSERT_EQ(install_rc_, 0) << read(root_ / "install.log");
  for (const char* f :
       {"games/tavimo", "share/tavimo/resources/settings.json", "share/tavimo/fonts/DejaVuSans.ttf",
        "share/tavimo/fonts/DejaVuSans-Bold.ttf", "share/tavimo/scenarios/demo.scn",
        "share/applications/com.mirovak.tavimo.desktop", "share/metainfo/com.mirovak.tavimo.metainfo.xml",
        "share/icons/hicolor/48x48/apps/com.mirovak.tavimo.png",
        "share/icons/hicolor/256x256/apps/com.mirovak.tavimo.png",
        "share/icons/hicolor/scalable/apps/com.mirovak.tavimo.svg", "share/man/man6/tavimo.6.gz",
        "share/doc/tavimo/copyright", "share/doc/tavimo/changelog.gz"})
    EXPECT_TRUE(fs::exists(prefix() / f)) << f;
  // No folder of the build machine is left in the program for it to reach (its data folders,
  // wherever the build tree was).
  EXPECT_EQ(
      shell("strings \"" + program().string() + "\" | grep -qE \"^/[^ ]*/(resources|fonts|scenarios/demo[.]scn)$\""),
      1);
}

TEST_F(Installed, ItPlaysAScenarioOnTheInstalledData) {
  ASSERT_EQ(install_rc_, 0);
  const fs::path out = root_ / "elsewhere" / "out", log = root_ / "scenario.log";
  fs::remove_all(out);
  ASSERT_EQ(run("\"" + program().string() + "\" --scenario ../menu.scn --out out", log), 0) << read(log);
  EXPECT_NE(read(out / "menu.json").find("v. installed"), std::string::npos) << "the installed settings";
}

// In a folder of the user's own the demo writes there; elsewhere (as from / or the desktop
// menu's folder) into the user's cache, leaving nothing behind where it started.
TEST_F(Installed, ItPlaysTheDemoHeadlessFromAnyFolder) {
  ASSERT_EQ(install_rc_, 0);
  const fs::path log = root_ / "demo.log", here = root_ / "elsewhere" / "tavimo_demo_out";
  const fs::path away = root_ / "away", cached = away / ".cache" / "tavimo" / "demo_out";
  for (const fs::path& home : {root_ / "elsewhere", away}) {
    fs::remove_all(here);
    fs::remove_all(cached);
    EXPECT_EQ(run("env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_CACHE_HOME HOME=\"" + home.string() +
                      "\" SDL_VIDEODRIVER=offscreen timeout 120 \"" + program().string() + "\"",
                  log),
              0)
        << read(log);
    EXPECT_NE(read(log).find("running the demo scenario headless"), std::string::npos) << read(log);
    const fs::path written = home == away ? cached : here;
    EXPECT_TRUE(fs::exists(written / "home.json")) << home;
    EXPECT_NE(read(log).find(written.string()), std::string::npos) << read(log);
    EXPECT_EQ(fs::exists(here), home != away) << home;
  }
}

// A copy of the program with no data beside it: a clear message and 2, unless the data folder is
// named by --data or TAVIMO_DATA_DIR.
TEST_F(Installed, WithoutItsDataTheProgramSaysWhereItLookedUnlessTold) {
  ASSERT_EQ(install_rc_, 0);
  const fs::path lone = root_ / "lone" / "tavimo", log = root_ / "lone.log";
  fs::create_directories(lone.parent_path());
  fs::copy_file(program(), lone, fs::copy_options::overwrite_existing);
  const std::string data = (prefix() / "share" / "tavimo").string();
  const std::string scenario = " --scenario ../menu.scn --out lone_out";
  EXPECT_EQ(run("\"" + lone.string() + "\"" + scenario, log), 2);
  EXPECT_NE(read(log).find("cannot find the game's data"), std::string::npos) << read(log);
  EXPECT_EQ(run("\"" + lone.string() + "\"" + scenario + " --data \"" + data + "\"", log), 0) << read(log);
  EXPECT_EQ(run("TAVIMO_DATA_DIR=\"" + data + "\" \"" + lone.string() + "\"" + scenario, log), 0) << read(log);
  EXPECT_EQ(run("\"" + lone.string() + "\"" + scenario + " --data /nowhere", log), 2);
  EXPECT_NE(read(log).find("--data /nowhere: no game data there"), std::string::npos) << read(log);
  EXPECT_EQ(run("TAVIMO_DATA_DIR=/nowhere \"" + lone.string() + "\"" + scenario, log), 2);
  EXPECT_NE(read(log).find("TAVIMO_DATA_DIR=/nowhere: no game data there"), std::string::npos) << read(log);
}

}  // namespace
