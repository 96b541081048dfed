/*
 * Ties one Shell to the current run: the constructor enters it in the run's locals, run_shell
 * finds it there for the free functions, and the destructor takes it out again.
 */
#include "shell/shell.h"

#include <stdexcept>

#include "engine/core/errors.h"
#include "engine/core/run_context.h"
#include "engine/scene/letterbox.h"

namespace tavimo {

namespace {
// The run's services, in the run's bag.
struct RunShell {
  Shell* shell = nullptr;
};
}  // namespace

Shell::Shell(Settings loaded) : settings(std::move(loaded)) {
  RunShell& slot = eng::RunContext::get().locals.get<RunShell>();
  // Refuses a second Shell while the first is registered, which keeps run_shell unambiguous.
  if (slot.shell) throw std::logic_error("one app per run");
  slot.shell = this;
}

Shell::~Shell() {
  eng::RunContext* run = eng::RunContext::find();
  if (!run) return;
  // Clears the slot only if it still names this object.
  if (auto* slot = run->locals.find<RunShell>(); slot && slot->shell == this) slot->shell = nullptr;
  if (handler_installed_) run->errors.clear_handler();
}

Shell* run_shell() {
  eng::RunContext* run = eng::RunContext::find();
  const RunShell* slot = run ? run->locals.find<RunShell>() : nullptr;
  return slot ? slot->shell : nullptr;
}

nlohmann::json Shell::shell_state() const {
  nlohmann::json j = {
      {"suffix", suffix},
      {"console", {{"enabled", console && console->enabled}, {"lines", console ? console->lines.size() : 0}}},
  };
  // Providers run in the order they were added and write into the same object, so a later one can
  // replace an earlier key.
  for (const auto& [id, provider] : providers_) provider(j);
  return j;
}

// Ids count up from 1 and are not reused, so an old id cannot remove a newer provider.
int Shell::add_state_provider(StateProvider provider) {
  providers_[++last_provider_] = std::move(provider);
  return last_provider_;
}

void Shell::remove_state_provider(int id) { providers_.erase(id); }

std::string suffix_for_scale(double scale_factor) { return eng::image_suffix_for(scale_factor); }

std::string suffix() {
  Shell* shell = run_shell();
  return shell ? shell->suffix : "";
}

}  // namespace tavimo
