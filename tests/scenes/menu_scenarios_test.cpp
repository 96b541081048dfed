// The menu and the privacy notice as a player meets them, through the game binary.
#include <gtest/gtest.h>

#include <regex>

#include "tests/scenes/scenario_run.h"

namespace tavimo {
namespace {

using nlohmann::json;
using testing::alert_titles;
using testing::find_node;
using testing::ScenarioRun;
using testing::sound_ops;

// Plays scripted scenarios through the game binary and compares the JSON dumps they leave with
// what a player should find in the menu, the privacy notice, the rate reminder and the adult gate.
// A test names its scenario, checks the exit code before reading anything, then looks dumps up by
// the names the script gave them, so script and test have to change together. find_node returns a
// pointer into the dump it searched, so that dump has to stay in a named variable while the
// pointer is used.
const char* kCoppaMessage =
    "We use device identifiers to deliver ads. We also share such identifiers and other information from your "
    "device with our advertising partners.";

// Follows one first run through three dumps: the notice up, the notice closed, and a second start.
// The alpha strictly between 0 and 1 ties the first dump to the middle of the fade, so a change of
// the fade's length can break this test.
TEST(PrivacyNotice, FirstStartShowsItOverTheFadingMenuAndCloseMessageEndsIt) {
  ScenarioRun run("first_start");
  ASSERT_EQ(run.exit_code(), 0) << run.log();
  const json notice = run.dump("notice");
  ASSERT_FALSE(notice["open_alert"].is_null());
  EXPECT_EQ(notice["open_alert"]["title"], "Notice");
  EXPECT_EQ(notice["open_alert"]["message"], kCoppaMessage);
  EXPECT_EQ(notice["open_alert"]["buttons"], (json{"Close message", "See details"}));
  EXPECT_EQ(notice["scene"], "menu");
  const json* menu = find_node(notice["display"], "menu");
  ASSERT_NE(menu, nullptr);
  EXPECT_GT((*menu)["alpha"].get<double>(), 0);
  EXPECT_LT((*menu)["alpha"].get<double>(), 1) << "the menu is still fading in";
  EXPECT_TRUE(notice["files"].contains("options.data"));
  EXPECT_FALSE(notice["files"].contains("eu_policy.data"));

  // Closing the notice writes its record as key<=>value~. The whole file is compared, so an added
  // key fails here too.
  EXPECT_EQ(run.dump("closed")["files"]["eu_policy.data"], "is_first_run<=>0~");
  const json restarted = run.dump("restarted");
  EXPECT_TRUE(restarted["open_alert"].is_null());
  // An empty list is stricter than no open alert: it also rules out one that opened and closed
  // before the dump.
  EXPECT_TRUE(restarted["alerts"].empty());
}

// Reading the details does not count as an answer: no eu_policy.data is written, so the next start
// asks again.
TEST(PrivacyNotice, SeeDetailsOpensThePageAndTheNextStartShowsItAgain) {
  ScenarioRun run("see_details");
  ASSERT_EQ(run.exit_code(), 0) << run.log();
  const json details = run.dump("details");
  ASSERT_EQ(details["urls"].size(), 1u);
  EXPECT_TRUE(details["urls"][0].get<std::string>().ends_with("/eu-policy.shtml"));
  EXPECT_FALSE(details["files"].contains("eu_policy.data"));
  EXPECT_EQ(run.dump("again")["open_alert"]["title"], "Notice");
}

TEST(PrivacyNotice, WithoutCoppaTheFullWording) {
  ScenarioRun run("coppa_off");
  ASSERT_EQ(run.exit_code(), 0) << run.log();
  const json d = run.dump("notice");
  EXPECT_EQ(d["open_alert"]["title"], "Notice");
  EXPECT_TRUE(d["open_alert"]["message"].get<std::string>().starts_with(
      "We use device identifiers to personalise content and ads"));
}

// One script answers the question twice. After No the menu must equal the dump taken before the
// key, and after Yes the exit is requested.
TEST(MenuBackKey, AsksToExitNoKeepsEverythingYesRequestsExit) {
  ScenarioRun run("back_key");
  ASSERT_EQ(run.exit_code(), 0) << run.log();
  const json before = run.dump("before");
  const json asking = run.dump("asking");
  EXPECT_EQ(asking["open_alert"]["title"], "Confirmation");
  EXPECT_EQ(asking["open_alert"]["message"], "Do you really want to exit?");
  EXPECT_EQ(asking["open_alert"]["buttons"], (json{"Yes", "No"}));
  EXPECT_EQ(sound_ops(asking, "play", 0, "button").size(), 1u);
  const json kept = run.dump("kept");
  EXPECT_TRUE(kept["open_alert"].is_null());
  EXPECT_FALSE(kept["exit_requested"]);
  EXPECT_EQ(kept["scene"], "menu");
  // The promotion strip animates on its own (loading dots, readiness checks): the rest must be as it was.
  auto without_strip = [](json d) {
    d["state"].erase("crosspromo");
    // Relies on the menu being the first display node with the strip as its direct child. Only the
    // strip's children are emptied; its own place and look are still compared.
    for (auto& child : d["display"][0]["children"])
      if (child.value("name", "") == "promotion_strip") child["children"] = json::array();
    return d;
  };
  const json kept_menu = without_strip(kept), before_menu = without_strip(before);
  EXPECT_EQ(kept_menu["state"], before_menu["state"]);
  EXPECT_EQ(kept_menu["display"], before_menu["display"]) << "the menu is as it was";  // the idle bounce rests at 2 s
  EXPECT_TRUE(run.dump("leaving")["exit_requested"]);
}

// Reuses the back key script for its dump of the untouched menu. Output folders carry the test's
// name, so the two tests sharing a script do not overwrite each other.
TEST(MenuLayout, EveryNamedObjectInItsPlace) {
  ScenarioRun run("back_key");
  ASSERT_EQ(run.exit_code(), 0) << run.log();
  const json d = run.dump("before");
  struct Case {
    const char* name;
    const char* file;
    double x, y, w, h;
  };
  for (const Case& c : {Case{"background", "menu/bg.png", 160, 240, 1068, 712},
                        Case{"title_picture", "menu/logo.png", -1, -1, 154, 152},
                        // Ten points left of the middle: clear of the start button's ring.
                        Case{"privacy_link", "menu/privacy.png", 150, 371, 93, 27},
                        Case{"strip_background", "menu/crosspromotion_bg.png", 160, 480, 360, 118},
                        Case{"strip_caption", "menu/firstscreen_download_more.png", 160, 395, 119, 11}}) {
    const json* n = find_node(d["display"], c.name);
    ASSERT_NE(n, nullptr) << c.name;
    EXPECT_EQ((*n)["file"], c.file);
    EXPECT_EQ((*n)["x"], c.x) << c.name;
    EXPECT_EQ((*n)["y"], c.y) << c.name;
    EXPECT_EQ((*n)["width"], c.w) << c.name;
    EXPECT_EQ((*n)["height"], c.h) << c.name;
  }
  const json* start = find_node(d["display"], "start_button");
  ASSERT_NE(start, nullptr);
  EXPECT_EQ((*start)["x"], 247);
  EXPECT_EQ((*start)["y"], 314);
  const json* toggle = find_node(d["display"], "music_toggle");
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ((*toggle)["x"], 35);
  EXPECT_EQ((*toggle)["y"], 342);
  const json* version = find_node(d["display"], "version_text");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ((*version)["text"], "v. 1.07");
  const json* strip = find_node(d["display"], "promotion_strip");
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ((*strip)["type"], "group");
  EXPECT_EQ((*strip)["y"], 455);
}

// The first tap clears menu_ready, which stays false through the bounce and the change of scene; a
// second tap in that time must do nothing.
TEST(StartButton, ADoubleTapEntersTheGameOnce) {
  ScenarioRun run("double_tap");
  ASSERT_EQ(run.exit_code(), 0) << run.log();
  const json pressed = run.dump("pressed");
  EXPECT_EQ(pressed["scene"], "menu") << "the press bounce runs first";
  EXPECT_EQ(pressed["state"]["menu_ready"], false);
  const json entering = run.dump("entering");
  EXPECT_EQ(entering["scene"], "game");
  EXPECT_EQ(entering["state"]["menu_ready"], false) << "until 100 ms after the change";
  const json in_game = run.dump("in_game");
  EXPECT_EQ(in_game["scene"], "game");
  EXPECT_EQ(in_game["state"]["menu_ready"], true);
  EXPECT_EQ(in_game["state"]["returned_to_menu"], true);
  EXPECT_EQ(sound_ops(in_game, "play", 0, "button_start").size(), 1u);
  // The ad manager was asked for the placement once (its pacing clock started).
  EXPECT_TRUE(in_game["state"]["lib_ads"]["clocks"].contains("play_button"));
}

// The toggle changes its face at the tap but touches the sound only when its bounce ends. Dumps
// from one run list the sounds requested so far, so the counts below are running totals.
TEST(MusicToggle, OffPausesChannelOneAfterTheBounceAndTheStateOutlivesTheGame) {
  ScenarioRun run("music_toggle");
  ASSERT_EQ(run.exit_code(), 0) << run.log();
  const json bouncing = run.dump("bouncing");
  const json* toggle = find_node(bouncing["display"], "music_toggle");
  ASSERT_NE(toggle, nullptr);
  EXPECT_FALSE((*toggle)["children"][0]["visible"]) << "the off face shows at once";
  EXPECT_TRUE((*toggle)["children"][1]["visible"]);
  EXPECT_TRUE(sound_ops(bouncing, "pause", 1).empty()) << "not before the bounce ends";

  const json off = run.dump("off");
  ASSERT_EQ(sound_ops(off, "pause", 1).size(), 1u);
  const auto button_after = sound_ops(off, "play", 0, "button");
  ASSERT_EQ(button_after.size(), 1u);
  // Equal times show that the click and the pause are requested in the same step, at the end of
  // the bounce.
  EXPECT_EQ(button_after[0]["t"], sound_ops(off, "pause", 1)[0]["t"]);

  const json in_game = run.dump("in_game");
  EXPECT_EQ(in_game["scene"], "game");
  EXPECT_EQ(in_game["state"]["music_on"], false);
  EXPECT_TRUE(sound_ops(in_game, "resume", 1).empty()) << "the music stays off in the game";

  const json back = run.dump("back_in_menu");
  EXPECT_EQ(back["scene"], "menu");
  toggle = find_node(back["display"], "music_toggle");
  ASSERT_NE(toggle, nullptr);
  EXPECT_TRUE((*toggle)["children"][1]["visible"]) << "still off";
  EXPECT_TRUE(sound_ops(back, "resume", 1).empty());

  const json on = run.dump("on");
  EXPECT_EQ(sound_ops(on, "resume", 1).size(), 1u);

  // On, off, on inside one bounce: one application, of the final state.
  const json twice = run.dump("twice");
  // Running totals: the one pause is the earlier off, resumes go from 1 to 2, and clicks grow by 1
  // however many taps fell inside the bounce.
  EXPECT_EQ(sound_ops(twice, "pause", 1).size(), 1u) << "no pause for the intermediate off";
  EXPECT_EQ(sound_ops(twice, "resume", 1).size(), 2u);
  EXPECT_EQ(sound_ops(twice, "play", 0, "button").size(), sound_ops(on, "play", 0, "button").size() + 1);
}

// Walks the reminder through its life. Choice 1 with a time means not rated yet, and the two days
// count from that time; choice 2 means rated and ends the reminders. The first run stores choice 1
// too, so a new player gets the same delay as one who asked to be reminded later.
TEST(RateReminder, ComesOnReturnsTwoDaysAfterTheFirstRunUntilRated) {
  ScenarioRun run("rate_reminder");
  ASSERT_EQ(run.exit_code(), 0) << run.log();
  EXPECT_EQ(alert_titles(run.dump("first_showing")), (std::vector<std::string>{"Notice"}));
  EXPECT_EQ(run.dump("first_showing")["files"]["options.data"],
            "rate_dialog_choice<=>1~rate_dialog_first_show_date<=>1767225600~");
  EXPECT_TRUE(run.dump("day_0")["open_alert"].is_null());
  EXPECT_TRUE(run.dump("day_1")["open_alert"].is_null()) << "one day is not enough";
  const json day2 = run.dump("day_2");
  ASSERT_FALSE(day2["open_alert"].is_null());
  EXPECT_EQ(day2["open_alert"]["title"], "Rate Tavimo");
  EXPECT_EQ(day2["open_alert"]["message"],
            "If you enjoy using Tavimo, would you mind taking a moment to rate it? It wouldn't take more than a "
            "minute. Thanks for your support!");
  EXPECT_EQ(day2["open_alert"]["buttons"], (json{"Rate", "Remind me later"}));

  const json later = run.dump("later");
  // "Remind me later" stores choice 1 with the time of the answer.
  const std::string record = later["files"]["options.data"];
  ASSERT_TRUE(record.starts_with("rate_dialog_choice<=>1~rate_dialog_first_show_date<=>")) << record;
  // rfind finds the last separator, before the time, and + 3 steps over it; stoll then stops at
  // the closing ~. From rate_dialog_first_show_date<=>1767225600~ it reads 1767225600.
  const int64_t stored = std::stoll(record.substr(record.rfind("<=>") + 3));
  // The moment of the answer is not dumped, so it is held between the clocks of the dumps before
  // and after it.
  EXPECT_GE(stored, day2["wallclock"].get<int64_t>());
  EXPECT_LE(stored, later["wallclock"].get<int64_t>());
  EXPECT_TRUE(later["urls"].empty());
  // Day 3 is one day after the answer and day 4 is two, because the delay restarted on day 2.
  EXPECT_TRUE(run.dump("day_3")["open_alert"].is_null()) << "put off for two more days";
  EXPECT_EQ(run.dump("day_4")["open_alert"]["title"], "Rate Tavimo");

  const json rated = run.dump("rated");
  EXPECT_EQ(rated["urls"], (json{"https://play.google.com/store/apps/details?id=com.mirovak.tavimo"}));
  EXPECT_TRUE(rated["files"]["options.data"].get<std::string>().starts_with("rate_dialog_choice<=>2~"));
  const json after = run.dump("after_rate");
  // Shows the player did come back to the menu, so the empty list below means the reminder was
  // held back and not merely too early.
  EXPECT_EQ(after["state"]["returned_to_menu"], true);
  EXPECT_TRUE(after["alerts"].empty()) << "never again";
}

// The reminder is already due when this menu first shows, yet nothing opens until the menu is
// returned to.
TEST(RateReminder, ADueReminderWaitsForAReturnToTheMenu) {
  ScenarioRun run("first_showing_after_restart");
  ASSERT_EQ(run.exit_code(), 0) << run.log();
  EXPECT_TRUE(run.dump("first_showing")["alerts"].empty());
  EXPECT_EQ(run.dump("returned")["open_alert"]["title"], "Rate Tavimo");
}

TEST(PrivacyLink, AsksBeforeOpeningThePolicyPage) {
  ScenarioRun run("privacy_link");
  ASSERT_EQ(run.exit_code(), 0) << run.log();
  const json asking = run.dump("asking");
  EXPECT_EQ(asking["open_alert"]["title"], "Confirm");
  EXPECT_EQ(asking["open_alert"]["message"], "Would you like to visit our Privacy Policy webpage?");
  EXPECT_EQ(asking["open_alert"]["buttons"], (json{"No", "Yes"}));
  const json opened = run.dump("opened");
  EXPECT_EQ(opened["urls"].size(), 1u) << "\"No\" opened nothing";
  EXPECT_TRUE(opened["urls"][0].get<std::string>().ends_with("/privacy-policy.shtml"));
}

TEST(PrivacyLink, WithTheGateOnTheAdultQuestionComesFirst) {
  ScenarioRun run("privacy_gate");
  ASSERT_EQ(run.exit_code(), 0) << run.log();
  const json gate = run.dump("gate");
  ASSERT_FALSE(gate["open_alert"].is_null());
  EXPECT_NE(gate["open_alert"]["title"], "Confirm");
  EXPECT_EQ(alert_titles(gate).size(), 2u);
}

// Three sums of five answers each; the scenario's first answer (button 1) is wrong, which shuts
// the gate for a minute; after it three right answers lead on to the page.
TEST(PrivacyLink, AWrongAnswerShutsTheGateForAMinuteAndTheRightAnswersOpenThePage) {
  ScenarioRun run("gate_odds");
  ASSERT_EQ(run.exit_code(), 0) << run.log();
  // Turns a question into the label of its right button: "12 + 7 = ?" gives "19". A message of
  // another form gives an empty string, which the loop below treats as a failure.
  const auto sum_of = [](const json& alert) {
    std::smatch m;
    // smatch keeps iterators into the string it matched, so the message needs a variable that
    // lives as long as m is read.
    const std::string message = alert["message"];
    return std::regex_match(message, m, std::regex(R"((\d+) \+ (\d+) = \?)"))
               ? std::to_string(std::stoi(m[1]) + std::stoi(m[2]))
               : std::string();
  };
  for (const char* name : {"first", "q1", "q2", "q3"}) {
    const json alert = run.dump(name)["open_alert"];
    ASSERT_FALSE(alert.is_null()) << name;
    EXPECT_EQ(alert["title"], "Adult Verification") << name;
    ASSERT_FALSE(sum_of(alert).empty()) << name << ": " << alert["message"];
    ASSERT_EQ(alert["buttons"].size(), 6u) << name;
    EXPECT_EQ(alert["buttons"][5], "Cancel") << name;
    EXPECT_TRUE(run.dump(name)["urls"].empty()) << name;
  }
  // Tests the script's own premise: it presses button 1, and were that the right sum, the gate
  // would not shut.
  EXPECT_NE(run.dump("first")["open_alert"]["buttons"][0], sum_of(run.dump("first")["open_alert"]))
      << "the scenario's first answer is a wrong one";
  for (const char* name : {"shut", "still_shut"}) {
    const json alert = run.dump(name)["open_alert"];
    ASSERT_FALSE(alert.is_null()) << name;
    EXPECT_EQ(alert["message"], "Please ask a grown-up to help you.") << name;
    EXPECT_EQ(alert["buttons"], (json{"OK"})) << name;
  }
  EXPECT_EQ(run.dump("confirm")["open_alert"]["title"], "Confirm");
  const json opened = run.dump("opened");
  ASSERT_EQ(opened["urls"].size(), 1u);
  EXPECT_TRUE(opened["urls"][0].get<std::string>().ends_with("/privacy-policy.shtml"));
}

TEST(ImageSuffix, FromTheScreen) {
  ScenarioRun hd("screen_hd");
  ASSERT_EQ(hd.exit_code(), 0) << hd.log();
  EXPECT_EQ(hd.dump("menu")["state"]["suffix"], "-hd");
  EXPECT_TRUE(std::filesystem::exists(hd.path("menu.png")));
  ScenarioRun plain("screen_plain");
  ASSERT_EQ(plain.exit_code(), 0) << plain.log();
  EXPECT_EQ(plain.dump("menu")["state"]["suffix"], "");
}

// A finger is down when the question opens. If its press lived on, letting go could start the
// game, or the next tap could be lost; the scene and the Confirm alert rule out both.
TEST(MenuBackKey, AFingerHeldWhenTheQuestionOpensIsLetGoAndTheNextTapWorks) {
  ScenarioRun run("held_finger_alert");
  ASSERT_EQ(run.exit_code(), 0) << run.log();
  const json asking = run.dump("asking");
  EXPECT_EQ(asking["open_alert"]["title"], "Confirmation");
  const json after = run.dump("after");
  EXPECT_EQ(after["scene"], "menu") << "the cancelled press never started the game";
  ASSERT_FALSE(after["open_alert"].is_null()) << "the first tap after the question reached the privacy link";
  EXPECT_EQ(after["open_alert"]["title"], "Confirm");
}

}  // namespace
}  // namespace tavimo
