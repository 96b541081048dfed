// Where the program finds its data, and the folders of the user's files it writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "engine/platform/files.h"
#include "engine/platform/system.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using eng::files::find_data_dir;

void make_data(const fs::path& dir) {
  fs::create_directories(dir / "resources");
  std::ofstream(dir / "resources" / "settings.json") << "{}";
}

// A prefix with games/ and share/tavimo, a build tree with share/tavimo beside the program, a
// folder with neither.
TEST(DataDir, FoundBesideTheProgramOrOneFolderUpAndOverriddenAsGiven) {
  tavimo::testing::TempDir tmp;
  const fs::path root = tmp.path();
  make_data(root / "usr" / "share" / "tavimo");
  fs::create_directories(root / "usr" / "games");
  make_data(root / "build" / "share" / "tavimo");
  fs::create_directories(root / "bare" / "bin");
  fs::create_directories(root / "usr" / "share" / "nodata");
  struct Case {
    std::string chosen;
    std::optional<std::string> env;
    fs::path base;
    fs::path expected;
  };
  const Case cases[] = {
      {"", std::nullopt, root / "usr" / "games" / "", root / "usr" / "share" / "tavimo"},
      {"", std::nullopt, root / "usr" / "games", root / "usr" / "share" / "tavimo"},
      {"", std::nullopt, root / "build" / "", root / "build" / "share" / "tavimo"},
      {"", "", root / "build" / "", root / "build" / "share" / "tavimo"},
      {"", std::nullopt, root / "bare" / "bin" / "", ""},
      {"", std::nullopt, "", ""},
      // An override wins, even over a program with data beside it, and even when it has none
      // (so that the message names the folder that was asked for).
      {"", (root / "usr" / "share" / "tavimo").string(), root / "build" / "", root / "usr" / "share" / "tavimo"},
      {"/given", (root / "usr" / "share" / "tavimo").string(), root / "build" / "", "/given"},
      {"", "/from/env", root / "build" / "", "/from/env"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fs::path(find_data_dir(c.chosen, c.env ? c.env->c_str() : nullptr, c.base.string(), "tavimo")),
              c.expected)
        << c.chosen << " | " << c.env.value_or("(no env)") << " | " << c.base;
  EXPECT_TRUE(eng::files::is_data_dir((root / "usr" / "share" / "tavimo").string()));
  EXPECT_FALSE(eng::files::is_data_dir((root / "usr" / "share" / "nodata").string()));
  EXPECT_FALSE(eng::files::is_data_dir(""));
}

// The test program sits in the build tree, so it finds the build tree's data as the game does.
TEST(DataDir, TheBuildTreeHasTheInstalledLayout) {
  const fs::path data = eng::files::data_dir();
  EXPECT_EQ(fs::weakly_canonical(data), fs::weakly_canonical(fs::path(TAVIMO_BINARY_DIR) / "share" / "tavimo"));
  EXPECT_TRUE(fs::exists(data / "resources" / "settings.json"));
  EXPECT_TRUE(fs::exists(data / "fonts" / "DejaVuSans.ttf"));
  EXPECT_TRUE(fs::exists(data / "scenarios" / "demo.scn"));
  EXPECT_EQ(fs::path(eng::files::resource_dir()), data / "resources");
}

TEST(PicturesDir, XdgUserDirsAnswerOrTheHomesPictures) {
  struct Case {
    std::string output, home, expected;
  };
  const Case cases[] = {
      {"/home/ann/Bilder\n", "/home/ann", "/home/ann/Bilder"},
      {"/home/ann/Images", "/home/ann", "/home/ann/Images"},
      {"/media/photos/\n", "/home/ann", "/media/photos"},
      // The tool names the home folder itself when no pictures folder is set.
      {"/home/ann\n", "/home/ann", "/home/ann/Pictures"},
      {"/home/ann/\n", "/home/ann", "/home/ann/Pictures"},
      {"", "/home/ann", "/home/ann/Pictures"},
      {"Pictures\n", "/home/ann", "/home/ann/Pictures"},
      {"/a\n/b\n", "/home/ann", "/home/ann/Pictures"},
      // No home to fall back on: no photos rather than a folder in the working folder.
      {"", "", ""},
      {"\n", ".", ""},
      {"/media/photos\n", "", "/media/photos"},
  };
  for (const auto& c : cases) EXPECT_EQ(eng::pictures_dir_from(c.output, c.home), c.expected) << c.output;
}

// The folder the user's own xdg-user-dirs settings name, and ~/Pictures without them.
TEST(PicturesDir, AsksXdgUserDir) {
  if (std::system("command -v xdg-user-dir > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "no xdg-user-dir (apt-get install xdg-user-dirs)";
  tavimo::testing::TempDir home;
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", home.file("config").c_str(), 1);
  EXPECT_EQ(eng::xdg_pictures_dir(), home.file("Pictures"));
  fs::create_directories(home.file("config"));
  std::ofstream(home.file("config/user-dirs.dirs")) << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  EXPECT_EQ(eng::xdg_pictures_dir(), home.file("Bilder"));
}

}  // namespace
