#pragma once
#include <nlohmann/json.hpp>

#include "engine/context/engine.h"

namespace eng {

// A file as dumps show it: relative to the run's folder that holds it ("sfx/eat.mp3",
// "temp/1.jpg", "documents/icon.png"), so dumps of one scenario compare equal wherever it ran.
std::string dump_path(const System& system, const std::string& path);
// The display tree in drawing order, as the scenario dump shows it.
nlohmann::json dump_node(const Node& node, const System* system = nullptr);
// The whole run as one JSON object; `state` is the game's shared state.
nlohmann::json dump_run(Engine& engine, const nlohmann::json& state);
// The documents folder: text files with their content, other files with their size.
nlohmann::json dump_files(const std::string& dir);

}  // namespace eng
