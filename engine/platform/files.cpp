#include "engine/platform/files.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <system_error>
#include <utility>

namespace eng::files {

namespace fs = std::filesystem;

bool is_plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

std::optional<std::string> path_in(const std::string& dir, const std::string& name) {
  if (!is_plain_name(name)) return std::nullopt;
  return (fs::path(dir) / name).string();
}

std::optional<std::string> relative_path_in(const std::string& dir, const std::string& name) {
  size_t begin = 0;
  while (true) {
    const size_t slash = name.find('/', begin);
    if (!is_plain_name(name.substr(begin, slash == std::string::npos ? std::string::npos : slash - begin)))
      return std::nullopt;
    if (slash == std::string::npos) break;
    begin = slash + 1;
  }
  return dir + "/" + name;
}

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool remove_file(const std::string& path) {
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

void report_save_failure(const std::string& file, const std::string& reason) {
  // The file writer's thread reports too.
  static std::mutex m;
  const std::lock_guard lock(m);
  static std::set<std::pair<std::string, std::string>> told;
  if (!told.emplace(file, reason).second) return;
  std::fprintf(stderr, "tavimo: could not save %s: %s\n", file.c_str(), reason.c_str());
  std::fflush(stderr);
}

bool write_file_atomic(const std::string& path, const std::string& content) {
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
#ifdef __EMSCRIPTEN__
  // In a page the folder lives in memory until the page copies it into IndexedDB.
  EM_ASM({
    if (Module.tavimo) Module.tavimo.flushStorage();
  });
#endif
  return true;
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

namespace {

std::optional<std::string>& chosen_data_dir() {
  static std::optional<std::string> dir;
  return dir;
}

#ifndef __EMSCRIPTEN__
std::string program_dir() {
  char* base = SDL_GetBasePath();
  std::string dir = base ? base : "";
  SDL_free(base);
  return dir;
}
#endif

}  // namespace

bool is_data_dir(const std::string& dir) {
  std::error_code ec;
  return !dir.empty() && fs::is_regular_file(fs::path(dir) / "resources" / "settings.json", ec);
}

std::string find_data_dir(const std::string& chosen, const char* env, const std::string& base) {
  if (!chosen.empty()) return chosen;
  if (env && *env) return env;
  if (base.empty()) return "";
  for (const fs::path& dir : {fs::path(base) / "share" / "tavimo", fs::path(base) / ".." / "share" / "tavimo"})
    if (is_data_dir(dir.string())) return dir.lexically_normal().string();
  return "";
}

void set_data_dir(const std::string& dir) { chosen_data_dir() = dir; }

std::string data_dir() {
  auto& dir = chosen_data_dir();
#ifdef __EMSCRIPTEN__
  // A page's preloaded data file is mounted at the root of its file system.
  if (!dir) dir = "/";
#else
  if (!dir) dir = find_data_dir("", std::getenv("TAVIMO_DATA_DIR"), program_dir());
#endif
  return *dir;
}

std::string resource_dir() {
  const std::string dir = data_dir();
  return dir.empty() ? "" : (fs::path(dir) / "resources").string();
}

std::string font_dir() {
  const std::string dir = data_dir();
  return dir.empty() ? "" : (fs::path(dir) / "fonts").string();
}

}  // namespace eng::files
