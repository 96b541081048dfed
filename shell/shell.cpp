/*
 * Keeps a pointer to the one live Shell, set by the constructor and cleared by the destructor,
 * through which free functions reach the run's settings and services, and dumps the shell's state
 * followed by what registered providers add.
 */
#include "shell/shell.h"

#include <stdexcept>

#include "engine/core/errors.h"
#include "engine/scene/letterbox.h"

namespace tavimo {

namespace {
Shell* g_shell = nullptr;
}

Shell::Shell(Settings loaded) : settings(std::move(loaded)) {
  // A throw here skips the destructor, so the first shell stays registered.
  if (g_shell) throw std::logic_error("one app per run");
  g_shell = this;
}

Shell::~Shell() {
  g_shell = nullptr;
  if (handler_installed_) eng::Errors::instance().clear_handler();
}

Shell* Shell::current() { return g_shell; }

nlohmann::json Shell::shell_state() const {
  nlohmann::json j = {
      {"suffix", suffix},
      {"console", {{"enabled", console && console->enabled}, {"lines", console ? console->lines.size() : 0}}},
  };
  for (const auto& [id, provider] : providers_) provider(j);
  return j;
}

// Ids count up from 1 and are not reused after a removal, so a stale id cannot remove a later
// provider.
int Shell::add_state_provider(StateProvider provider) {
  providers_[++last_provider_] = std::move(provider);
  return last_provider_;
}

void Shell::remove_state_provider(int id) { providers_.erase(id); }

std::string suffix_for_scale(double scale_factor) { return eng::image_suffix_for(scale_factor); }

std::string suffix() {
  Shell* shell = Shell::current();
  return shell ? shell->suffix : "";
}

}  // namespace tavimo
