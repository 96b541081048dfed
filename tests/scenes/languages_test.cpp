// Each catalogue of po/ as a parent meets it: a scenario with `setting language XX` shows the
// notice, the exit question and the adult question in that language, as the catalogue has them;
// with no language the texts are the English ones, character for character.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/translations.h"
#include "engine/platform/files.h"
#include "tests/support/param_name.h"
#include "tests/support/scenario_play.h"

namespace tavimo {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const char* const kNotice =
    "We use device identifiers to deliver ads. We also share such identifiers and other information from your "
    "device with our advertising partners.";

std::vector<std::string> languages() {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(fs::path(TAVIMO_SOURCE_DIR) / "po"))
    if (entry.path().extension() == ".po") out.push_back(entry.path().stem().string());
  std::sort(out.begin(), out.end());
  return out;
}

// The notice, then the back key's exit question ("No"), then the privacy link's adult question.
json play_alerts(const std::string& setting, const std::string& label) {
  const fs::path out = testing::process_out("languages_" + label);
  fs::create_directories(out.parent_path());
  const fs::path scenario = out.string() + ".scn";
  std::ofstream(scenario) << setting << "setting parental_gate true\nstart\nwait 100\nshot notice\ndump notice\n"
                          << "alert 1\nwait 500\nkey back\nwait 100\ndump exit\nalert 2\nwait 500\n"
                          << "tap 160 358\nwait 100\ndump gate\n";
  const testing::Played played = testing::play_scenario(scenario, out);
  EXPECT_EQ(played.exit_code(), 0) << played.log();
  json alerts;
  for (const char* name : {"notice", "exit", "gate"}) alerts[name] = played.dump(name)["open_alert"];
  return alerts;
}

class EveryLanguage : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryLanguage, TheNoticeTheExitQuestionAndTheAdultQuestionAreInIt) {
  const auto bytes = eng::files::read_file(std::string(TAVIMO_BINARY_DIR) + "/share/tavimo/locale/" + GetParam() + ".mo");
  ASSERT_TRUE(bytes) << "the build compiles every catalogue";
  const auto catalogue = eng::Catalogue::parse(*bytes);
  ASSERT_TRUE(catalogue);
  // Some words are the same in a language ("No" in Spanish): each text is the catalogue's entry,
  // and each alert as a whole reads otherwise than the English.
  auto translated = [&](const std::string& id) {
    const std::string* t = catalogue->find(id);
    EXPECT_TRUE(t) << GetParam() << " has no entry for \"" << id << "\"";
    return t ? *t : id;
  };
  const json alerts = play_alerts("setting language " + GetParam() + "\n", GetParam());
  const json english = play_alerts("", "english_for_" + GetParam());
  for (const char* name : {"notice", "exit", "gate"}) EXPECT_NE(alerts[name], english[name]) << name;
  EXPECT_EQ(alerts["notice"]["title"], translated("Notice"));
  EXPECT_EQ(alerts["notice"]["message"], translated(kNotice));
  EXPECT_EQ(alerts["notice"]["buttons"], json({translated("Close message"), translated("See details")}));
  EXPECT_EQ(alerts["exit"]["title"], translated("Confirmation"));
  EXPECT_EQ(alerts["exit"]["message"], translated("Do you really want to exit?"));
  EXPECT_EQ(alerts["exit"]["buttons"], json({translated("Yes"), translated("No")}));
  EXPECT_EQ(alerts["gate"]["title"], translated("Adult Verification"));
  // Five answers, then "Cancel".
  ASSERT_EQ(alerts["gate"]["buttons"].size(), 6u);
  EXPECT_EQ(alerts["gate"]["buttons"].back(), translated("Cancel"));
}

INSTANTIATE_TEST_SUITE_P(Catalogues, EveryLanguage, ::testing::ValuesIn(languages()),
                         [](const auto& param_info) { return testing::param_name(param_info.param); });

TEST(NoLanguage, TheTextsAreTheEnglishOnesCharacterForCharacter) {
  // The runner takes no language from the system: these variables change nothing.
  ASSERT_EQ(::setenv("LANGUAGE", "de", 1), 0);
  ASSERT_EQ(::setenv("LANG", "de_DE.UTF-8", 1), 0);
  const json alerts = play_alerts("", "none");
  ::unsetenv("LANGUAGE");
  ::unsetenv("LANG");
  EXPECT_EQ(alerts["notice"], json({{"title", "Notice"}, {"message", kNotice}, {"buttons", {"Close message", "See details"}}}));
  EXPECT_EQ(alerts["exit"],
            json({{"title", "Confirmation"}, {"message", "Do you really want to exit?"}, {"buttons", {"Yes", "No"}}}));
  EXPECT_EQ(alerts["gate"]["title"], "Adult Verification");
  ASSERT_EQ(alerts["gate"]["buttons"].size(), 6u);
  EXPECT_EQ(alerts["gate"]["buttons"].back(), "Cancel");
}

TEST(UnknownLanguage, LeavesTheTextsEnglish) {
  const json alerts = play_alerts("setting language xx\n", "unknown");
  EXPECT_EQ(alerts["notice"]["title"], "Notice");
}

}  // namespace
}  // namespace tavimo
