#pragma once
#include <cstddef>
#include <optional>
#include <string>

// Files and paths: names from outside input checked before they meet the file system, and
// whole-file reads and crash-safe writes.
namespace eng::files {

// One file name with no folder part: not empty, not "." or "..", no path separator or NUL.
bool is_plain_name(const std::string& name);
// A file name from outside input joined to a folder; nothing when it would leave the folder
// (absolute, "..", empty, or a path separator) or there is no folder (an empty one).
std::optional<std::string> path_in(const std::string& dir, const std::string& name);
// A relative name ("cross/crossPromo_play.data") joined to a folder; nothing unless every part
// between the slashes is a plain name, and the folder is not empty.
std::optional<std::string> relative_path_in(const std::string& dir, const std::string& name);

bool exists(const std::string& path);
bool remove_file(const std::string& path);

// The most read_file takes in without a cap of its own (a scenario file's cap too).
inline constexpr size_t kMaxReadBytes = size_t{16} << 20;

// What became of reading one file.
struct FileRead {
  enum class Status { Read, Missing, Unreadable };
  Status status = Status::Missing;
  std::string bytes;   // the whole file, when read
  std::string reason;  // why it could not be read
  bool ok() const { return status == Status::Read; }
};
// Reads a whole regular file of at most MAX_BYTES. The file is opened without waiting and
// checked before anything is read, so a FIFO, a device or a folder in its place never blocks
// nor floods memory: those, a larger file and one that cannot be opened are Unreadable; only
// a name that is not there is Missing. With WANT_BYTES false nothing is read (a check alone).
FileRead read_regular_file(const std::string& path, size_t max_bytes, bool want_bytes = true);
// The file's bytes when read_regular_file reads it.
std::optional<std::string> read_file(const std::string& path);
std::optional<std::string> read_file(const std::string& path, size_t max_bytes);
// Writes a temporary file of a name of its own in the same folder (created new, never through
// a link already there), flushes it to disk, renames it over the old one and syncs the folder,
// so the rename itself survives a crash: a crash or a full disk leaves the old file whole.
// Every failure is reported (report_save_failure); false exactly when the old file is still in
// place (a folder that fails to sync is only reported). Safe to call from any thread.
bool write_file_atomic(const std::string& path, const std::string& content);
// The same without the report, for a caller that tells it its own way: REASON says what failed
// (set with a true result too when only the folder's sync failed).
bool write_file_atomic(const std::string& path, const std::string& content, std::string& reason);
// One line on the error output naming the file and the reason, whatever the debug setting:
// a failed save is never silent, and the same file failing the same way is told once.
void report_save_failure(const std::string& file, const std::string& reason);
// One line on the error output: a saved file that is there but cannot be read, which the game
// plays without and leaves as it is.
void report_unreadable(const std::string& file, const std::string& reason);

// The folder of the saved files: XDG_DATA_HOME/MAKER/APP (only an absolute XDG_DATA_HOME
// counts, as the XDG rules have it), else HOME/.local/share/MAKER/APP (HOME absolute and an
// existing folder). Missing folders below those are made, private to the user. Empty, with
// PROBLEM saying why, when neither gives a folder the program can write in; a relative
// folder is never used, so the saves never land in the working folder.
struct SavesFolder {
  std::string dir;
  std::string problem;
};
SavesFolder find_saves_folder(const char* xdg_data_home, const char* home, const std::string& maker,
                              const std::string& app);

// The game's data folder (resources/, fonts/, scenarios/), found at run time so that a build
// tree and an installed copy under any prefix both work. The first of: the folder given to
// set_data_dir (--data), the variable Identity::data_env names, then share/PROGRAM beside the
// program (the build tree) or one folder up (bin/ or games/ of a prefix), PROGRAM being
// Identity::program. Empty when none of the last ones holds data.
std::string data_dir();
void set_data_dir(const std::string& dir);
// The search itself: CHOSEN (--data) or ENV win as given, even when they hold no data, so that
// the caller can name them in its message; BASE is the program's own folder, FOLDER the one
// looked for in share/.
std::string find_data_dir(const std::string& chosen, const char* env, const std::string& base,
                          const std::string& folder);
// A folder with the game's resources in it.
bool is_data_dir(const std::string& dir);
// data_dir()'s resources/ and fonts/, empty when there is no data folder.
std::string resource_dir();
std::string font_dir();

}  // namespace eng::files
