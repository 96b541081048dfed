// The program's own files under hostile conditions: no usable data folder, a window-size file
// that cannot be read, a scenario file that is no file or far too large, and a full disk under
// the scenario runner's dumps and shots.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/host/window_size.h"
#include "engine/platform/files.h"
#include "tests/support/child.h"

namespace {

namespace fs = std::filesystem;

fs::path scratch(const std::string& name) {
  fs::path p = fs::path(TAVIMO_BINARY_DIR) / "test_out" / ("saved_files_" + name);
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int count_lines_with(const std::string& text, const std::string& part) {
  int n = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) n += line.find(part) != std::string::npos;
  return n;
}

// What a folder holds, its subfolders' files included.
std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) out.push_back(fs::relative(e.path(), dir).string());
  std::sort(out.begin(), out.end());
  return out;
}

int shell(const std::string& script) {
  const int rc = std::system(("bash -c '" + script + "'").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The binary with a data limit far above what it needs, so that a read that floods memory fails
// rather than taking the machine's (AddressSanitizer's shadow leaves room for none).
std::string data_limit() { return tavimo::testing::kAddressSanitizer ? "" : "ulimit -d 2097152; "; }
const std::string kTavimo = "\"" TAVIMO_BINARY_DIR "/tavimo\"";

struct WindowRun {
  int exit_code = -1;
  std::string log;
};

// Starts the game in a window on its own Xvfb, in the folder CWD with the environment changes
// ENV (as `env` takes them: unsets first) and PREFIX before the program (setpriv, say); once its session has
// begun (the recording in DIR opened) and had a second, ends it with SIGTERM.
WindowRun run_window(const fs::path& dir, const fs::path& cwd, const std::string& env, const std::string& prefix = "") {
  const fs::path recording = dir / "session.scn", rc = dir / "rc", log = dir / "window.log", dn = dir / "display";
  for (const fs::path& p : {recording, rc, dn}) fs::remove(p);
  fs::remove_all(dir / "session.documents");
  const std::string script =
      "Xvfb -displayfd 3 -nolisten tcp -screen 0 640x960x24 3> \"" + dn.string() + "\" > /dev/null 2>&1 & x=$!; " +
      "for i in $(seq 100); do [ -s \"" + dn.string() + "\" ] && break; sleep 0.1; done; cd \"" + cwd.string() +
      "\" || exit 1; env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY " + env + " DISPLAY=:$(cat \"" + dn.string() + "\") " + prefix +
      " timeout --foreground -s KILL 60 " + kTavimo + " --record \"" + recording.string() + "\" > \"" +
      log.string() + "\" 2>&1 & p=$!; for i in $(seq 300); do [ -s \"" + recording.string() +
      "\" ] && break; sleep 0.1; done; sleep 1; kill -TERM $p 2> /dev/null; wait $p; echo $? > \"" + rc.string() +
      "\"; kill $x; wait $x; true";
  WindowRun r;
  if (shell(script) != 0) return r;
  r.exit_code = std::atoi(read(rc).c_str());
  r.log = read(log);
  return r;
}

class SavedFilesWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v Xvfb > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Xvfb (apt-get install xvfb)";
  }
};

// With no folder for the saved files the game plays without saving, says so once, and writes
// nothing into the folder it was started in, even one that holds a "documents" folder.
TEST_F(SavedFilesWindow, WithNoUsableDataFolderNothingIsSavedAndTheWorkingFolderStaysAsItWas) {
  const fs::path dir = scratch("no_data_folder"), work = dir / "work";
  std::ofstream(dir / "a_file") << "";
  struct Case {
    const char* label;
    std::string env;
  };
  const Case cases[] = {
      {"no HOME", "-u HOME -u XDG_DATA_HOME"},
      {"HOME nowhere", "-u XDG_DATA_HOME HOME=" + (dir / "nowhere").string()},
      {"XDG_DATA_HOME a file", "XDG_DATA_HOME=" + (dir / "a_file").string() + " HOME=" + work.string()},
      {"XDG_DATA_HOME relative", "-u HOME XDG_DATA_HOME=data"},
  };
  for (const Case& c : cases) {
    fs::remove_all(work);
    fs::create_directories(work / "documents");
    const WindowRun r = run_window(dir, work, c.env);
    EXPECT_EQ(r.exit_code, 143) << c.label << "\n" << r.log;
    EXPECT_NE(r.log.find("stopped by signal 15"), std::string::npos) << c.label << "\n" << r.log;
    EXPECT_EQ(count_lines_with(r.log, "the game plays without saving"), 1) << c.label << "\n" << r.log;
    EXPECT_EQ(listing(work), std::vector<std::string>{"documents"}) << c.label << "\n" << r.log;
    EXPECT_FALSE(fs::exists(dir / "nowhere")) << c.label;
  }
}

