// With the adult question on, every action that leads out of the app asks it first: the
// privacy link, the rating reminder's "Rate", the notice's "See details" and the promotion
// offer's "Yes".
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "ads/crosspromo.h"
#include "ads/eu_policy.h"
#include "engine/platform/files.h"
#include "engine/platform/system.h"
#include "shell/database.h"
#include "shell/load_save.h"
#include "tests/shell/shell_fixture.h"
#include "ui/parental_gate.h"

namespace tavimo {
namespace {

using nlohmann::json;
using testing::AppRun;
using testing::RunOptions;

enum class Exit { PrivacyLink, Rate, Details, Offer };
enum class Answer { Right, Wrong, Cancel, Dismiss, NoGate };

const char* to_string(Exit x) {
  switch (x) {
    case Exit::PrivacyLink:
      return "PrivacyLink";
    case Exit::Rate:
      return "Rate";
    case Exit::Details:
      return "SeeDetails";
    case Exit::Offer:
      return "OfferYes";
  }
  return "?";
}
const char* to_string(Answer a) {
  switch (a) {
    case Answer::Right:
      return "RightAnswer";
    case Answer::Wrong:
      return "WrongAnswer";
    case Answer::Cancel:
      return "Cancel";
    case Answer::Dismiss:
      return "Dismissed";
    case Answer::NoGate:
      return "GateOff";
  }
  return "?";
}

struct Case {
  Exit exit;
  Answer answer;
};

class LeavingTheApp : public ::testing::TestWithParam<Case> {
 protected:
  LeavingTheApp()
      : run_(RunOptions{.settings = {{"parental_gate", GetParam().answer == Answer::NoGate ? "false" : "true"}},
                        .start = false}) {}

  eng::Engine& e() { return run_.e(); }
  const eng::AlertRecord* top() { return e().alerts.top(); }

  // Brings the run to the alert whose button leads out and presses that button; returns the
  // address the button leads to.
  std::string press_exit() {
    switch (GetParam().exit) {
      case Exit::PrivacyLink:
        start();
        e().alerts.answer(1);  // the notice: "Close message"
        run_.wait(500);
        run_.tap(160, 358);
        return run_.app->settings.privacy_site + "/privacy-policy.shtml";
      case Exit::Rate: {
        start();
        e().alerts.answer(1);  // the notice: "Close message"
        run_.wait(500);
        run_.tap(247, 314);  // into the game
        run_.wait(800);
        e().clock.jump_wall_seconds(2 * 86400);
        run_.key("back");  // back to the menu, two days after the first run
        run_.wait(500);
        expect_top("Rate Tavimo");
        e().alerts.answer(1);
        return run_.app->settings.ReviewURL;
      }
      case Exit::Details:
        start();
        expect_top("Notice");
        e().alerts.answer(2);
        return eu_policy::details_url();
      case Exit::Offer: {
        // The notice closed earlier, and a saved list that offers its one game.
        EXPECT_TRUE(Save({{"is_first_run", 0}}, eu_policy::kPolicyFile));
        const CrossPromoGame game{"g1",
                                  "Game 1",
                                  "store.example/g1",
                                  "cdn.example/icons/g1.png",
                                  "cdn.example/icons/g1-hd.png",
                                  "cdn.example/icons/g1-xhd.png",
                                  true};
        EXPECT_TRUE(Save(CrossPromo::games_record({game}), kCrossPromoFile));
        EXPECT_TRUE(Save({{"version", 1}, {"cross_dialog", 1}, {"last_update", e().clock.wall_seconds()}},
                         kCrossPromoVersionFile));
        const auto icon = eng::files::read_file(std::string(TAVIMO_RESOURCE_DIR) + "/cross/pizza.png");
        EXPECT_TRUE(icon && eng::files::write_file_atomic(run_.documents() + "/g1.png", *icon));
        start();
        expect_top("Game 1");
        e().alerts.answer(2);
        // Over https, as the maker's server of the shipped settings is.
        return "https://store.example/g1";
      }
    }
    return "";
  }

