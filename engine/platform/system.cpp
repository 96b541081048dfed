#include "engine/platform/system.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

namespace eng {

namespace fs = std::filesystem;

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

namespace {

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

// Makes a rename in `dir` durable.
bool sync_folder(const fs::path& dir, std::string& reason) {
  const std::string name = dir.empty() ? "." : dir.string();
  const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    reason = "cannot open its folder to sync it: " + errno_text(errno);
    return false;
  }
  const bool ok = ::fsync(fd) == 0;
  if (!ok) reason = "cannot sync its folder: " + errno_text(errno);
  ::close(fd);
  return ok;
}

}  // namespace

void System::report_save_failure(const std::string& file, const std::string& reason) {
  static std::set<std::pair<std::string, std::string>> told;
  if (!told.emplace(file, reason).second) return;
  std::fprintf(stderr, "tavimo: could not save %s: %s\n", file.c_str(), reason.c_str());
  std::fflush(stderr);
}

bool System::write_file_atomic(const std::string& path, const std::string& content) {
  const fs::path target(path);
  const fs::path tmp = target.parent_path() / ("." + target.filename().string() + ".tmp");
  std::string reason;
  auto step = [&reason](bool ok, const char* what) {
    if (!ok && reason.empty()) reason = std::string(what) + ": " + errno_text(errno);
    return ok;
  };
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!step(f != nullptr, "cannot create its temporary file")) {
    report_save_failure(path, reason);
    return false;
  }
  bool ok = step(std::fwrite(content.data(), 1, content.size(), f) == content.size(), "cannot write");
  ok = step(std::fflush(f) == 0, "cannot flush") && ok;
  ok = step(::fsync(::fileno(f)) == 0, "cannot sync to disk") && ok;
  ok = step(std::fclose(f) == 0, "cannot close") && ok;
  std::error_code ec;
  if (ok) {
    fs::rename(tmp, target, ec);
    if (ec) reason = "cannot rename into place: " + ec.message();
  }
  if (!ok || ec) {
    fs::remove(tmp, ec);
    report_save_failure(path, reason);
    return false;
  }
  // The new content is in place whatever happens now, so the callers go on with it; a folder
  // that will not sync only loses the guarantee that the rename survives a crash.
  if (!sync_folder(target.parent_path(), reason)) report_save_failure(path, reason);
  return true;
}

std::optional<std::string> System::read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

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
  for (int i = static_cast<int>(photos_.size()) + 1;; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "Tavimo %04d.png", i);
    const std::string path = (fs::path(photos_dir) / name).string();
    if (exists(path)) continue;
    const auto png = capture_screen_png();
    if (!png || png->empty()) {
      report_save_failure(path, "the screen could not be captured");
      return std::nullopt;
    }
    if (!write_file_atomic(path, *png)) return std::nullopt;
    photos_.push_back(path);
    return path;
  }
}

bool System::save_group_jpeg(Node& group, const std::string& path) {
  return save_group_jpeg_fn && save_group_jpeg_fn(group, path);
}

}  // namespace eng
