#pragma once
// The on-screen console log: lines stacked from the bottom of the visible screen upwards,
// drawn in front of everything else. Only the error handler writes to it, with debug on.
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/node.h"

namespace tavimo {

struct ConsoleOptions {
  std::optional<float> height;
  std::optional<eng::Color> font_color;
  std::optional<float> font_size;
  std::optional<bool> terminal;
};

class Console {
 public:
  Console();  // needs the current run's engine
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  float console_height;  // measured up from the visible bottom edge
  bool enabled = false;
  eng::Color font_color{0, 1, 0, 1};
  float font_size = 8;
  bool terminal = false;            // also write every line to the debug output
  eng::GroupPtr group;              // while started
  std::vector<eng::TextPtr> lines;  // oldest first

  // Clears any earlier lines and starts an empty console.
  void start(const ConsoleOptions& options = {});
  void stop();
  // Adds one line; nothing while not enabled.
  void print(const std::string& text, std::optional<eng::Color> color = std::nullopt);
};

inline constexpr eng::Color kConsoleRed{1, 0, 0, 1};

// The current run's console, nullptr before handleErrors made it.
Console* console();

}  // namespace tavimo
