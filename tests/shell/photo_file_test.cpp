// The photo library is written as every other file: whole or not at all, whatever step fails.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "engine/platform/files.h"
#include "engine/platform/system.h"
#include "tests/shell/file_faults.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/host_double.h"

namespace tavimo {
namespace {

namespace fs = std::filesystem;
using testing::AppRun;
using testing::RunOptions;

// Large enough that a torn write would show.
std::string picture(char fill) { return "\x89PNG\r\n\x1a\n" + std::string(200000, fill); }

class PhotoFile : public ::testing::TestWithParam<testing::FileStep> {
 protected:
  PhotoFile() : run_(RunOptions{.start = false}) {
    library_ = (fs::path(run_.documents()) / "photos").string();
    run_.e().system.photos_dir = library_;
    host_.capture = [this] {
      return eng::FileWriter::Make([png = screen_] { return std::optional<std::string>(png); });
    };
    run_.e().system.set_host(&host_);
  }
  void TearDown() override { testing::disarm_file_faults(); }
  // A replay writes at once, so the answer is in before this returns.
  std::optional<std::string> capture() {
    std::optional<std::string> out;
    run_.e().system.capture_to_photos([&out](const std::optional<std::string>& path) { out = path; });
    return out;
  }
  // The library's pictures (a temporary file does not count).
  std::vector<std::string> pictures() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& f : fs::directory_iterator(library_, ec))
      if (f.path().extension() == ".png") out.push_back(f.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  testing::HostDouble host_;  // before the run, which it serves
  AppRun run_;
  std::string library_;
  std::string screen_ = picture('a');
};

TEST_P(PhotoFile, AFailedStepSavesNoPhotoAndLeavesNothing) {
  ASSERT_TRUE(capture());  // the library exists with one photo
  testing::arm_file_fault(library_, GetParam(), testing::FaultKind::Fail);
  screen_ = picture('b');
  EXPECT_FALSE(capture());
  EXPECT_GT(testing::file_steps_seen(), 0);
  testing::disarm_file_faults();
  EXPECT_EQ(run_.e().system.photos().size(), 1u);
  EXPECT_EQ(std::distance(fs::directory_iterator(library_), {}), 1) << "a torn photo or temporary file was left";
  // The next one goes through, whole.
  const auto next = capture();
  ASSERT_TRUE(next);
  EXPECT_EQ(eng::files::read_file(*next), screen_);
  EXPECT_EQ(pictures(), (std::vector<std::string>{"Tavimo 0001.png", "Tavimo 0002.png"}));
}

TEST_P(PhotoFile, ACrashAtTheStepLeavesNoTornPhoto) {
  ASSERT_TRUE(capture());
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    testing::arm_file_fault(library_, GetParam(), testing::FaultKind::Crash);
    screen_ = picture('b');
    (void)capture();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), testing::kCrashExitCode) << "the crash was not injected";
  EXPECT_EQ(pictures(), std::vector<std::string>{"Tavimo 0001.png"});
  EXPECT_EQ(eng::files::read_file(library_ + "/Tavimo 0001.png"), picture('a'));
}

INSTANTIATE_TEST_SUITE_P(EachStep, PhotoFile, ::testing::ValuesIn(testing::kFileSteps),
                         [](const auto& p) { return std::string(testing::to_string(p.param)); });

}  // namespace
}  // namespace tavimo
