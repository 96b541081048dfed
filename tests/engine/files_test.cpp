/*
 * Checks the file helpers from two sides. A table of names goes through one parameterized test
 * that puts the same name to is_plain_name, path_in and relative_path_in, so their answers must
 * agree. The last test writes, reads and removes a real file in a temporary folder of its own.
 */
#include <gtest/gtest.h>

#include "tests/support/param_name.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include <unistd.h>

#include "engine/platform/files.h"

namespace eng {
namespace {

// In each row a plain name is also a relative one, since a single good part is the shortest
// relative path.
struct NameCase {
  const char* name;
  bool plain;     // one part with no folder
  bool relative;  // every part between slashes plain
};

// GoogleTest finds this by argument-dependent lookup and shows the name in its messages instead of
// the struct's bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class FileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNames, StayInsideTheirFolder) {
  const NameCase& c = GetParam();
  const std::string name = c.name;
  EXPECT_EQ(files::is_plain_name(name), c.plain);
  EXPECT_EQ(files::path_in("/d", name), c.plain ? std::optional<std::string>("/d/" + name) : std::nullopt);
  EXPECT_EQ(files::relative_path_in("/d", name), c.relative ? std::optional<std::string>("/d/" + name) : std::nullopt);
}

// Parts are judged whole: "..a" passes although it starts with two dots, while "a/" fails because
// nothing follows its slash.
INSTANTIATE_TEST_SUITE_P(Files, FileNames,
                         ::testing::Values(NameCase{"options.data", true, true},
                                           NameCase{"cross/crossPromo_play.data", false, true},
                                           NameCase{"", false, false}, NameCase{".", false, false},
                                           NameCase{"..", false, false}, NameCase{"../escape.json", false, false},
                                           NameCase{"a/../b", false, false}, NameCase{"/etc/hostname", false, false},
                                           NameCase{"a//b", false, false}, NameCase{"a/", false, false},
                                           NameCase{"a\\b", false, false}, NameCase{"..a", true, true}),
                         [](const auto& p) { return tavimo::testing::param_name_exact(p.param.name); });

TEST(Files, NulInsideANameIsRefused) {
  // The length is given because a string built from the bare literal would stop at the NUL and
  // become "a".
  const std::string name("a\0b", 3);
  EXPECT_FALSE(files::is_plain_name(name));
  EXPECT_FALSE(files::relative_path_in("/d", "x/" + name));
}

// A run with no documents folder has no files there: never a name in the working folder.
TEST(Files, NoFolderGivesNoPath) {
  EXPECT_FALSE(files::path_in("", "options.data"));
  EXPECT_FALSE(files::relative_path_in("", "cross/crossPromo_play.data"));
}

TEST(Files, AtomicWriteReplacesTheFileAndLeavesNoTemporary) {
  namespace fs = std::filesystem;
  // The process id keeps runs side by side apart, and remove_all clears what an earlier process
  // with the same id may have left.
  const fs::path dir = fs::temp_directory_path() / ("tavimo-files-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "f.json").string();
  ASSERT_TRUE(files::write_file_atomic(path, "old"));
  ASSERT_TRUE(files::write_file_atomic(path, "new"));
  EXPECT_EQ(files::read_file(path), "new");
  EXPECT_TRUE(files::exists(path));
  // One entry means f.json stands alone, with no temporary file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  EXPECT_FALSE(files::write_file_atomic((dir / "missing" / "f.json").string(), "x"));
  EXPECT_TRUE(files::remove_file(path));
  EXPECT_FALSE(files::exists(path));
  EXPECT_FALSE(files::read_file(path));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace eng
