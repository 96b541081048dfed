#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/platform/files.h"
#include "engine/platform/system.h"
#include "shell/database.h"
#include "shell/load_save.h"
#include "tests/shell/file_faults.h"
#include "tests/shell/shell_fixture.h"

namespace tavimo {
namespace {

using nlohmann::json;
using testing::AppRun;
using testing::RunOptions;

TEST(SplitText, CutsAtEverySeparatorWithoutLeadingOrTrailingEmptyPieces) {
  struct Case {
    std::string text, sep;
    std::vector<std::string> pieces;
  };
  for (const Case& c : {
           Case{"a~b~", "~", {"a", "b"}},
           Case{"a~b", "~", {"a", "b"}},
           Case{"~a~b", "~", {"a", "b"}},
           Case{"a~~b~", "~", {"a", "", "b"}},
           Case{"~~a", "~", {"", "a"}},
           Case{"a~~", "~", {"a", ""}},
           Case{"~", "~", {}},
           Case{"", "~", {}},
           Case{"abc", "~", {"abc"}},
           Case{"k<=>v<=>w", "<=>", {"k", "v", "w"}},
           Case{"<=>v", "<=>", {"v"}},
       }) {
    EXPECT_EQ(split_text(c.text, c.sep), c.pieces) << "\"" << c.text << "\"";
  }
}

TEST(KeyValueFormat, ReadsEveryFormOfEntry) {
  struct Case {
    std::string text;
    json record;
  };
  for (const Case& c : {
           Case{"n<=>12~", {{"n", 12}}},
           Case{"f<=>1.5~neg<=>-3~", {{"f", 1.5}, {"neg", -3}}},
           Case{"b<=>true~c<=>false~", {{"b", true}, {"c", false}}},
           Case{"s<=>hello world~", {{"s", "hello world"}}},
           Case{"s<=>12abc~", {{"s", "12abc"}}},
           // digits no whole number of the format can hold were a text, and stay one whole
           Case{"id<=>88888888888888888888888888~", {{"id", "88888888888888888888888888"}}},
           Case{"big<=>-9223372036854775809~", {{"big", "-9223372036854775809"}}},
           Case{"max<=>9223372036854775807~", {{"max", 9223372036854775807LL}}},
           Case{"e<=>~k<=>1~", {{"k", 1}}},    // an empty value is absent
           Case{"lonely~k<=>1~", {{"k", 1}}},  // no "<=>": absent
           Case{"a<=>b<=>c~", {{"a", "b"}}},   // pieces after the second are ignored
           Case{"g:x<=>1~g:y<=>two~", {{"g", {{"x", 1}, {"y", "two"}}}}},
           Case{"g:x~", {{"g", json::object()}}},  // the nested record exists, its field is absent
           Case{"g:x:y<=>1~", {{"g", json::object()}}},
           Case{"1:name<=>corn~2:name<=>pot~", json::array({{{"name", "corn"}}, {{"name", "pot"}}})},
           Case{"1<=>a~3<=>c~", {{"1", "a"}, {"3", "c"}}},  // not 1..n: stays a record
           Case{"01<=>a~", json::array({"a"})},             // a key that reads as a number is one
           Case{"~k<=>1", {{"k", 1}}},                      // no end mark on the last entry
           Case{"", json::object()},
       }) {
    EXPECT_EQ(decode_record(c.text), c.record) << "\"" << c.text << "\"";
  }
}

TEST(KeyValueFormat, WritesPlainAndNestedEntriesAndListPositions) {
  EXPECT_EQ(encode_record({{"rate_dialog_choice", 1}}), "rate_dialog_choice<=>1~");
  EXPECT_EQ(encode_record({{"d", 1767225600.0}}), "d<=>1767225600~");  // whole numbers without a point
  EXPECT_EQ(encode_record({{"x", 0.25}}), "x<=>0.25~");
  EXPECT_EQ(encode_record({{"z", -0.0}}), "z<=>0~");  // reads back as the whole number it is
  EXPECT_EQ(encode_record({{"on", false}}), "on<=>false~");
  EXPECT_EQ(encode_record({{"g", {{"a", 1}}}}), "g:a<=>1~");
  EXPECT_EQ(encode_record(json::array({{{"n", "a"}}, {{"n", "b"}}})), "1:n<=>a~2:n<=>b~");
  // A text in a number's own spelling reads back as that number, which has the same text.
  EXPECT_EQ(encode_record({{"id", "123"}, {"f", "1.5"}}), "f<=>1.5~id<=>123~");
}

TEST(KeyValueFormat, RefusesWhatTheFormatCannotHold) {
  for (const json& record : {
           json{{"url", "http://x"}},  // ":" would read as a nested entry
           json{{"a", "x~y"}},         // "~" ends an entry
           json{{"a<=>b", 1}},
           json{{"", 1}},  // read back as no key at all
           json{{"g", {{"", 1}}}},
           json{{"g", {{"h", {{"i", 1}}}}}},  // two levels of nesting
           json("text"),
           // texts that would read back as a number in another spelling
           json{{"id", "007"}},
           json{{"id", "0000000002257847120489989917"}},
           json{{"g", {{"z", "-0.0"}}}},
           json{{"f", "1.50"}},
       }) {
    EXPECT_FALSE(encode_record(record)) << record.dump();
  }
}

// By the split rule an entry can load as a key that holds a separator (":x<=>1" reads as a nested
// record under "x<=>1"); such an entry is left out, so that every record that loads can be saved.
TEST(KeyValueFormat, EntriesThatCouldNotBeSavedAgainAreDropped) {
  struct Case {
    std::string text;
    json record;
  };
  for (const Case& c : {
           Case{":x<=>1~", json::object()},
           Case{":x<=>1~k<=>2~", {{"k", 2}}},
           Case{"a<=>b:c<=>1~k<=>2~", {{"k", 2}}},
           Case{"k<=>2~:~::~:<=>~", {{"k", 2}}},
       }) {
    const json loaded = decode_record(c.text);
    EXPECT_EQ(loaded, c.record) << "\"" << c.text << "\"";
    EXPECT_TRUE(encode_record(loaded)) << "\"" << c.text << "\"";
  }
}

TEST(KeyValueFormat, WhateverLoadsCanBeSavedAgain) {
  const std::vector<std::string> pieces = {"~", ":",  "<=>", "<=", ">",  "=",    "a",     "b", "1",
                                           "2", "01", "-",   ".5", "e9", "true", "false", " "};
  std::mt19937 random(20251224);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const int n = static_cast<int>(random() % 12);
    for (int k = 0; k < n; ++k) text += pieces[random() % pieces.size()];
    const json loaded = decode_record(text);
    const auto saved = encode_record(loaded);
    ASSERT_TRUE(saved) << "\"" << text << "\" loads as " << loaded.dump();
    // What was saved loads back to a record that saves to the same text.
    EXPECT_EQ(encode_record(decode_record(*saved)), saved) << "\"" << text << "\"";
  }
}

class SavedFiles : public ::testing::Test {
 protected:
  SavedFiles() : run_(RunOptions{.start = false}) {}
  std::string path(const std::string& name) const { return run_.documents() + "/" + name; }
  std::string content(const std::string& name) const { return eng::files::read_file(path(name)).value_or("<missing>"); }
  void write_raw(const std::string& name, const std::string& bytes) {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  AppRun run_;
};

TEST_F(SavedFiles, SaveThenLoadGivesTheRecordBack) {
  const json record = {
      {"version", 12}, {"ratio", 0.5}, {"seen", true}, {"name", "Tavimo"}, {"game", {{"store", "play"}, {"order", 3}}}};
  ASSERT_TRUE(Save(record, "round.data"));
  EXPECT_EQ(Load("round.data"), record);
  const json list = json::array({{{"title", "Pizza"}, {"v", 2}}, {{"title", "Cupcakes"}, {"v", 1}}});
  ASSERT_TRUE(Save(list, "list.data"));
  EXPECT_EQ(Load("list.data"), list);
}

TEST_F(SavedFiles, TextsThatLookLikeNumbersOrBooleansComeBackAsThem) {
  ASSERT_TRUE(Save({{"a", "12"}, {"b", "true"}, {"c", ""}}, "t.data"));
  EXPECT_EQ(Load("t.data"), (json{{"a", 12}, {"b", true}}));
}

TEST_F(SavedFiles, MissingOrDamagedFilesAreAbsent) {
  EXPECT_FALSE(Load("never.data"));
  write_raw("binary.data", std::string("k<=>1~\0\xff\xfe", 9));
  EXPECT_FALSE(Load("binary.data"));
  write_raw("empty.data", "");
  EXPECT_EQ(Load("empty.data"), json::object());
}

TEST_F(SavedFiles, NamesThatLeaveTheFolderAreRefused) {
  for (const char* name : {"../x.data", "/tmp/x.data", "", "a/../../x", "a\\b"}) {
    EXPECT_FALSE(Save({{"k", 1}}, name)) << name;
    EXPECT_FALSE(Load(name)) << name;
  }
}

TEST_F(SavedFiles, ARecordTheFormatCannotHoldLeavesTheOldFile) {
  ASSERT_TRUE(Save({{"k", 1}}, "o.data"));
  EXPECT_FALSE(Save({{"url", "https://x"}}, "o.data"));
  EXPECT_EQ(content("o.data"), "k<=>1~");
}

class SaveFaults : public SavedFiles, public ::testing::WithParamInterface<testing::FileStep> {
 protected:
  void TearDown() override { testing::disarm_file_faults(); }
};

// The reason each failed step gives, as the start of the reported line's reason.
std::string reason_of(testing::FileStep step) {
  switch (step) {
    case testing::FileStep::Open:
      return "cannot create its temporary file: No space left on device";
    case testing::FileStep::Write:
      return "cannot write: No space left on device";
    case testing::FileStep::Sync:
      return "cannot sync to disk: Input/output error";
    case testing::FileStep::Close:
      return "cannot close: Input/output error";
    case testing::FileStep::Rename:
      return "cannot rename into place: Input/output error";
    case testing::FileStep::SyncFolder:
      return "cannot sync its folder: Input/output error";
  }
  return "?";
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST_P(SaveFaults, AFailedStepLeavesTheOldContentAndNoTemporaryFile) {
  ASSERT_TRUE(Save({{"k", "old"}}, "o.data"));
  testing::arm_file_fault(run_.documents(), GetParam(), testing::FaultKind::Fail);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(Save({{"k", "new"}, {"more", 1}}, "o.data"));
  EXPECT_FALSE(saveTable({{"k", "new"}}, "o.data"));  // the same file failing the same way
  const std::string told = ::testing::internal::GetCapturedStderr();
  testing::disarm_file_faults();
  // One line, naming the file and the reason.
  EXPECT_EQ(lines_of(told),
            std::vector<std::string>{"tavimo: could not save " + path("o.data") + ": " + reason_of(GetParam())});
  EXPECT_EQ(content("o.data"), "k<=>old~");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(run_.documents()), {}), 1) << "a temporary file was left";
  // The next write goes through.
  EXPECT_TRUE(Save({{"k", "new"}}, "o.data"));
  EXPECT_EQ(Load("o.data"), (json{{"k", "new"}}));
}

TEST_P(SaveFaults, ACrashAtTheStepLeavesTheOldContent) {
  ASSERT_TRUE(Save({{"k", "old"}, {"n", 1}}, "o.data"));
  const std::string docs = run_.documents();
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    testing::arm_file_fault(docs, GetParam(), testing::FaultKind::Crash);
    Save({{"k", "a much longer new content that is torn halfway"}, {"n", 2}}, "o.data");
    _exit(0);  // the step was never reached
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), testing::kCrashExitCode) << "the crash was not injected";
  EXPECT_EQ(Load("o.data"), (json{{"k", "old"}, {"n", 1}}));
  EXPECT_TRUE(Save({{"k", "after"}}, "o.data"));
  EXPECT_EQ(Load("o.data"), (json{{"k", "after"}}));
}

