#pragma once
// What the toolkit needs from the app, handed over at start-up so the toolkit does not depend
// on the shell. A hook set in one run is ignored by the next (a restart builds a new engine), so
// a stale hook can never reach a finished run's app.
#include <functional>
#include <string>

namespace tavimo {

struct ToolkitConfig {
  std::function<bool()> debug;          // the setting `debug`; absent: off
  std::function<bool()> parental_gate;  // the setting `parental_gate`; absent: off
  // One line of debug output; absent: stdout.
  std::function<void(const std::string& line)> print;
};

// Installs the hooks for the current run (needs a running engine).
void set_toolkit_config(ToolkitConfig config);
// The current run's hooks; empty hooks when none were set for this run.
const ToolkitConfig& toolkit_config();

namespace ui_detail {
bool debug_on();
// Prints a line through the hook, only when debug is on.
void debug_print(const std::string& line);
}  // namespace ui_detail

}  // namespace tavimo