  void start() {
    eng::guarded("start", [&] { run_.app->start(); });
    run_.wait(100);
  }
  void expect_top(const std::string& title) {
    ASSERT_NE(top(), nullptr) << "no alert, expected " << title;
    EXPECT_EQ(top()->title, title);
  }

  // The open question's right button, 0 when none is open.
  int right_button() {
    const eng::AlertRecord* gate = top();
    if (!gate || gate->title != "Adult Verification") return 0;
    std::smatch m;
    const std::string message = gate->message;
    if (!std::regex_match(message, m, std::regex(R"((\d+) \+ (\d+) = \?)"))) return 0;
    const std::string sum = std::to_string(std::stoi(m[1]) + std::stoi(m[2]));
    const auto at = std::find(gate->buttons.begin(), gate->buttons.end(), sum);
    return at == gate->buttons.end() ? 0 : static_cast<int>(at - gate->buttons.begin()) + 1;
  }

  // Answers the adult questions (every one right, or the first as asked); false when none is open.
  bool answer_gate(Answer answer) {
    const int right = right_button();
    if (!right) return false;
    const int cancel = static_cast<int>(top()->buttons.size());
    switch (answer) {
      case Answer::Right:
        for (int q = 0; q < parental_gate::kQuestions; ++q)
          if (!e().alerts.answer(right_button())) return false;
        break;
      case Answer::Wrong:
        e().alerts.answer(right % (cancel - 1) + 1);
        break;
      case Answer::Cancel:
        e().alerts.answer(cancel);
        break;
      case Answer::Dismiss:
        e().alerts.dismiss();
        break;
      case Answer::NoGate:
        break;
    }
    return true;
  }

  AppRun run_;
};

TEST_P(LeavingTheApp, OnlyARightAnswerLeads) {
  const Case c = GetParam();
  const std::string address = press_exit();
  ASSERT_FALSE(address.empty());
  if (c.answer == Answer::NoGate) {
    EXPECT_FALSE(answer_gate(c.answer)) << "no question with the gate off";
  } else {
    EXPECT_TRUE(e().system.opened_urls().empty()) << "left before the question was answered";
    ASSERT_TRUE(answer_gate(c.answer)) << "no adult question";
  }
  const bool leads = c.answer == Answer::Right || c.answer == Answer::NoGate;
  if (c.exit == Exit::PrivacyLink) {
    // Past the question, the link still asks whether to visit the page.
    if (leads) {
      expect_top("Confirm");
      e().alerts.answer(2);
    } else {
      EXPECT_FALSE(e().alerts.is_open());
    }
  }
  if (leads) {
    EXPECT_EQ(e().system.opened_urls(), std::vector<std::string>{address});
  } else {
    EXPECT_TRUE(e().system.opened_urls().empty());
  }
  if (c.exit == Exit::Rate) {
    // Rated only when the store page opened; a failed question stores nothing.
    EXPECT_EQ(database::getRateDialog().choice, leads ? 2 : 1);
  }
  if (c.exit == Exit::Details) {
    EXPECT_EQ(eu_policy::load_eu_privacy(), 1) << "the notice comes back";
  }
}

std::vector<Case> all_cases() {
  std::vector<Case> out;
  for (Exit x : {Exit::PrivacyLink, Exit::Rate, Exit::Details, Exit::Offer})
    for (Answer a : {Answer::Right, Answer::Wrong, Answer::Cancel, Answer::Dismiss, Answer::NoGate})
      out.push_back({x, a});
  return out;
}

INSTANTIATE_TEST_SUITE_P(EveryWayOut, LeavingTheApp, ::testing::ValuesIn(all_cases()), [](const auto& p) {
  return std::string(to_string(p.param.exit)) + "_" + to_string(p.param.answer);
});

}  // namespace
}  // namespace tavimo