// The rename is made durable: the folder is synced after it. When that fails the new content
// is already in place, so the save counts, and the failure is told.
TEST_F(SavedFiles, TheFolderIsSyncedAfterTheRename) {
  ASSERT_TRUE(Save({{"k", "old"}}, "o.data"));
  testing::arm_file_fault(run_.documents(), testing::FileStep::SyncFolder, testing::FaultKind::Fail);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(Save({{"k", "new"}}, "o.data"));
  const std::string told = ::testing::internal::GetCapturedStderr();
  testing::disarm_file_faults();
  EXPECT_EQ(lines_of(told), std::vector<std::string>{"tavimo: could not save " + path("o.data") + ": " +
                                                     reason_of(testing::FileStep::SyncFolder)});
  EXPECT_EQ(content("o.data"), "k<=>new~");
}

// Whatever the cause, a failed save is told on the error output with debug off, once per file
// and cause.
TEST_F(SavedFiles, EveryFailedSaveIsToldOncePerFileAndCause) {
  ASSERT_FALSE(run_.app->settings.debug);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(Save({{"url", "https://x"}}, "a.data"));
  EXPECT_FALSE(Save({{"url", "https://y"}}, "a.data"));  // told already
  EXPECT_FALSE(Save({{"url", "https://x"}}, "b.data"));  // another file
  EXPECT_FALSE(saveTable({{"t", std::string("\xff")}}, "c.json"));
  const std::string outside = "../" + std::filesystem::path(run_.documents()).filename().string();
  EXPECT_FALSE(Save({{"k", 1}}, outside));
  testing::arm_file_fault(run_.documents(), testing::FileStep::Write, testing::FaultKind::Fail);
  EXPECT_FALSE(Save({{"k", 1}}, "a.data"));  // the same file, another cause
  testing::disarm_file_faults();
  const std::string told = ::testing::internal::GetCapturedStderr();
  const std::string format = ": the record holds a key or text the key-value format cannot store";
  EXPECT_EQ(lines_of(told),
            (std::vector<std::string>{
                "tavimo: could not save " + path("a.data") + format,
                "tavimo: could not save " + path("b.data") + format,
                "tavimo: could not save " + path("c.json") + ": the record holds a text that is not UTF-8",
                "tavimo: could not save " + outside + ": not a file name of the documents folder",
                "tavimo: could not save " + path("a.data") + ": " + reason_of(testing::FileStep::Write),
            }));
}

