#include "ui/parental_gate.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/translations.h"
#include "engine/context/engine.h"
#include "ui/run_local.h"
#include "ui/ui_config.h"

namespace tavimo::parental_gate {
namespace {

// The setting as it was when the gate was first used in this run.
struct GateState {
  std::optional<bool> parental_gate_on;
};

bool gate_on() {
  auto& s = ui_detail::run_local<GateState>();
  if (!s.parental_gate_on) {
    const auto& config = toolkit_config();
    s.parental_gate_on = config.parental_gate && config.parental_gate();
  }
  return *s.parental_gate_on;
}

}  // namespace

void show_dialog(const DialogOptions& options) {
  if (!gate_on()) {
    if (options.success_callback) options.success_callback();
    return;
  }
  auto& e = eng::engine();
  // The wrong answer lies below or above the right one with equal chance, so that neither
  // "pick the smaller" nor "pick the larger" passes; it stays within 2..30. Below needs a sum of
  // at least 3, so 1 + 1 is drawn again when the side is below.
  int a = e.random_range(1, 10);
  int b = e.random_range(1, 10);
  const bool below = e.random_range(1, 2) == 2;
  while (below && a + b < 3) {
    a = e.random_range(1, 10);
    b = e.random_range(1, 10);
  }
  const int correct = a + b;
  const int wrong = below ? correct - e.random_range(1, std::min(10, correct - 2)) : correct + e.random_range(1, 10);

  std::vector<int> remaining{correct, wrong};
  std::vector<std::string> buttons;
  int correct_button = 0;
  for (int pick = 0; pick < 2; ++pick) {
    const int k = e.random_range(1, static_cast<int>(remaining.size())) - 1;
    buttons.push_back(std::to_string(remaining[k]));
    if (remaining[k] == correct) correct_button = static_cast<int>(buttons.size());
    remaining.erase(remaining.begin() + k);
  }
  buttons.push_back(eng::tr("Cancel"));

  const std::string question = std::to_string(a) + " + " + std::to_string(b) + " = ?";
  e.show_alert(eng::tr("Adult Verification"), question, buttons, [options, correct_button](int chosen) {
    if (chosen == correct_button) {
      if (options.success_callback) options.success_callback();
    } else if (options.fail_callback) {
      options.fail_callback();
    }
  });
}

void show_dialog(const std::optional<DialogOptions>& options) { show_dialog(options.value_or(DialogOptions{})); }

}  // namespace tavimo::parental_gate
