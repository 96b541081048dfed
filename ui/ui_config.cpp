/*
 * Keeps the app's hooks as run-local state and routes debug lines through them, falling back to
 * stdout.
 */
#include "ui/ui_config.h"

#include <iostream>

#include "ui/run_local.h"

namespace tavimo {

void set_toolkit_config(ToolkitConfig config) { ui_detail::run_local<ToolkitConfig>() = std::move(config); }

const ToolkitConfig& toolkit_config() {
  // Static, so the reference returned without an engine stays valid, and debug_on then reads an
  // empty hook as off.
  static const ToolkitConfig none;
  if (!eng::Engine::exists()) return none;
  return ui_detail::run_local<ToolkitConfig>();
}

namespace ui_detail {

bool debug_on() {
  const auto& config = toolkit_config();
  return config.debug && config.debug();
}

void debug_print(const std::string& line) {
  if (!debug_on()) return;
  const auto& config = toolkit_config();
  if (config.print) {
    config.print(line);
  } else {
    std::cout << line << std::endl;
  }
}

}  // namespace ui_detail
}  // namespace tavimo
