#pragma once
#include <nlohmann/json.hpp>

#include "engine/engine.h"

namespace eng {

// The display tree in drawing order, as the scenario dump shows it.
nlohmann::json dump_node(const Node& node);
// The whole run as one JSON object; `state` is the game's shared state.
nlohmann::json dump_run(Engine& engine, const nlohmann::json& state);
// The documents folder: text files with their content, other files with their size.
nlohmann::json dump_files(const std::string& dir);

}  // namespace eng
