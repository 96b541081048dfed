/*
 * Passes the game's requests on to the host when there is one and keeps the run's record of opened
 * addresses, photos and refused saves. A photo takes the longest path: the host reads the screen
 * back, the writer is handed the encoding and the path, and its answer adds the path to the list
 * before the caller hears of it. That answer uses this System, which must outlive photos still
 * being written.
 */
#include "engine/platform/system.h"

#include "engine/core/identity.h"
#include "engine/platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

namespace eng {

namespace fs = std::filesystem;

std::string pictures_dir_from(const std::string& output, const std::string& home) {
  auto bare = [](std::string dir) {
    while (!dir.empty() && (dir.back() == '\n' || dir.back() == '\r')) dir.pop_back();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
  };
  const std::string dir = bare(output), home_dir = bare(home);
  // A line break left inside means more than one line was printed, which is no usable path. With
  // home "/home/me/" and output "/home/me\n" both are bared to "/home/me", so the result is
  // "/home/me/Pictures".
  if (dir.empty() || dir.find('\n') != std::string::npos || dir.front() != '/' || dir == home_dir)
    return home_dir.empty() || home_dir.front() != '/' ? "" : (fs::path(home_dir) / "Pictures").string();
  return dir;
}

std::string xdg_pictures_dir() {
  std::string output;
  if (FILE* p = popen("xdg-user-dir PICTURES 2>/dev/null", "r")) {
    char buf[512];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) output.append(buf, n);
    // A missing tool or one that fails ends with a non-zero status; whatever was printed is
    // dropped and HOME decides.
    if (pclose(p) != 0) output.clear();
  }
  const char* home = std::getenv("HOME");
  return pictures_dir_from(output, home ? home : "");
}

bool System::is_utf8(const std::string& text) {
  // dump() throws on bytes that are not valid UTF-8, so the throw is the answer.
  try {
    (void)nlohmann::json(text).dump();
  } catch (const nlohmann::json::exception&) {
    return false;
  }
  return true;
}

void System::open_url(const std::string& url) {
  urls_.push_back(url);
  if (host_) host_->open_url(url);
}

void System::capture_to_photos(PhotoDone done, OwnerId owner) {
  auto answer = [done = std::move(done), owner](const std::optional<std::string>& path) {
    if (done && Lifetimes::instance().alive(owner)) done(path);
  };
  if (photos_dir.empty() && host_) photos_dir = host_->photos_dir();
  if (photos_dir.empty() || !host_ || !writer) return answer(std::nullopt);
  std::error_code ec;
  fs::create_directories(photos_dir, ec);
  // Counting starts past the photos saved in this run and skips names the writer finds taken: with
  // two saved and 0003 there already, the next is 0004.
  for (int i = static_cast<int>(photos_.size()) + 1;; ++i) {
    char number[32];
    std::snprintf(number, sizeof number, " %04d.png", i);
    const std::string name = identity().photo_name + number;
    const std::string path = (fs::path(photos_dir) / name).string();
    // A photo still being written holds its name too.
    if (writer->exists(path)) continue;
    FileWriter::Make encode = host_->capture_screen_png();
    if (!encode) {
      files::report_save_failure(path, "the screen could not be captured");
      return answer(std::nullopt);
    }
    auto make = [encode = std::move(encode), path]() -> std::optional<std::string> {
      std::optional<std::string> png = encode();
      if (png && !png->empty()) return png;
      files::report_save_failure(path, "the screen could not be captured");
      return std::nullopt;
    };
    // The list of photos is the system's own, kept whoever asked.
    writer->save_made(path, std::move(make), {}, [this, path, answer = std::move(answer)](bool saved) {
      if (saved) photos_.push_back(path);
      answer(saved ? std::optional<std::string>(path) : std::nullopt);
    });
    return;
  }
}

void System::refuse_saving(const std::string& path, const std::string& reason) {
  if (refused_saves_.insert(path).second) files::report_unreadable(path, reason);
}

bool System::save_group_jpeg(Node& group, const std::string& path) {
  return host_ && host_->save_group_jpeg(group, path);
}

}  // namespace eng
