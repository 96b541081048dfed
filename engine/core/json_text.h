#pragma once
// JSON texts from outside the program (a server, saved files, the build's settings) are read
// with a nesting limit: a deeper text is refused as a whole, so nothing recursive that later
// copies, compares or writes the value can run out of stack on it.
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace eng {

inline constexpr int kJsonMaxDepth = 32;

// The value of a complete JSON text whose arrays and objects nest at most max_depth deep
// (a bare scalar is depth 0, "[]" depth 1); nothing when the text is invalid or deeper.
// The parse itself does not recurse, whatever the input.
std::optional<nlohmann::json> parse_json_bounded(std::string_view text, int max_depth = kJsonMaxDepth);

}  // namespace eng
