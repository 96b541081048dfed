#pragma once
// Names for parameterised cases: gtest prints a case's bytes otherwise, and the test names then
// change from run to run, so every instantiation names its cases with these.
#include <cstdio>
#include <string>
#include <string_view>

namespace tavimo::testing {

// ASCII only: the names must not depend on the locale.
inline bool param_name_char(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Letters and digits kept, every other run of characters one '_'; "empty" for a text with none.
inline std::string param_name(std::string_view text) {
  std::string out;
  for (const unsigned char c : text) {
    if (param_name_char(c))
      out += static_cast<char>(c);
    else if (!out.empty() && out.back() != '_')
      out += '_';
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out.empty() ? "empty" : out;
}

// Every byte that is not a letter or digit spelled as x and two hex digits, so texts made only
// of punctuation still get names of their own.
inline std::string param_name_exact(std::string_view text) {
  std::string out;
  for (const unsigned char c : text) {
    if (param_name_char(c)) {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "x%02X", c);
      out += hex;
    }
  }
  return out.empty() ? "empty" : out;
}

}  // namespace tavimo::testing
