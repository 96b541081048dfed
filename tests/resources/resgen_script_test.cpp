// The picture generator's start-up checks, run with stand-in tools on PATH.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/platform/files.h"

namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) { return eng::files::read_file(p.string()).value_or(""); }

void tool(const fs::path& bin, const std::string& name, const std::string& body) {
  const fs::path p = bin / name;
  std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(p, fs::perms::owner_all);
}

// A font list with the bold face first and far more than a pipe holds after it: a reader that
// stops at the first match leaves the lister writing into a closed pipe.
TEST(ResgenScript, AFontListedFirstIsFoundWhateverTheListAfterIt) {
  if (std::system("command -v python3 > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  const fs::path dir = fs::path(TAVIMO_BINARY_DIR) / "test_out" / "resgen_font_check";
  fs::remove_all(dir);
  const fs::path bin = dir / "bin";
  fs::create_directories(bin);
  tool(bin, "fc-list",
       "echo '/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf: Comfortaa:style=Bold'\n"
       "i=0; while [ $i -lt 4000 ]; do echo \"/usr/share/fonts/other/Filler-$i.ttf: Filler Sans $i:style=Regular\"; "
       "i=$((i+1)); done");
  for (const char* name : {"rsvg-convert", "lame", "oggenc"}) tool(bin, name, "exit 0");
  const fs::path log = dir / "log";
  for (int run = 0; run < 3; ++run) {
    const std::string cmd = "PATH=\"" + bin.string() +
                            ":$PATH\" ONLY=images JOBS=2 \"" TAVIMO_SOURCE_DIR "/tools/resgen/regenerate.sh\" \"" +
                            (dir / "out").string() + "\" > \"" + log.string() + "\" 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << read(log);
    EXPECT_EQ(read(log).find("Comfortaa Bold not found"), std::string::npos) << read(log);
  }
}

}  // namespace
