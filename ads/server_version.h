#pragma once
// Versions the maker's server hands out are echoed back on the next request, so only a plain
// count may pass: a server must not be able to plant an identifier that the game repeats.
#include <cstdint>

#include <nlohmann/json.hpp>

namespace tavimo {

inline constexpr int64_t kMaxServerVersion = 2147483647;  // 2^31 - 1

// A whole number from 0 to 2^31 - 1 (a JSON number, possibly written as 7.0); anything else,
// texts included, gives 0.
int64_t server_version(const nlohmann::json& value);

}  // namespace tavimo
