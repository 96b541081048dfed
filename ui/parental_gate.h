#pragma once
// The adult question in front of actions that lead out of the app.
#include <functional>
#include <optional>

namespace tavimo::parental_gate {

struct DialogOptions {
  std::function<void()> success_callback;
  std::function<void()> fail_callback;
};

// Three two-digit sums in a row, five answers each in random order: a child who taps at random
// passes one try in 125. A wrong answer shuts the gate for a minute of the game's clock; a
// guarded action meanwhile only says to ask a grown-up.
inline constexpr int kQuestions = 3;
inline constexpr int kAnswers = 5;
inline constexpr double kShutMs = 60'000;

// Returns at once; the callbacks run from the alerts' answers. With the gate off (the setting
// `parental_gate`, read once per run), success_callback runs before the call returns.
void show_dialog(const DialogOptions& options);
void show_dialog(const std::optional<DialogOptions>& options = std::nullopt);

}  // namespace tavimo::parental_gate