// A window-size file that cannot be read is neither waited for nor written over at the end.
TEST_F(SavedFilesWindow, AnUnreadableSizeFileIsLeftAsItIs) {
  const fs::path dir = scratch("size_file"), xdg = dir / "xdg", file = xdg / "Mirovak" / "Tavimo.window.json";
  struct Case {
    const char* label;
    std::string prefix;  // root reads a file of mode 000: that case runs as another user
  };
  const std::string nobody = "setpriv --reuid=" + std::to_string(tavimo::testing::kNobody) +
                             " --regid=" + std::to_string(tavimo::testing::kNobody) + " --clear-groups";
  for (const Case& c : {Case{"FIFO", ""}, Case{"over its cap", ""}, Case{"mode 000", geteuid() == 0 ? nobody : ""}}) {
    fs::remove_all(xdg);
    fs::create_directories(xdg / "Mirovak");
    for (const fs::path& p : {dir, xdg, xdg / "Mirovak"}) fs::permissions(p, fs::perms::all);
    const std::string label = c.label;
    if (label == "FIFO") {
      ASSERT_EQ(::mkfifo(file.c_str(), 0666), 0);
    } else if (label == "over its cap") {
      std::ofstream(file) << "{\"width\": 400, \"height\": 600, \"pad\": \""
                          << std::string(eng::host::kWindowSizeFileBytes, ' ') << "\"}";
    } else {
      std::ofstream(file) << "{\"width\": 400, \"height\": 600}";
      fs::permissions(file, fs::perms::none);
    }
    struct stat before {};
    ASSERT_EQ(::lstat(file.c_str(), &before), 0);
    const WindowRun r = run_window(dir, dir, "XDG_DATA_HOME=" + xdg.string(), c.prefix);
    EXPECT_EQ(r.exit_code, 143) << label << "\n" << r.log;
    EXPECT_NE(r.log.find("stopped by signal 15"), std::string::npos) << label << "\n" << r.log;
    EXPECT_EQ(count_lines_with(r.log, "cannot read " + file.string() + " ("), 1) << label << "\n" << r.log;
    struct stat after {};
    ASSERT_EQ(::lstat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode) << label;
    EXPECT_EQ(after.st_ino, before.st_ino) << label << ": replaced";
    EXPECT_EQ(after.st_size, before.st_size) << label;
    // Beside it only the saved files' folder: no temporary file left.
    for (const auto& e : fs::directory_iterator(xdg / "Mirovak"))
      EXPECT_TRUE(e.path() == file || e.path().filename() == "Tavimo") << label << ": " << e.path();
  }
}

// A scenario that is a device, a FIFO or larger than any scenario is refused at once: nothing
// waits for it and nothing reads it into memory.
TEST(SavedFilesScenario, AScenarioThatIsNoFileOrFarTooLargeIsRefusedAtOnce) {
  const fs::path dir = scratch("scenario_file");
  ASSERT_EQ(::mkfifo((dir / "fifo.scn").c_str(), 0600), 0);
  std::ofstream(dir / "huge.scn").flush();
  ASSERT_EQ(::truncate((dir / "huge.scn").c_str(), off_t{1} << 30), 0);
  struct Case {
    std::string file, reason;
  };
  for (const Case& c : {Case{"/dev/zero", "not a regular file"}, Case{(dir / "fifo.scn").string(), "not a regular file"},
                        Case{(dir / "huge.scn").string(), "larger than 16777216 bytes"}}) {
    const fs::path log = dir / "run.log";
    // The time-out stands for "it waited or read for ever".
    const int rc = shell(data_limit() + "timeout -s KILL 30 " + kTavimo + " --scenario \"" + c.file + "\" --out \"" +
                         (dir / "out").string() + "\" > \"" + log.string() + "\" 2>&1");
    EXPECT_EQ(rc, 2) << c.file << "\n" << read(log);
    EXPECT_NE(read(log).find(c.file + ":0: cannot read the file (" + c.reason + ")"), std::string::npos)
        << c.file << "\n" << read(log);
  }
}

// On a full disk (here a file size limit) a dump or shot that cannot be written whole leaves the
// one of an earlier run as it was, not a torn or empty file, and the run says so.
TEST(SavedFilesScenario, OnAFullDiskDumpsAndShotsAreWholeOrLeftAsTheyWere) {
  const fs::path dir = scratch("full_disk"), out = dir / "out";
  std::ofstream(dir / "dump.scn") << "start\nwait 100\ndump a\n";
  std::ofstream(dir / "shot.scn") << "start\nwait 100\nshot b\n";
  for (const char* name : {"dump.scn", "shot.scn"}) {
    fs::remove_all(out);
    fs::create_directories(out);
    std::ofstream(out / "a.json") << "the last run's dump";
    std::ofstream(out / "b.png") << "the last run's shot";
    const fs::path log = dir / "run.log";
    // 8 KiB per file: the saved files fit, a dump or a shot does not.
    const int rc = shell("trap \"\" XFSZ; ulimit -f 8; timeout -s KILL 60 " + kTavimo + " --scenario \"" +
                         (dir / name).string() + "\" --out \"" + out.string() + "\" > \"" + log.string() + "\" 2>&1");
    EXPECT_EQ(rc, 1) << name << "\n" << read(log);
    EXPECT_NE(read(log).find("cannot write " + out.string()), std::string::npos) << name << "\n" << read(log);
    EXPECT_EQ(read(out / "a.json"), "the last run's dump") << name;
    EXPECT_EQ(read(out / "b.png"), "the last run's shot") << name;
    for (const auto& e : fs::directory_iterator(out))
      EXPECT_NE(e.path().filename().string().front(), '.') << "a temporary file was left: " << e.path();
  }
}

}  // namespace
