#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <regex>
#include <set>

#include "tests/ui/ui_test_support.h"
#include "ui/parental_gate.h"

namespace tavimo::testing {
namespace {

using parental_gate::kAnswers;
using parental_gate::kQuestions;
using parental_gate::kShutMs;

// A question as it shows, read back from the alert.
struct Shown {
  int a = 0, b = 0;
  std::vector<int> answers;  // the answer buttons' numbers, in order
  int right_button() const {
    for (size_t i = 0; i < answers.size(); ++i)
      if (answers[i] == a + b) return static_cast<int>(i) + 1;
    return 0;
  }
};

class GateTest : public UiTest {
 protected:
  parental_gate::DialogOptions counting() {
    return {.success_callback = [this] { ++successes; }, .fail_callback = [this] { ++failures; }};
  }
  // The open question; fails the test when the top alert is not one.
  Shown shown() {
    Shown s;
    const auto* alert = e->alerts.top();
    EXPECT_NE(alert, nullptr);
    if (!alert) return s;
    EXPECT_EQ(alert->title, "Adult Verification");
    std::smatch m;
    static const std::regex question(R"((\d+) \+ (\d+) = \?)");
    if (!std::regex_match(alert->message, m, question)) {
      ADD_FAILURE() << "not a question: " << alert->message;
      return s;
    }
    s.a = std::stoi(m[1]);
    s.b = std::stoi(m[2]);
    EXPECT_EQ(alert->buttons.size(), static_cast<size_t>(kAnswers + 1));
    EXPECT_EQ(alert->buttons.back(), "Cancel");
    for (size_t i = 0; i + 1 < alert->buttons.size(); ++i) s.answers.push_back(std::stoi(alert->buttons[i]));
    return s;
  }
  bool shut_notice_open() {
    const auto* alert = e->alerts.top();
    return alert && alert->message == "Please ask a grown-up to help you." &&
           alert->buttons == std::vector<std::string>{"OK"};
  }
  void pass_ms(double ms) { e->clock.advance_to(e->clock.now_us() + static_cast<int64_t>(ms * 1000)); }
  int successes = 0, failures = 0;
};

TEST_F(GateTest, GateOffSucceedsAtOnceWithoutAQuestion) {
  // No hook for this run counts as off, like the setting's default.
  parental_gate::show_dialog(counting());
  EXPECT_EQ(successes, 1);
  set_debug(false, false);
  parental_gate::show_dialog(counting());
  parental_gate::show_dialog();  // no options: nothing to call
  EXPECT_EQ(successes, 2);
  EXPECT_EQ(failures, 0);
  EXPECT_TRUE(e->alerts.history().empty());
}

// Two-digit sums a five-year-old cannot do; five different answers near the right one, which
// lands on each button and at each rank among the five about equally often.
TEST_F(GateTest, QuestionsAreTwoDigitSumsWithFiveAnswersInRandomOrder) {
  set_debug(false, true);
  const int n = 2000;
  std::vector<int> at_button(kAnswers + 1), at_rank(kAnswers);
  for (int i = 0; i < n; ++i) {
    parental_gate::show_dialog(counting());
    const Shown s = shown();
    ASSERT_EQ(s.answers.size(), static_cast<size_t>(kAnswers));
    EXPECT_TRUE(s.a >= 10 && s.a <= 49 && s.b >= 10 && s.b <= 49) << s.a << " + " << s.b;
    EXPECT_EQ(std::set<int>(s.answers.begin(), s.answers.end()).size(), s.answers.size()) << "a number twice";
    const int right = s.right_button();
    ASSERT_NE(right, 0) << "the sum is not among the answers";
    for (int v : s.answers) EXPECT_LE(std::abs(v - (s.a + s.b)), 11);
    ++at_button[static_cast<size_t>(right)];
    ++at_rank[static_cast<size_t>(std::count_if(s.answers.begin(), s.answers.end(),
                                                [&](int v) { return v < s.a + s.b; }))];
    e->alerts.answer(kAnswers + 1);  // Cancel
  }
  for (int k = 1; k <= kAnswers; ++k) {
    EXPECT_GT(at_button[static_cast<size_t>(k)], n * 16 / 100) << "button " << k;
    EXPECT_LT(at_button[static_cast<size_t>(k)], n * 24 / 100) << "button " << k;
    EXPECT_GT(at_rank[static_cast<size_t>(k - 1)], n * 16 / 100) << "rank " << k;
    EXPECT_LT(at_rank[static_cast<size_t>(k - 1)], n * 24 / 100) << "rank " << k;
  }
  EXPECT_EQ(failures, n);
  EXPECT_EQ(successes, 0);
}

// How one try ends, for each way of answering: `stop` is the question at which the answer
// differs from the right one (0: all right), `with` what is chosen there.
enum class With { Wrong, Cancel, Dismiss };
struct Try {
  const char* name;
  int stop;
  With with;
  bool passes, shuts;
};

class GateTry : public GateTest, public ::testing::WithParamInterface<Try> {};

TEST_P(GateTry, EndsAsAnswered) {
  set_debug(false, true);
  const Try t = GetParam();
  parental_gate::show_dialog(counting());
  for (int q = 1; q <= kQuestions; ++q) {
    const Shown s = shown();
    ASSERT_NE(s.right_button(), 0);
    EXPECT_EQ(successes + failures, 0) << "the callbacks wait for the last answer";
    if (q != t.stop) {
      ASSERT_TRUE(e->alerts.answer(s.right_button()));
      continue;
    }
    if (t.with == With::Wrong) e->alerts.answer(s.right_button() % kAnswers + 1);
    if (t.with == With::Cancel) e->alerts.answer(kAnswers + 1);
    if (t.with == With::Dismiss) e->alerts.dismiss();
    break;
  }
  EXPECT_FALSE(e->alerts.is_open());
  EXPECT_EQ(successes, t.passes ? 1 : 0);
  EXPECT_EQ(failures, t.passes ? 0 : 1);
  // The next try: shut, or a question again.
  pass_ms(1000);
  parental_gate::show_dialog(counting());
  EXPECT_EQ(shut_notice_open(), t.shuts);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, GateTry,
    ::testing::Values(Try{"all_right", 0, With::Wrong, true, false}, Try{"wrong_first", 1, With::Wrong, false, true},
                      Try{"wrong_second", 2, With::Wrong, false, true}, Try{"wrong_third", 3, With::Wrong, false, true},
                      Try{"cancel_first", 1, With::Cancel, false, false},
                      Try{"cancel_third", 3, With::Cancel, false, false},
                      Try{"dismissed_second", 2, With::Dismiss, false, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(GateTest, AWrongAnswerShutsTheGateForAMinuteOfTheGamesClock) {
  set_debug(false, true);
  parental_gate::show_dialog(counting());
  const double wrong_at = e->now_ms();
  e->alerts.answer(shown().right_button() % kAnswers + 1);
  EXPECT_EQ(failures, 1);
  for (double at : {0.0, 30'000.0, kShutMs - 20}) {
    pass_ms(wrong_at + at - e->now_ms());
    parental_gate::show_dialog(counting());
    ASSERT_TRUE(shut_notice_open()) << at << " ms after";
    EXPECT_TRUE(e->alerts.answer(1));
  }
  EXPECT_EQ(failures, 4) << "OK fails the guarded action";
  EXPECT_EQ(successes, 0);
  pass_ms(wrong_at + kShutMs - e->now_ms());
  parental_gate::show_dialog(counting());
  EXPECT_FALSE(shut_notice_open());
  const Shown s = shown();
  EXPECT_NE(s.right_button(), 0);
}

// The goal for a child tapping at random: through the whole gate less than once an hour. The
// child opens the gate and taps one of the open alert's buttons, each with equal chance, every
// half second, for twenty hours of the game's clock (a run an hour, each starting unshut).
TEST_F(GateTest, RandomMashingPassesLessThanOnceAnHour) {
  std::mt19937 child(2025);
  const int hours = 20;
  int tries = 0;
  for (int hour = 0; hour < hours; ++hour) {
    start_engine();
    set_debug(false, true);
    e->random.seed(static_cast<uint64_t>(hour) + 1);
    while (e->now_ms() < 3600'000) {
      pass_ms(500);
      parental_gate::show_dialog(counting());
      const bool shut = shut_notice_open();
      if (!shut) ++tries;
      while (e->alerts.is_open()) {
        pass_ms(500);
        const int buttons = static_cast<int>(e->alerts.top()->buttons.size());
        const int pick = std::uniform_int_distribution<int>(1, buttons)(child);
        e->alerts.answer(pick);
        if (shut || pick == buttons) break;
      }
      ASSERT_FALSE(e->alerts.is_open());
    }
  }
  EXPECT_GT(tries, 20 * hours) << "the child kept trying";
  EXPECT_LT(successes, hours) << "passes in " << hours << " hours";
  // Each question's answer is one of five: a try passes one time in 125, well beyond 25 to 1.
  EXPECT_LT(successes * 26, tries);
  RecordProperty("passes", successes);
  RecordProperty("tries", tries);
}

// An adult who reads the question passes at the first try, every time.
TEST_F(GateTest, AnAdultPassesAtTheFirstTry) {
  set_debug(false, true);
  for (uint64_t seed = 1; seed <= 50; ++seed) {
    e->random.seed(seed);
    parental_gate::show_dialog(counting());
    for (int q = 0; q < kQuestions; ++q) ASSERT_TRUE(e->alerts.answer(shown().right_button()));
    EXPECT_EQ(successes, static_cast<int>(seed));
  }
  EXPECT_EQ(failures, 0);
}

TEST_F(GateTest, OptionsWithoutCallbacksAskAndDoNothingAfterwards) {
  set_debug(false, true);
  parental_gate::show_dialog(parental_gate::DialogOptions{});
  ASSERT_TRUE(e->alerts.is_open());
  EXPECT_TRUE(e->alerts.answer(shown().right_button() % kAnswers + 1));
  parental_gate::show_dialog();
  ASSERT_TRUE(shut_notice_open());
  EXPECT_TRUE(e->alerts.answer(1));
  EXPECT_EQ(successes + failures, 0);
}

TEST_F(GateTest, SettingIsReadOncePerRun) {
  bool gate = false;
  set_toolkit_config({.parental_gate = [&] { return gate; }});
  parental_gate::show_dialog(counting());
  gate = true;  // too late for this run
  parental_gate::show_dialog(counting());
  EXPECT_EQ(successes, 2);
  EXPECT_FALSE(e->alerts.is_open());
  start_engine();  // a restart reads it again
  set_toolkit_config({.parental_gate = [&] { return gate; }});
  parental_gate::show_dialog(counting());
  EXPECT_TRUE(e->alerts.is_open());
  EXPECT_EQ(successes, 2);
}

}  // namespace
}  // namespace tavimo::testing
