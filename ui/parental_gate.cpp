#include "ui/parental_gate.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/translations.h"
#include "engine/context/engine.h"
#include "ui/run_local.h"
#include "ui/ui_config.h"

namespace tavimo::parental_gate {
namespace {

// The setting as it was when the gate was first used in this run, and until when a wrong
// answer keeps it shut.
struct GateState {
  std::optional<bool> parental_gate_on;
  double shut_until_ms = 0;
};

GateState& state() { return ui_detail::run_local<GateState>(); }

bool gate_on() {
  auto& s = state();
  if (!s.parental_gate_on) {
    const auto& config = toolkit_config();
    s.parental_gate_on = config.parental_gate && config.parental_gate();
  }
  return *s.parental_gate_on;
}

struct Question {
  std::string text;
  std::vector<std::string> buttons;  // the answers, then "Cancel"
  int correct_button = 0;
};

// a + b with both from 10 to 49. The wrong answers lie a few ones or tens away, and the right
// one's rank among the five is drawn first, so neither the smallest, the largest nor the middle
// value passes more often than one time in five.
Question draw_question(eng::Engine& e) {
  const int a = e.random_range(10, 49);
  const int b = e.random_range(10, 49);
  const int correct = a + b;
  constexpr std::array<int, 5> kDistances{1, 2, 9, 10, 11};  // below the smallest sum, 20
  const int below = e.random_range(0, kAnswers - 1);
  std::vector<int> answers{correct};
  auto add_side = [&](int count, int sign) {
    std::vector<int> left(kDistances.begin(), kDistances.end());
    for (int i = 0; i < count; ++i) {
      const int k = e.random_range(1, static_cast<int>(left.size())) - 1;
      answers.push_back(correct + sign * left[static_cast<size_t>(k)]);
      left.erase(left.begin() + k);
    }
  };
  add_side(below, -1);
  add_side(kAnswers - 1 - below, +1);

  Question q;
  q.text = std::to_string(a) + " + " + std::to_string(b) + " = ?";
  while (!answers.empty()) {
    const int k = e.random_range(1, static_cast<int>(answers.size())) - 1;
    q.buttons.push_back(std::to_string(answers[static_cast<size_t>(k)]));
    if (answers[static_cast<size_t>(k)] == correct) q.correct_button = static_cast<int>(q.buttons.size());
    answers.erase(answers.begin() + k);
  }
  q.buttons.push_back(eng::tr("Cancel"));
  return q;
}

void fail(const DialogOptions& options) {
  if (options.fail_callback) options.fail_callback();
}

// Asks question `number` (from 1); the last right answer passes.
void ask(const std::shared_ptr<const DialogOptions>& options, int number) {
  auto& e = eng::engine();
  Question q = draw_question(e);
  const int correct_button = q.correct_button;
  const int answers = static_cast<int>(q.buttons.size()) - 1;
  e.show_alert(eng::tr("Adult Verification"), q.text, std::move(q.buttons), [options, number, correct_button,
                                                                    answers](int chosen) {
    if (chosen == correct_button) {
      if (number < kQuestions) {
        ask(options, number + 1);
      } else if (options->success_callback) {
        options->success_callback();
      }
      return;
    }
    // A wrong number shuts the gate; "Cancel" or a dismissed alert only ends this try.
    if (chosen >= 1 && chosen <= answers) state().shut_until_ms = eng::engine().now_ms() + kShutMs;
    fail(*options);
  });
}

}  // namespace

void show_dialog(const DialogOptions& options) {
  if (!gate_on()) {
    if (options.success_callback) options.success_callback();
    return;
  }
  auto& e = eng::engine();
  if (e.now_ms() < state().shut_until_ms) {
    e.show_alert(eng::tr("Adult Verification"), eng::tr("Please ask a grown-up to help you."), {eng::tr("OK")},
                 [options](int) { fail(options); });
    return;
  }
  ask(std::make_shared<const DialogOptions>(options), 1);
}

void show_dialog(const std::optional<DialogOptions>& options) { show_dialog(options.value_or(DialogOptions{})); }

}  // namespace tavimo::parental_gate
