// The build's settings file with one deep key: the file is refused and the defaults are kept,
// on a small stack.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "shell/settings.h"
#include "tests/support/small_stack.h"

namespace {

namespace fs = std::filesystem;

TEST(SettingsDepth, ADeepSettingsFileLeavesTheDefaults) {
  constexpr int kDeep = 70000;
  std::string deep;
  for (int i = 0; i < kDeep; ++i) deep += "{\"a\":";
  deep += "1" + std::string(kDeep, '}');
  const fs::path dir = fs::temp_directory_path() / ("tavimo-json-depth-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "settings.json") << R"({"app_version": "deep", "notes": )" << deep << "}";
  tavimo::Settings loaded;
  tavimo::testing::on_small_stack([&] { loaded = tavimo::load_settings(dir.string()); });
  fs::remove_all(dir);
  EXPECT_EQ(loaded.app_version, tavimo::Settings().app_version);
  EXPECT_TRUE(loaded.extra.empty());
}

}  // namespace
