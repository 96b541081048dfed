// A saved file that is there but cannot be read (no permission, a FIFO, over its cap) is left
// as it is for the whole run: the game starts and plays on defaults, says so once, never waits
// for it and never saves over it.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/ad_settings.h"
#include "ads/crosspromo_feed.h"
#include "shell/database.h"
#include "shell/utils.h"
#include "tests/support/child.h"
#include "tests/support/run.h"
#include "tests/support/temp_dir.h"

namespace tavimo {
namespace {

namespace fs = std::filesystem;

enum class Kind { Closed, Fifo, OverCap, Huge };

struct KindCase {
  const char* label;
  Kind kind;
};
constexpr KindCase kKinds[] = {
    {"mode 000", Kind::Closed},
    {"FIFO", Kind::Fifo},
    {"one byte over its cap", Kind::OverCap},
    {"a sparse gibibyte", Kind::Huge},
};

// What a later look at the file tells apart: its kind, mode, size, identity and content.
std::string fingerprint(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return "missing";
  std::ostringstream out;
  out << std::oct << st.st_mode << std::dec << " " << st.st_size << " " << st.st_ino << " " << st.st_mtim.tv_sec << "."
      << st.st_mtim.tv_nsec;
  if (S_ISREG(st.st_mode) && st.st_size < (1 << 20)) {
    std::ifstream in(p, std::ios::binary);
    out << " " << std::hash<std::string>{}(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  return out.str();
}

// A file as the game would have written it, padded past its cap.
std::string over_cap(const std::string& name) {
  const size_t cap = saved_file_cap(name);
  if (name.ends_with(".json")) return "{\"pad\": \"" + std::string(cap, 'x') + "\"}";
  return "rate_dialog_choice<=>2~rate_dialog_first_show_date<=>5~pad<=>" + std::string(cap, 'x') + "~";
}

void make(const fs::path& p, Kind kind, const std::string& name) {
  switch (kind) {
    case Kind::Closed:
      std::ofstream(p, std::ios::binary) << (name.ends_with(".json") ? "{\"kept\": 1}" : "kept<=>1~");
      fs::permissions(p, fs::perms::none);
      break;
    case Kind::Fifo:
      ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0);
      break;
    case Kind::OverCap:
      std::ofstream(p, std::ios::binary) << over_cap(name);
      break;
    case Kind::Huge:
      std::ofstream(p, std::ios::binary).flush();
      ASSERT_EQ(::truncate(p.c_str(), off_t{1} << 30), 0);
      break;
  }
}

std::vector<std::string> lines_with(const std::string& text, const std::string& part) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(part) != std::string::npos) out.push_back(line);
  return out;
}

class UnreadableFile : public ::testing::TestWithParam<const char*> {};

TEST_P(UnreadableFile, IsLeftAsItIsAndToldOnce) {
  const std::string name = GetParam();
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE(k.label);
    testing::TempDir root;
    // The run may be an unprivileged user's: its folders are open to all.
    const fs::path docs = fs::path(root.path()) / "documents";
    fs::create_directories(docs);
    fs::permissions(root.path(), fs::perms::all);
    fs::permissions(docs, fs::perms::all);
    const fs::path file = docs / name;
    make(file, k.kind, name);
    const std::string before = fingerprint(file);
    const std::string log = root.file("stderr");
    testing::ChildOptions o;
    o.unprivileged = k.kind == Kind::Closed;
    o.stderr_file = log;
    // Today's reads would take the whole gibibyte in, several times over.
    if (k.kind == Kind::Huge && !testing::kAddressSanitizer) o.data_limit = size_t{1} << 30;
    const int rc = testing::run_in_child(
        [&] {
          testing::RunSetup s;
          s.root = root.path();
          testing::Run run(s);
          run.frames(240);  // the menu, its strip and the first saves
          database::setRateDialog(2, run.engine->clock.wall_seconds());
          run.frames(30);
          rusage use{};
          getrusage(RUSAGE_SELF, &use);
          return use.ru_maxrss < (1 << 20) ? 0 : 5;  // KiB: under a gibibyte
        },
        o);
    ASSERT_NE(rc, testing::kCannotDropRoot) << "the child could not become an unprivileged user";
    EXPECT_EQ(rc, 0) << (rc == 128 + SIGALRM ? "the start waited on the file" : "the run failed");
    EXPECT_EQ(fingerprint(file), before) << "saved over";
    for (const auto& e : fs::directory_iterator(docs))
      EXPECT_NE(e.path().filename().string().front(), '.') << "a temporary file was left: " << e.path();
    std::ifstream in(log);
    const std::string told((std::istreambuf_iterator<char>(in)), {});
    const auto lines = lines_with(told, file.string());
    EXPECT_EQ(lines.size(), 1u) << told;
    for (const std::string& line : lines) {
      EXPECT_EQ(line.rfind("tavimo: cannot read " + file.string() + " (", 0), 0u) << line;
      EXPECT_NE(line.find("playing on defaults"), std::string::npos) << line;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SavedAtStart, UnreadableFile,
                         ::testing::Values(database::kOptionsFile, kAdStateFile, kCrossPromoVersionFile, kCrossPromoFile),
                         [](const auto& p) {
                           std::string n = p.param;
                           for (char& c : n)
                             if (c == '.') c = '_';
                           return n;
                         });

}  // namespace
}  // namespace tavimo
