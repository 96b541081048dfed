/*
 * Handles the platform side of files, links and screenshots. The file calls report failure through
 * false or an empty optional, and most pass a std::error_code so that std::filesystem does not
 * throw. Links and screen captures go through hooks that may be unset, and the object keeps its
 * own record of opened URLs and saved photos.
 */
#include "engine/system.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace eng {

namespace fs = std::filesystem;

// Accepts a single file name only, so "a.json" is joined to dir while "../a.json" gives nullopt
// because of its slash.
std::optional<std::string> System::path_in(const std::string& dir, const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
    return std::nullopt;
  return (fs::path(dir) / name).string();
}

bool System::exists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool System::remove_file(const std::string& path) {
  std::error_code ec;
  return fs::remove(path, ec);
}

bool System::write_file_atomic(const std::string& path, const std::string& content) {
  const fs::path target(path);
  // The temporary file sits in the target's own folder, since a rename replaces a file in one step
  // only within one filesystem.
  const fs::path tmp = target.parent_path() / ("." + target.filename().string() + ".tmp");
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
  // Each call stands left of &&, so flush, sync and close all run even after an earlier failure.
  ok = std::fflush(f) == 0 && ok;
  ok = ::fsync(::fileno(f)) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  std::error_code ec;
  if (ok) fs::rename(tmp, target, ec);
  if (!ok || ec) {
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

std::optional<std::string> System::read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// dump() throws on invalid UTF-8 by default, which makes it the test.
bool System::is_utf8(const std::string& text) {
  try {
    (void)nlohmann::json(text).dump();
  } catch (const nlohmann::json::exception&) {
    return false;
  }
  return true;
}

void System::open_url(const std::string& url) {
  urls_.push_back(url);
  if (open_url_fn) open_url_fn(url);
}

std::optional<std::string> System::capture_to_photos() {
  if (photos_dir.empty() || !capture_screen_png) return std::nullopt;
  std::error_code ec;
  fs::create_directories(photos_dir, ec);
  // Numbering starts after the photos recorded so far: with two recorded it tries 0003, then 0004
  // if that file exists.
  for (int i = static_cast<int>(photos_.size()) + 1;; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "Tavimo %04d.png", i);
    const std::string path = (fs::path(photos_dir) / name).string();
    if (exists(path)) continue;
    if (!capture_screen_png(path)) return std::nullopt;
    photos_.push_back(path);
    return path;
  }
}

bool System::save_group_jpeg(Node& group, const std::string& path) {
  return save_group_jpeg_fn && save_group_jpeg_fn(group, path);
}

}  // namespace eng
