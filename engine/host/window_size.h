#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace eng::host {

// The window's size between runs, in window pixels.
struct WindowSize {
  int width = 0, height = 0;
  bool operator==(const WindowSize&) const = default;
};

// The most the file may hold: a few times the line the game writes.
inline constexpr size_t kWindowSizeFileBytes = 4096;

// The size a file remembers, or nothing when the file is missing, unreadable (over
// kWindowSizeFileBytes, not a regular file) or not one we wrote (a size outside what --size
// takes counts as not ours).
std::optional<WindowSize> read_window_size(const std::string& path);

// Written as every saved file is (files::write_file_atomic), so a run that dies mid-write leaves
// the old one.
bool write_window_size(const std::string& path, const WindowSize& size);

// What --size accepts.
bool window_size_in_range(int width, int height);

}  // namespace eng::host
