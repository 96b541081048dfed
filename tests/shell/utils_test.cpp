/*
 * Checks the shell's helper functions for edge placement, sound suffixes, JSON files, usage events
 * and record printing. The helpers are handed no run or app, so a test that needs settings or
 * folders first builds an AppRun and calls them while it lives. Where a result depends on a
 * setting, each case gets a new run.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "shell/utils.h"
#include "tests/shell/shell_fixture.h"

namespace tavimo {
namespace {

using nlohmann::json;
using testing::AppRun;
using testing::RunOptions;

// A 320 x 560 window shows 40 points above and below the content area.
TEST(Utils, EdgePlacementOnATallScreen) {
  struct Case {
    const char* show_ads;
    const char* ads_offset;
    double calc_y_45;
  };
  // The window's top edge is at -40, so without ads calcY(45) gives 45 - 40 = 5. With ads the
  // default adds 50 more, making 55, and an offset of 20 makes it 25 instead.
  for (const Case& c : {Case{"true", nullptr, 55}, Case{"false", nullptr, 5}, Case{"true", "20", 25}}) {
    RunOptions o{.width = 320, .height = 560, .settings = {{"showAds", c.show_ads}}, .start = false};
    // Left out when null, so that the default offset applies.
    if (c.ads_offset) o.settings.emplace_back("ads_offset", c.ads_offset);
    AppRun run(o);
    ASSERT_FLOAT_EQ(run.e().letterbox.screen_origin_y(), -40);
    EXPECT_DOUBLE_EQ(calcYBottom(445), 485);
    EXPECT_DOUBLE_EQ(calcY(45), c.calc_y_45) << c.show_ads << " " << (c.ads_offset ? c.ads_offset : "");
  }
}

TEST(Utils, SoundFileExtensionPerPlatform) {
  for (const auto& [platform, ext] : std::vector<std::pair<const char*, const char*>>{
           {"play", ".mp3"}, {"amazon", ".mp3"}, {"itunes", ".mp3"}, {"nook", ".mp3"}, {"windows", ".ogg"}}) {
    AppRun run({.settings = {{"targetPlatform", platform}}, .start = false});
    EXPECT_EQ(get_sfx_suffix(), ext) << platform;
  }
}

class JsonFiles : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so run_ stands before the body starts and stays
  // until it ends.
  JsonFiles() : run_(RunOptions{.start = false}) {}
  AppRun run_;
};

TEST_F(JsonFiles, SaveTableThenLoadTableGivesAnEqualRecord) {
  const json record = {{"a", "tavimo"}, {"s", {{"play", {{"bootup", {{"t", 0}, {"p", "admob"}}}}}}}, {"u", 2.5}};
  ASSERT_TRUE(saveTable(record, "table.json"));
  EXPECT_EQ(loadTable("table.json"), record);
  EXPECT_TRUE(fileExists("table.json"));
}

TEST_F(JsonFiles, AbsentForMissingOrUndecodableFiles) {
  EXPECT_FALSE(loadTable("never.json"));
  EXPECT_FALSE(fileExists("never.json"));
  // The stream is a temporary, closed at the end of this statement, so the cut-off text is written
  // out before loadTable reads it.
  std::ofstream(run_.documents() + "/torn.json") << "{\"a\": [1, 2";
  EXPECT_FALSE(loadTable("torn.json"));
  EXPECT_TRUE(fileExists("torn.json"));
}

TEST_F(JsonFiles, ReadsTheShippedFilesFromTheResources) {
  auto shipped = loadTable("lib_ads_settings.json", Folder::Resources);
  ASSERT_TRUE(shipped);
  EXPECT_EQ(shipped->at("a"), "tavimo");
  EXPECT_FALSE(loadTable("lib_ads_settings.json"));  // not in the documents
}

TEST_F(JsonFiles, AFileNameIsRequired) {
  // EXPECT_THROW looks at the type alone, so the inner catch compares the message and rethrows for
  // the outer check.
  EXPECT_THROW(
      {
        try {
          fileExists("");
        } catch (const std::invalid_argument& e) {
          EXPECT_STREQ(e.what(), "fileName is missing");
          throw;
        }
      },
      std::invalid_argument);
}

TEST_F(JsonFiles, FileNamesCannotLeaveTheFolder) {
  EXPECT_FALSE(saveTable({{"a", 1}}, "../escape.json"));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(run_.documents()).parent_path() / "escape.json"));
  EXPECT_FALSE(loadTable("/etc/hostname"));
  EXPECT_EQ(file_in(Folder::Resources, "cross/crossPromo_play.data"),
            std::string(TAVIMO_RESOURCE_DIR) + "/cross/crossPromo_play.data");
}

TEST_F(JsonFiles, UsageEventsReturnFalseAndAreRecordedForTheDump) {
  EXPECT_FALSE(log({{"event_id", "ads:banner:admob"}}));
  EXPECT_FALSE(log({{"event_id", "x"}}, "progress"));
  ASSERT_EQ(run_.e().recorder.log.size(), 2u);
  EXPECT_EQ(run_.e().recorder.log[0]["event"]["event_id"], "ads:banner:admob");
  // Without a second argument the event is filed under "design".
  EXPECT_EQ(run_.e().recorder.log[0]["category"], "design");
  EXPECT_EQ(run_.e().recorder.log[1]["category"], "progress");
  EXPECT_TRUE(testNetworkConnection());
}

TEST(PrintR, NestedRecordsIndentByFourSpaces) {
  EXPECT_EQ(print_r_lines(json{{"a", 1}, {"b", {{"c", true}}}}),
            (std::vector<std::string>{"[a] => 1", "[b] => {", "    [c] => true", "}"}));
  // Array entries are numbered from 1, unlike json's own indices.
  EXPECT_EQ(print_r_lines(json::array({"x", 2.5})), (std::vector<std::string>{"[1] => x", "[2] => 2.5"}));
  // A bare value gets the given indent plus four spaces: 2 + 4 = 6 before the text.
  EXPECT_EQ(print_r_lines(json("plain"), std::string("  ")), (std::vector<std::string>{"      plain"}));
}

}  // namespace
}  // namespace tavimo
