// The writer thread: saves in order per file, the newest read, nothing lost when it stops with
// saves pending, answers only in the frame and never to an owner that has gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/lifetime.h"
#include "engine/platform/file_writer.h"
#include "engine/platform/files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/writer_gate.h"

namespace eng {
namespace {

using tavimo::testing::TempDir;
using Gate = tavimo::testing::WriterGate;

TEST(FileWriter, SavesOfOneFileLandInOrderAndTheNewestReadWins) {
  TempDir dir;
  const std::string a = dir.file("a.data"), b = dir.file("b.data");
  FileWriter w(FileWriter::Mode::Thread);
  Gate gate;
  std::vector<std::string> answers;
  w.save_made(dir.file("held.data"), gate.make("held"));
  gate.wait_entered();
  for (int i = 1; i <= 5; ++i) {
    w.save(a, "a" + std::to_string(i), {},
           [&answers, i](bool ok) { answers.push_back("a" + std::to_string(i) + (ok ? "" : "!")); });
    w.save(b, "b" + std::to_string(i), {},
           [&answers, i](bool ok) { answers.push_back("b" + std::to_string(i) + (ok ? "" : "!")); });
  }
  // Nothing is on disk yet, and the reads see the last save of each file.
  EXPECT_FALSE(files::exists(a));
  EXPECT_EQ(w.pending(), 11u);
  EXPECT_TRUE(w.exists(a));
  EXPECT_EQ(w.read(a), "a5");
  EXPECT_EQ(w.read(b), "b5");
  EXPECT_EQ(w.read(dir.file("none.data")), std::nullopt);
  gate.open();
  // A save whose bytes are still being made is waited for.
  EXPECT_EQ(w.read(dir.file("held.data")), "held");
  w.flush();
  EXPECT_EQ(w.pending(), 0u);
  EXPECT_TRUE(answers.empty()) << "answers come only in the frame";
  w.poll();
  EXPECT_EQ(answers, (std::vector<std::string>{"a1", "b1", "a2", "b2", "a3", "b3", "a4", "b4", "a5", "b5"}));
  EXPECT_EQ(files::read_file(a), "a5");
  EXPECT_EQ(files::read_file(b), "b5");
  // A later save over a written one is the one read.
  w.save(a, "a6");
  EXPECT_EQ(w.read(a), "a6");
  w.flush();
  EXPECT_EQ(w.read(a), "a6");
}

TEST(FileWriter, StoppingWithSavesPendingLosesNone) {
  TempDir dir;
  Gate gate;
  bool answered = false;
  {
    FileWriter w(FileWriter::Mode::Thread);
    w.save_made(dir.file("first.data"), gate.make("first"));
    gate.wait_entered();
    for (int i = 0; i < 50; ++i) w.save(dir.file("f" + std::to_string(i) + ".data"), std::string(1000, 'a' + i % 26));
    w.save(dir.file("last.data"), "last", {}, [&answered](bool) { answered = true; });
    gate.open();
  }
  EXPECT_EQ(files::read_file(dir.file("first.data")), "first");
  for (int i = 0; i < 50; ++i)
    EXPECT_EQ(files::read_file(dir.file("f" + std::to_string(i) + ".data")), std::string(1000, 'a' + i % 26)) << i;
  EXPECT_EQ(files::read_file(dir.file("last.data")), "last");
  EXPECT_FALSE(answered) << "no answer runs once the writer has gone";
}

TEST(FileWriter, AFailedSaveIsAnsweredInTheFrame) {
  TempDir dir;
  const std::string in_the_way = dir.file("in_the_way");
  ASSERT_TRUE(files::write_file_atomic(in_the_way, "a file where a folder should be"));
  struct Case {
    const char* name;
    FileWriter::Mode mode;
    bool answered_at_once;
  };
  for (const Case& c : {Case{"thread", FileWriter::Mode::Thread, false}, Case{"at once", FileWriter::Mode::Immediate, true}}) {
    SCOPED_TRACE(c.name);
    FileWriter w(c.mode);
    std::vector<bool> answers;
    auto note = [&answers](bool ok) { answers.push_back(ok); };
    const bool taken = w.save(in_the_way + "/x.data", "x", {}, note);
    EXPECT_EQ(taken, !c.answered_at_once);
    // Bytes that cannot be made count as a failed save.
    w.save_made(
        dir.file("unmade.data"), [] { return std::optional<std::string>(); }, {}, note);
    w.save(dir.file("fine.data"), "fine", {}, note);
    w.flush();
    EXPECT_EQ(answers.empty(), !c.answered_at_once);
    w.poll();
    EXPECT_EQ(answers, (std::vector<bool>{false, false, true}));
    EXPECT_FALSE(files::exists(dir.file("unmade.data")));
    EXPECT_FALSE(w.exists(in_the_way + "/x.data"));
    std::filesystem::remove(dir.file("fine.data"));
  }
}

TEST(FileWriter, AnOwnerGoneOrReleasedHearsNothing) {
  TempDir dir;
  FileWriter w(FileWriter::Mode::Thread);
  int heard = 0;
  auto gone = std::make_unique<Owner>();
  Owner released, alive;
  w.save(dir.file("a.data"), "a", gone->id(), [&heard](bool) { heard += 1; });
  w.save(dir.file("b.data"), "b", released.id(), [&heard](bool) { heard += 10; });
  w.save(dir.file("c.data"), "c", alive.id(), [&heard](bool) { heard += 100; });
  gone.reset();
  released.cancel_all();
  w.flush();
  w.poll();
  EXPECT_EQ(heard, 100);
  // The saves themselves are kept whoever asked for them.
  for (const char* f : {"a.data", "b.data", "c.data"}) EXPECT_TRUE(files::exists(dir.file(f))) << f;
}

}  // namespace
}  // namespace eng
