#include "engine/core/numbers.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace eng {

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
std::from_chars_result parse_double(const char* first, const char* last, double& value) {
  const char* p = first;
  if (p != last && *p == '-') ++p;
  // strtod takes what from_chars refuses: leading space, a sign of '+', hex digits.
  if (p == last || *p == '+' || std::isspace(static_cast<unsigned char>(*p)))
    return {first, std::errc::invalid_argument};
  if (p + 1 < last && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) last = p + 1;
  // The page's C library never changes its locale, so the decimal point is always '.'.
  const std::string text(first, last);
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return {first, std::errc::invalid_argument};
  const char* stop = first + (end - text.c_str());
  if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
  value = v;
  return {stop, std::errc()};
}
#else
std::from_chars_result parse_double(const char* first, const char* last, double& value) {
  return std::from_chars(first, last, value);
}
#endif

}  // namespace eng
