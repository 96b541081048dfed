#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>

#include "tests/ui/ui_test_support.h"
#include "ui/parental_gate.h"

namespace tavimo::testing {
namespace {

class GateTest : public UiTest {
 protected:
  parental_gate::DialogOptions counting() {
    return {.success_callback = [this] { ++successes; }, .fail_callback = [this] { ++failures; }};
  }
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

TEST_F(GateTest, QuestionsAreSumsOfOneToTenWithAWrongAnswerInRandomOrder) {
  set_debug(false, true);
  const std::regex question(R"((\d+) \+ (\d+) = \?)");
  int correct_first = 0;
  const int n = 400;
  for (int i = 0; i < n; ++i) {
    parental_gate::show_dialog(counting());
    const auto* alert = e->alerts.top();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title, "Adult Verification");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(alert->message, m, question)) << alert->message;
    const int a = std::stoi(m[1]), b = std::stoi(m[2]);
    EXPECT_TRUE(a >= 1 && a <= 10 && b >= 1 && b <= 10) << alert->message;
    ASSERT_EQ(alert->buttons.size(), 3u);
    EXPECT_EQ(alert->buttons[2], "Cancel");
    const int first = std::stoi(alert->buttons[0]), second = std::stoi(alert->buttons[1]);
    const int sum = a + b;
    ASSERT_TRUE(first == sum || second == sum);
    const int wrong = first == sum ? second : first;
    EXPECT_NE(wrong, sum);
    EXPECT_GE(wrong, 2);
    EXPECT_LE(wrong, 30);
    EXPECT_LE(std::abs(wrong - sum), 10);
    if (first == sum) ++correct_first;
    // Alternate the answers: right, wrong, Cancel, dismissed.
    const int before_s = successes, before_f = failures;
    switch (i % 4) {
      case 0:
        e->alerts.answer(first == sum ? 1 : 2);
        break;
      case 1:
        e->alerts.answer(first == sum ? 2 : 1);
        break;
      case 2:
        e->alerts.answer(3);
        break;
      case 3:
        e->alerts.dismiss();
        break;
    }
    EXPECT_EQ(successes - before_s, i % 4 == 0 ? 1 : 0) << i;
    EXPECT_EQ(failures - before_f, i % 4 == 0 ? 0 : 1) << i;
  }
  EXPECT_GT(correct_first, n * 2 / 5);
  EXPECT_LT(correct_first, n * 3 / 5);
}

// Neither "pick the smaller" nor "pick the larger" can pass more than about half the time, for
// any sum: the wrong answer lies below or above with equal chance, over many runs and seeds.
TEST_F(GateTest, TheWrongAnswerIsBelowOrAboveWithEqualChance) {
  const std::regex question(R"((\d+) \+ (\d+) = \?)");
  int below = 0, total = 0;
  std::map<int, std::pair<int, int>> by_sum;  // sum -> (below, above)
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    start_engine();
    e->random.seed(seed);
    set_debug(false, true);
    for (int i = 0; i < 200; ++i) {
      parental_gate::show_dialog(counting());
      const auto* alert = e->alerts.top();
      ASSERT_NE(alert, nullptr);
      std::smatch m;
      ASSERT_TRUE(std::regex_match(alert->message, m, question)) << alert->message;
      const int sum = std::stoi(m[1]) + std::stoi(m[2]);
      const int first = std::stoi(alert->buttons[0]), second = std::stoi(alert->buttons[1]);
      ASSERT_TRUE(first == sum || second == sum);
      const int wrong = first == sum ? second : first;
      ASSERT_NE(wrong, sum) << alert->message;
      ASSERT_TRUE(wrong >= 2 && wrong <= 30) << alert->message << " wrong " << wrong;
      ++total;
      if (wrong < sum) {
        ++below;
        ++by_sum[sum].first;
      } else {
        ++by_sum[sum].second;
      }
      e->alerts.answer(3);
    }
  }
  EXPECT_GT(below, total * 46 / 100);
  EXPECT_LT(below, total * 54 / 100);
  // Every sum that can have a smaller wrong answer gets both kinds.
  for (const auto& [sum, counts] : by_sum) {
    if (sum < 3) continue;
    EXPECT_GT(counts.first, 0) << "sum " << sum;
    EXPECT_GT(counts.second, 0) << "sum " << sum;
  }
}

TEST_F(GateTest, CallbacksRunFromTheAnswerNotTheCall) {
  set_debug(false, true);
  parental_gate::show_dialog(counting());
  EXPECT_EQ(successes + failures, 0);
  ASSERT_TRUE(e->alerts.is_open());
  e->alerts.answer(3);
  EXPECT_EQ(failures, 1);
  // Without callbacks the question still shows and the answer does nothing.
  parental_gate::show_dialog(parental_gate::DialogOptions{});
  ASSERT_TRUE(e->alerts.is_open());
  EXPECT_TRUE(e->alerts.answer(1));
  EXPECT_EQ(successes + failures, 1);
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
