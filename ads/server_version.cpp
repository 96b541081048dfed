/*
 * Narrows a JSON value to a whole count, with 0 for whatever does not fit.
 */
#include "ads/server_version.h"

#include <cmath>

namespace tavimo {

int64_t server_version(const nlohmann::json& value) {
  // Tested first because is_number_integer() also accepts unsigned values, and one above the
  // int64_t range would not survive the signed read.
  if (value.is_number_unsigned()) {
    const auto v = value.get<uint64_t>();
    return v <= static_cast<uint64_t>(kMaxServerVersion) ? static_cast<int64_t>(v) : 0;
  }
  if (value.is_number_integer()) {
    const auto v = value.get<int64_t>();
    return v >= 0 && v <= kMaxServerVersion ? v : 0;
  }
  if (value.is_number_float()) {
    const double v = value.get<double>();
    if (!std::isfinite(v) || v != std::floor(v) || v < 0 || v > static_cast<double>(kMaxServerVersion)) return 0;
    return static_cast<int64_t>(v);
  }
  return 0;
}

}  // namespace tavimo
