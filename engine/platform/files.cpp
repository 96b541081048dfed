/*
 * Checks file names, reads files under a size cap, replaces them through a temporary file and a
 * rename, and finds the folders for saves and for the program's data. Failures come back as false,
 * an empty value, a status or a reason text, for the caller to act on. The data folder is looked
 * for on first use and then remembered; the resource and font folders are derived from it.
 */
#include "engine/platform/files.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <system_error>
#include <utility>

#include "engine/core/identity.h"
#include "engine/core/platform_traits.h"
namespace eng::files {

namespace fs = std::filesystem;

// The name must stay a single path component: a separator would lead into another folder, the dot
// names are folders themselves, and a zero byte would cut the path short in a system call.
bool is_plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

std::optional<std::string> path_in(const std::string& dir, const std::string& name) {
  if (dir.empty() || !is_plain_name(name)) return std::nullopt;
  return (fs::path(dir) / name).string();
}

// Each piece between slashes must pass is_plain_name(): "a/b.txt" is accepted, "/a", "a//b" and
// "a/" fail on an empty piece, and "a/../b" fails on the dots.
std::optional<std::string> relative_path_in(const std::string& dir, const std::string& name) {
  if (dir.empty()) return std::nullopt;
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

// A folder, or a path that cannot be examined, gives false rather than an exception.
bool exists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// False also when there was nothing to remove.
bool remove_file(const std::string& path) {
  std::error_code ec;
  return fs::remove(path, ec);
}

namespace {

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

// Makes a rename in `dir` durable.
bool sync_folder(const fs::path& dir, std::string& reason) {
  // A bare file name has an empty parent path, which stands for the current folder.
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

// Random letters for a temporary name, so that nothing can lie in wait at the name.
std::string random_letters() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<uint64_t> counter{0};
  // The counter and the process id still vary the name between calls and processes when the random
  // device gives nothing.
  uint64_t bits = counter.fetch_add(1) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(::getpid());
  try {
    std::random_device device;
    bits ^= (static_cast<uint64_t>(device()) << 32) ^ device();
  } catch (const std::exception&) {
    bits ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  std::string out;
  // Base-36 digits, lowest first: bits of 37 would give "bb" followed by eight "a".
  for (int i = 0; i < 10; ++i, bits /= 36) out += kLetters[bits % 36];
  return out;
}

// A new file of its own beside TARGET, opened for writing: O_EXCL never opens what is already
// there, a link included, so a save cannot be sent elsewhere. The name goes into TEMP.
int create_temporary(const fs::path& target, fs::path& temp) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    // Appended piece by piece: GCC's -Wrestrict misreads "." + string under the hardening flags.
    std::string name = ".";
    name += target.filename().string();
    name += '.';
    name += random_letters();
    name += ".tmp";
    // In the target's own folder, because rename() cannot move a file across file systems.
    temp = target.parent_path() / name;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // Only a name already taken is worth another try; any other error would come back the same, so
    // it is returned at once with errno for the caller's message.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool write_all(int fd, const std::string& content) {
  const char* at = content.data();
  size_t left = content.size();
  while (left > 0) {
    // write() may take fewer bytes than offered, so the loop carries on from the first byte not
    // yet taken.
    const ssize_t n = ::write(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A return of zero sets no errno, and the caller builds its message from errno.
      if (n == 0) errno = EIO;
      return false;
    }
    at += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void report_save_failure(const std::string& file, const std::string& reason) {
  static std::mutex mutex;
  static std::set<std::pair<std::string, std::string>> told;
  const std::lock_guard<std::mutex> lock(mutex);
  // Each pair of file and reason is told once per run, so a save that keeps failing the same way
  // does not flood the log. The lock is needed because saves can fail on the writer's thread as
  // well as on the caller's.
  if (!told.emplace(file, reason).second) return;
  std::fprintf(stderr, "%scould not save %s: %s\n", log_prefix().c_str(), file.c_str(), reason.c_str());
  std::fflush(stderr);
}

void report_unreadable(const std::string& file, const std::string& reason) {
  std::fprintf(stderr, "%scannot read %s (%s): playing on defaults, and the file is left as it is\n",
               log_prefix().c_str(), file.c_str(), reason.c_str());
  std::fflush(stderr);
}

// Until the rename the old file is untouched, so a failure or crash before it leaves the previous
// content whole. True can still come with a reason set: the content is in place, but its folder
// could not be synced.
bool write_file_atomic(const std::string& path, const std::string& content, std::string& reason) {
  const fs::path target(path);
  fs::path tmp;
  reason.clear();
  auto step = [&reason](bool ok, const char* what) {
    // Keeps the first failure only, so a later error from close() does not hide why the write
    // failed.
    if (!ok && reason.empty()) reason = std::string(what) + ": " + errno_text(errno);
    return ok;
  };
  int fd = -1;
  // A path such as "saves/" names no file, and is refused before anything is created.
  if (target.has_filename())
    fd = create_temporary(target, tmp);
  else
    errno = EISDIR;
  if (!step(fd >= 0, "cannot create its temporary file")) return false;
  bool ok = step(write_all(fd, content), "cannot write");
  // Must come before the rename: otherwise a crash could leave the final name on a file whose
  // bytes never reached the disk.
  ok = ok && step(::fsync(fd) == 0, "cannot sync to disk");
  // The step stands left of the && so that the descriptor is closed even when writing or syncing
  // failed.
  ok = step(::close(fd) == 0, "cannot close") && ok;
  ok = ok && step(::rename(tmp.c_str(), target.c_str()) == 0, "cannot rename into place");
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  // The new content is in place whatever happens now, so the callers go on with it; a folder
  // that will not sync only loses the guarantee that the rename survives a crash.
  sync_folder(target.parent_path(), reason);
  // Runs on the thread that wrote, which can be FileWriter's own.
  if (const auto& told = platform_traits().after_write) told();
  return true;
}

bool write_file_atomic(const std::string& path, const std::string& content) {
  std::string reason;
  const bool ok = write_file_atomic(path, content, reason);
  // Tested apart from ok, since a successful write may still have a folder sync failure to report.
  if (!reason.empty()) report_save_failure(path, reason);
  return ok;
}

FileRead read_regular_file(const std::string& path, size_t max_bytes, bool want_bytes) {
  FileRead r;
  auto unreadable = [&r](std::string reason) {
    r.status = FileRead::Status::Unreadable;
    r.reason = std::move(reason);
    r.bytes.clear();
    return r;
  };
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer for ever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // A missing file is kept apart from an unreadable one: the result goes back with its default
    // status.
    if (errno == ENOENT || errno == ENOTDIR) return r;
    return unreadable(errno_text(errno));
  }
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // Asked of the open descriptor rather than the path, so the checks concern the very file that is
  // read, even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0) return unreadable(errno_text(errno));
  if (!S_ISREG(st.st_mode)) return unreadable("not a regular file");
  const std::string too_large = "larger than " + std::to_string(max_bytes) + " bytes";
  if (static_cast<uintmax_t>(st.st_size) > max_bytes) return unreadable(too_large);
  r.status = FileRead::Status::Read;
  if (!want_bytes) return r;
  r.bytes.reserve(static_cast<size_t>(st.st_size));
  // Read to the end rather than to the size seen: the file may have grown since, up to the cap.
  char buf[1 << 16];
  while (true) {
    // Asks for at most one byte past the cap: with a cap of 100 and 100 bytes read, one more is
    // requested, and getting it proves the file too large.
    const ssize_t n = ::read(fd, buf, std::min(sizeof buf, max_bytes + 1 - r.bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return unreadable(errno_text(errno));
    if (n == 0) break;
    r.bytes.append(buf, static_cast<size_t>(n));
    if (r.bytes.size() > max_bytes) return unreadable(too_large);
  }
  return r;
}

std::optional<std::string> read_file(const std::string& path, size_t max_bytes) {
  FileRead r = read_regular_file(path, max_bytes);
  if (!r.ok()) return std::nullopt;
  return std::move(r.bytes);
}

std::optional<std::string> read_file(const std::string& path) { return read_file(path, kMaxReadBytes); }

// An absolute xdg_data_home is the base; a relative or empty one is passed over for .local/share
// under home. With home "/home/u", maker "acme" and app "game" the result is
// /home/u/.local/share/acme/game. On failure dir is left unset and problem says why.
SavesFolder find_saves_folder(const char* xdg_data_home, const char* home, const std::string& maker,
                              const std::string& app) {
  SavesFolder out;
  fs::path base;
  std::error_code ec;
  if (xdg_data_home && *xdg_data_home == '/') {
    base = xdg_data_home;
  } else if (home && *home == '/') {
    if (!fs::is_directory(home, ec)) {
      out.problem = std::string("HOME=") + home + " is not a folder";
      return out;
    }
    base = fs::path(home) / ".local" / "share";
  } else {
    out.problem = home && *home ? std::string("HOME=") + home + " is not an absolute folder" : "HOME is not set";
    return out;
  }
  fs::path dir = base;
  if (!maker.empty()) dir /= maker;
  dir /= app;
  dir = dir.lexically_normal();
  // Each missing folder on the way, as the XDG rules ask: private to the user.
  fs::path at;
  for (const fs::path& part : dir) {
    at /= part;
    // EEXIST is normal for the folders already there, but a plain file in the way gives it too;
    // the is_directory() check after the loop catches that at the last part.
    if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) {
      out.problem = "cannot make " + at.string() + ": " + errno_text(errno);
      return out;
    }
  }
  if (!fs::is_directory(dir, ec)) {
    out.problem = dir.string() + " is not a folder";
    return out;
  }
  // Write permission on the folder itself matters, because each save creates and renames a file in
  // it.
  if (::access(dir.c_str(), R_OK | W_OK | X_OK) != 0) {
    out.problem = "cannot write in " + dir.string() + ": " + errno_text(errno);
    return out;
  }
  out.dir = dir.string();
  return out;
}

namespace {

// Unset means not looked for yet, while an empty string is a search that found nothing; data_dir()
// therefore does not search again after a failure.
std::optional<std::string>& chosen_data_dir() {
  static std::optional<std::string> dir;
  return dir;
}

std::string program_dir() {
  char* base = SDL_GetBasePath();
  std::string dir = base ? base : "";
  // SDL hands the string over to the caller, and SDL_free() accepts null.
  SDL_free(base);
  return dir;
}

}  // namespace

bool is_data_dir(const std::string& dir) {
  std::error_code ec;
  return !dir.empty() && fs::is_regular_file(fs::path(dir) / "resources" / "settings.json", ec);
}

// The first source that applies wins, and chosen and env are taken without a check; only the
// searched folders must pass is_data_dir(). With base "/opt/game/bin/" and folder "game" these are
// /opt/game/bin/share/game, then /opt/game/share/game.
std::string find_data_dir(const std::string& chosen, const char* env, const std::string& base,
                          const std::string& folder) {
  if (!chosen.empty()) return chosen;
  if (env && *env) return env;
  if (base.empty() || folder.empty()) return "";
  for (const fs::path& dir : {fs::path(base) / "share" / folder, fs::path(base) / ".." / "share" / folder})
    if (is_data_dir(dir.string())) return dir.lexically_normal().string();
  return "";
}

// Replaces a folder already found, too; later calls of data_dir() return the new one.
void set_data_dir(const std::string& dir) { chosen_data_dir() = dir; }

std::string data_dir() {
  auto& dir = chosen_data_dir();
  if (!dir) {
    const Identity& id = identity();
    const char* env = id.data_env.empty() ? nullptr : std::getenv(id.data_env.c_str());
    dir = find_data_dir("", env, program_dir(), id.program);
  }
  return *dir;
}

std::string resource_dir() {
  const std::string dir = data_dir();
  // Kept empty when no data folder is known: joining would give the relative path "resources",
  // looked up in the current folder.
  return dir.empty() ? "" : (fs::path(dir) / "resources").string();
}

std::string font_dir() {
  const std::string dir = data_dir();
  return dir.empty() ? "" : (fs::path(dir) / "fonts").string();
}

}  // namespace eng::files
