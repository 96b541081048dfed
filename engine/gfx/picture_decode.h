#pragma once
#include <optional>
#include <string>
#include <utility>

namespace eng {

// The width and height of the PNG (PNG true) or JPEG picture in BYTES, decoded whole by the
// image library the renderer draws with: nothing when it does not decode.
std::optional<std::pair<int, int>> decoded_picture_size(const std::string& bytes, bool png);

}  // namespace eng
