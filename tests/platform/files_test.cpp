#include <gtest/gtest.h>

#include "tests/support/param_name.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/platform/files.h"
#include "tests/support/child.h"
#include "tests/support/temp_dir.h"

namespace eng {
namespace {

struct NameCase {
  const char* name;
  bool plain;     // one part with no folder
  bool relative;  // every part between slashes plain
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class FileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNames, StayInsideTheirFolder) {
  const NameCase& c = GetParam();
  const std::string name = c.name;
  EXPECT_EQ(files::is_plain_name(name), c.plain);
  EXPECT_EQ(files::path_in("/d", name), c.plain ? std::optional<std::string>("/d/" + name) : std::nullopt);
  EXPECT_EQ(files::relative_path_in("/d", name), c.relative ? std::optional<std::string>("/d/" + name) : std::nullopt);
}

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
  const fs::path dir = fs::temp_directory_path() / ("tavimo-files-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string path = (dir / "f.json").string();
  ASSERT_TRUE(files::write_file_atomic(path, "old"));
  ASSERT_TRUE(files::write_file_atomic(path, "new"));
  EXPECT_EQ(files::read_file(path), "new");
  EXPECT_TRUE(files::exists(path));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  EXPECT_FALSE(files::write_file_atomic((dir / "missing" / "f.json").string(), "x"));
  EXPECT_TRUE(files::remove_file(path));
  EXPECT_FALSE(files::exists(path));
  EXPECT_FALSE(files::read_file(path));
  fs::remove_all(dir);
}

namespace fs = std::filesystem;
using Status = files::FileRead::Status;

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A link where a save might put its temporary file, or the saved file itself a link: the save
// goes into the folder, as a file, and nothing outside it changes.
TEST(Files, AtomicWriteNeverWritesThroughALink) {
  tavimo::testing::TempDir dir, outside;
  const fs::path victim = outside.file("victim");
  write_bytes(victim, "untouched");
  const fs::path saves = dir.path();
  for (const char* name : {"crossPromoVersion.data", "Tavimo.window.json", "Tavimo 0001.png"}) {
    // The names a save's temporary file has had.
    fs::create_symlink(victim, saves / ("." + std::string(name) + ".tmp"));
    fs::create_symlink(victim, saves / (std::string(name) + ".new"));
    ASSERT_TRUE(files::write_file_atomic((saves / name).string(), "saved")) << name;
    EXPECT_EQ(files::read_file((saves / name).string()), "saved") << name;
    EXPECT_FALSE(fs::is_symlink(saves / name)) << name;
  }
  // A saved file that is a link is replaced by the file, not written through.
  fs::create_symlink(victim, saves / "options.data");
  ASSERT_TRUE(files::write_file_atomic((saves / "options.data").string(), "saved"));
  EXPECT_FALSE(fs::is_symlink(saves / "options.data"));
  EXPECT_EQ(files::read_file(victim.string()), "untouched");
}

// Saves of one file from several threads at once each have a temporary file of their own: every
// save succeeds and every read sees one whole content.
TEST(Files, SavesAtOnceNeverShareATemporaryFile) {
  tavimo::testing::TempDir dir;
  const std::string path = dir.file("lib_ads_data.json");
  auto content = [](int writer, int round) { return std::string(4000 + writer * 10 + round, 'a' + writer); };
  std::set<std::string> whole;
  for (int w = 0; w < 4; ++w)
    for (int r = 0; r < 20; ++r) whole.insert(content(w, r));
  std::atomic<int> failed{0}, torn{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w)
    writers.emplace_back([&, w] {
      for (int r = 0; r < 20; ++r) {
        if (!files::write_file_atomic(path, content(w, r))) ++failed;
        if (auto now = files::read_file(path); !now || !whole.count(*now)) ++torn;
      }
    });
  for (auto& t : writers) t.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "a temporary file was left";
}

// What reads as a file: a regular one within its cap. Nothing else is read, and nothing waits.
TEST(Files, OnlyARegularFileWithinItsCapIsRead) {
  tavimo::testing::TempDir dir;
  constexpr size_t kCap = 4096;
  write_bytes(dir.file("small"), "k<=>1~");
  write_bytes(dir.file("at_cap"), std::string(kCap, 'x'));
  write_bytes(dir.file("over_cap"), std::string(kCap + 1, 'x'));
  fs::create_directories(dir.file("folder"));
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  // A gibibyte that takes no room on the disk.
  write_bytes(dir.file("huge"), "");
  ASSERT_EQ(::truncate(dir.file("huge").c_str(), off_t{1} << 30), 0);
  fs::create_symlink(dir.file("small"), dir.file("link"));
  fs::create_symlink(dir.file("nowhere"), dir.file("dangling"));
  struct Case {
    std::string path;
    Status status;
    std::string reason;
  };
  const Case cases[] = {
      {dir.file("small"), Status::Read, ""},
      {dir.file("at_cap"), Status::Read, ""},
      {dir.file("link"), Status::Read, ""},
      {dir.file("missing"), Status::Missing, ""},
      {dir.file("dangling"), Status::Missing, ""},
      {dir.file("small/below"), Status::Missing, ""},
      {dir.file("over_cap"), Status::Unreadable, "larger than 4096 bytes"},
      {dir.file("huge"), Status::Unreadable, "larger than 4096 bytes"},
      {dir.file("folder"), Status::Unreadable, "not a regular file"},
      {dir.file("fifo"), Status::Unreadable, "not a regular file"},
      {"/dev/zero", Status::Unreadable, "not a regular file"},
  };
  for (const Case& c : cases) {
    for (const bool want_bytes : {true, false}) {
      // Run aside, so that a read that waits shows as a failure rather than a hung test.
      auto read = std::async(std::launch::async, [&] { return files::read_regular_file(c.path, kCap, want_bytes); });
      if (read.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << c.path << " blocks the read";
        ::close(::open(c.path.c_str(), O_WRONLY | O_NONBLOCK));  // a writer that leaves lets it end
        continue;
      }
      const files::FileRead r = read.get();
      EXPECT_EQ(r.status, c.status) << c.path;
      EXPECT_EQ(r.reason, c.reason) << c.path;
      EXPECT_EQ(r.bytes.empty(), !want_bytes || c.status != Status::Read) << c.path;
    }
    EXPECT_EQ(files::read_file(c.path, kCap).has_value(), c.status == Status::Read) << c.path;
  }
  EXPECT_EQ(files::read_file(dir.file("small"), kCap), "k<=>1~");
  EXPECT_EQ(files::read_file(dir.file("at_cap"), kCap)->size(), kCap);
  EXPECT_EQ(files::read_file(dir.file("huge")), std::nullopt) << "over the general cap";
}

// A file its reader may not open is unreadable, not missing. Root reads any file, so the check
// runs as an unprivileged user in a child.
TEST(Files, AFileThatMayNotBeOpenedIsUnreadable) {
  tavimo::testing::TempDir dir;
  fs::permissions(dir.path(), fs::perms::all);
  write_bytes(dir.file("closed"), "k<=>1~");
  fs::permissions(dir.file("closed"), fs::perms::none);
  const int rc = tavimo::testing::run_in_child(
      [&] {
        const files::FileRead r = files::read_regular_file(dir.file("closed"), 4096);
        if (r.status != Status::Unreadable) return 1;
        if (r.reason != "Permission denied") return 2;
        return files::read_regular_file(dir.file("absent"), 4096).status == Status::Missing ? 0 : 3;
      },
      {.unprivileged = true});
  EXPECT_EQ(rc, 0);
}

// Where the saved files go: an absolute XDG_DATA_HOME, else the home's .local/share; with
// neither usable, nowhere (and never the working folder).
TEST(Files, TheSavesFolderIsAnAbsoluteFolderTheGameCanWriteOrNone) {
  tavimo::testing::TempDir tmp;
  const fs::path root = tmp.path();
  fs::create_directories(root / "home");
  fs::create_directories(root / "xdg");
  write_bytes(root / "a_file", "");
  struct Case {
    const char* label;
    std::optional<std::string> xdg, home;
    std::string maker;
    fs::path expected;  // empty: none
    std::string problem;
  };
  const std::string home = (root / "home").string(), xdg = (root / "xdg").string();
  const Case cases[] = {
      {"xdg", xdg, home, "Mirovak", root / "xdg" / "Mirovak" / "Tavimo", ""},
      {"xdg_made", (root / "new" / "data").string(), home, "Mirovak", root / "new" / "data" / "Mirovak" / "Tavimo", ""},
      {"no_maker", xdg, home, "", root / "xdg" / "Tavimo", ""},
      {"home", std::nullopt, home, "Mirovak", root / "home" / ".local" / "share" / "Mirovak" / "Tavimo", ""},
      {"empty_xdg", "", home, "Mirovak", root / "home" / ".local" / "share" / "Mirovak" / "Tavimo", ""},
      {"relative_xdg", "data", home, "Mirovak", root / "home" / ".local" / "share" / "Mirovak" / "Tavimo", ""},
      {"relative_xdg_no_home", "data", std::nullopt, "Mirovak", "", "HOME is not set"},
      {"no_home", std::nullopt, std::nullopt, "Mirovak", "", "HOME is not set"},
      {"empty_home", std::nullopt, "", "Mirovak", "", "HOME is not set"},
      {"relative_home", std::nullopt, ".", "Mirovak", "", "HOME=. is not an absolute folder"},
      {"home_nowhere", std::nullopt, (root / "gone").string(), "Mirovak", "",
       "HOME=" + (root / "gone").string() + " is not a folder"},
      {"xdg_a_file", (root / "a_file").string(), home, "Mirovak", "",
       "cannot make " + (root / "a_file" / "Mirovak").string() + ": Not a directory"},
  };
  const fs::path working = fs::current_path();
  const auto before = std::distance(fs::directory_iterator(working), fs::directory_iterator());
  for (const Case& c : cases) {
    const files::SavesFolder f = files::find_saves_folder(c.xdg ? c.xdg->c_str() : nullptr,
                                                          c.home ? c.home->c_str() : nullptr, c.maker, "Tavimo");
    EXPECT_EQ(fs::path(f.dir), c.expected) << c.label;
    EXPECT_EQ(f.problem, c.problem) << c.label;
    if (!c.expected.empty()) {
      EXPECT_TRUE(fs::is_directory(c.expected)) << c.label;
      EXPECT_EQ(fs::status(c.expected).permissions() & fs::perms::all, fs::perms::owner_all) << c.label;
    }
  }
  EXPECT_FALSE(fs::exists(working / "data"));
  EXPECT_EQ(std::distance(fs::directory_iterator(working), fs::directory_iterator()), before);
  EXPECT_FALSE(fs::exists(root / "gone"));
}

// A data folder the user may not write in is none; root writes anywhere, so the check runs as an
// unprivileged user.
TEST(Files, AnUnwritableDataFolderIsNone) {
  tavimo::testing::TempDir tmp;
  fs::permissions(tmp.path(), fs::perms::all);
  // Folders of root's, which others may only look into.
  fs::create_directories(tmp.file("locked"));
  fs::create_directories(tmp.file("made/Mirovak/Tavimo"));
  const int rc = tavimo::testing::run_in_child(
      [&] {
        const auto none = files::find_saves_folder(tmp.file("locked").c_str(), "/", "Mirovak", "Tavimo");
        if (!none.dir.empty() || none.problem != "cannot make " + tmp.file("locked/Mirovak") + ": Permission denied")
          return 1;
        const auto closed = files::find_saves_folder(tmp.file("made").c_str(), "/", "Mirovak", "Tavimo");
        if (!closed.dir.empty() ||
            closed.problem != "cannot write in " + tmp.file("made/Mirovak/Tavimo") + ": Permission denied")
          return 2;
        return 0;
      },
      {.unprivileged = true});
  EXPECT_EQ(rc, 0);
}

}  // namespace
}  // namespace eng
