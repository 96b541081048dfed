#pragma once
#include <charconv>

namespace eng {

// std::from_chars for a double, with its rules (no leading space or '+', no hex prefix, the
// value untouched on failure). The browser build's libc++ has no floating-point from_chars.
std::from_chars_result parse_double(const char* first, const char* last, double& value);

}  // namespace eng
