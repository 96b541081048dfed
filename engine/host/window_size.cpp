/*
 * Keeps the window size between runs as a small JSON object; reading and writing enforce the same
 * 16 to 8192 range, so a size written here passes the check on reading.
 */
#include "engine/host/window_size.h"

#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/platform/files.h"

namespace eng::host {

bool window_size_in_range(int width, int height) {
  return width >= 16 && height >= 16 && width <= 8192 && height <= 8192;
}

std::optional<WindowSize> read_window_size(const std::string& path) {
  const auto text = files::read_file(path, kWindowSizeFileBytes);
  if (!text) return std::nullopt;
  // With exceptions off, malformed text gives a discarded value, which is no object and so fails
  // the next check.
  const auto j = nlohmann::json::parse(*text, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  const auto w = j.find("width"), h = j.find("height");
  if (w == j.end() || h == j.end() || !w->is_number_integer() || !h->is_number_integer()) return std::nullopt;
  // Read as 64 bits and range-checked before narrowing: 4294968320 would otherwise become 1024 in
  // an int.
  const auto wv = w->get<int64_t>(), hv = h->get<int64_t>();
  if (wv < 16 || hv < 16 || wv > 8192 || hv > 8192) return std::nullopt;
  return WindowSize{static_cast<int>(wv), static_cast<int>(hv)};
}

bool write_window_size(const std::string& path, const WindowSize& size) {
  namespace fs = std::filesystem;
  if (!window_size_in_range(size.width, size.height)) return false;
  std::error_code ec;
  const fs::path target(path);
  // Passing ec keeps a failure here from throwing; the write below decides the result.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  return files::write_file_atomic(path, nlohmann::json{{"width", size.width}, {"height", size.height}}.dump() + "\n");
}

}  // namespace eng::host
