#pragma once
// The adult question in front of actions that lead out of the app.
#include <functional>
#include <optional>

namespace tavimo::parental_gate {

struct DialogOptions {
  std::function<void()> success_callback;
  std::function<void()> fail_callback;
};

// Returns at once; the callbacks run from the alert's answer. With the gate off (the setting
// `parental_gate`, read once per run), success_callback runs before the call returns.
void show_dialog(const DialogOptions& options);
void show_dialog(const std::optional<DialogOptions>& options = std::nullopt);

}  // namespace tavimo::parental_gate