INSTANTIATE_TEST_SUITE_P(EachStep, SaveFaults, ::testing::ValuesIn(testing::kFileSteps),
                         [](const auto& p) { return std::string(testing::to_string(p.param)); });

TEST_F(SavedFiles, AStrayEntryDoesNotStopLaterSavesOfTheFile) {
  write_raw(database::kOptionsFile, "rate_dialog_choice<=>1~rate_dialog_first_show_date<=>100~:x<=>1~");
  const int64_t now = run_.e().clock.wall_seconds();
  EXPECT_TRUE(database::setRateDialog(2, now));  // "Rate"
  const auto r = database::getRateDialog();
  EXPECT_EQ(r.choice, 2);
  EXPECT_EQ(r.date, now);
  EXPECT_EQ(Load(database::kOptionsFile), (json{{"rate_dialog_choice", 2}, {"rate_dialog_first_show_date", now}}));
}

TEST_F(SavedFiles, RateRecordIsCreatedOnceAndUpdatedInPlace) {
  const int64_t now = run_.e().clock.wall_seconds();
  EXPECT_TRUE(database::new_record());
  EXPECT_EQ(Load(database::kOptionsFile), (json{{"rate_dialog_first_show_date", now}, {"rate_dialog_choice", 1}}));
  run_.e().clock.jump_wall_seconds(500);
  EXPECT_TRUE(database::new_record());  // left unchanged
  auto r = database::getRateDialog();
  EXPECT_EQ(r.choice, 1);
  EXPECT_EQ(r.date, now);

  ASSERT_TRUE(Save({{"rate_dialog_choice", 1}, {"rate_dialog_first_show_date", now}, {"other", "kept"}},
                   database::kOptionsFile));
  EXPECT_TRUE(database::setRateDialog(2, now + 500));
  r = database::getRateDialog();
  EXPECT_EQ(r.choice, 2);
  EXPECT_EQ(r.date, now + 500);
  EXPECT_EQ(Load(database::kOptionsFile)->at("other"), "kept");
}

}  // namespace
}  // namespace tavimo
