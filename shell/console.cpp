/*
 * Shows log lines as text on the stage. start makes a fresh group, print adds a line below the
 * last one and moves the whole group so that the newest line rests on the bottom edge, and stop
 * removes everything. Nothing is printed before start or after stop.
 */
#include "shell/console.h"

#include <cmath>
#include <cstdio>

#include "engine/context/engine.h"
#include "shell/shell.h"
#include "shell/utils.h"

namespace tavimo {

namespace {

// Rounds to the nearest whole number, halves away from zero: 0.5 gives 127.5 and so 128.
int channel_255(float v) { return static_cast<int>(std::lround(v * 255)); }

}  // namespace

Console::Console() : console_height(eng::engine().visible().height()) {}

Console::~Console() {
  if (eng::Engine::exists()) stop();
}

void Console::start(const ConsoleOptions& options) {
  if (options.height) console_height = *options.height;
  if (options.font_color) font_color = *options.font_color;
  if (options.font_size) font_size = *options.font_size;
  if (options.terminal) terminal = *options.terminal;
  // Removes the group and lines of an earlier start. Options left out keep their previous values.
  stop();
  auto& e = eng::engine();
  group = eng::Group::create();
  group->name = "console";
  group->set_layer(eng::stage_layer::kConsole);
  e.stage->insert(group);
  lines.clear();
  enabled = true;
  // The lines stay on the visible left and bottom edges when the screen changes its size.
  e.relayout.add(group->id(), [this] {
    const eng::Bounds v = eng::engine().visible();
    for (auto& line : lines) line->x = v.x_min;
    if (!lines.empty()) group->y = v.y_max - (lines.back()->y + lines.back()->height);
  });
}

void Console::stop() {
  enabled = false;
  for (auto& line : lines) line->remove_self();
  lines.clear();
  if (group) group->remove_self();
  group.reset();
}

void Console::print(const std::string& text, std::optional<eng::Color> color) {
  if (!enabled || !group) return;
  auto& e = eng::engine();
  if (terminal) {
    char t[32];
    std::snprintf(t, sizeof t, "%g", e.now_ms() / 1000.0);
    debug_print(std::string("> (") + t + "): " + text);
  }
  const eng::Bounds v = e.visible();
  const eng::Color c = color.value_or(font_color);
  auto line = eng::Text::create("> " + text, font_size, c, v.width(), true);
  line->name = "console_line";
  line->set_reference_point(eng::RefPoint::TopLeft);
  line->x = v.x_min;
  line->y = lines.empty() ? v.y_min : lines.back()->y + lines.back()->height;
  group->insert(line);
  lines.push_back(line);
  // The recorder keeps the entry even after its line is dropped from the screen below.
  e.recorder.console.push_back(
      {{"t", e.now_ms()}, {"text", text}, {"color", {channel_255(c.r), channel_255(c.g), channel_255(c.b)}}});

  e.stage->to_front(*group);
  // Bottom-left corner of the group on the visible bottom-left corner.
  group->x = 0;
  group->y = v.y_max - (line->y + line->height);
  const float area_top = v.y_max - console_height;
  while (!lines.empty() && lines.front()->y + group->y < area_top) {
    lines.front()->remove_self();
    lines.erase(lines.begin());
  }
}

Console* console() {
  Shell* app = run_shell();
  return app ? app->console.get() : nullptr;
}

}  // namespace tavimo
