#pragma once
#include <optional>
#include <string>

// Files and paths: names from outside input checked before they meet the file system, and
// whole-file reads and crash-safe writes.
namespace eng::files {

// One file name with no folder part: not empty, not "." or "..", no path separator or NUL.
bool is_plain_name(const std::string& name);
// A file name from outside input joined to a folder; nothing when it would leave the folder
// (absolute, "..", empty, or a path separator).
std::optional<std::string> path_in(const std::string& dir, const std::string& name);
// A relative name ("cross/crossPromo_play.data") joined to a folder; nothing unless every part
// between the slashes is a plain name.
std::optional<std::string> relative_path_in(const std::string& dir, const std::string& name);

bool exists(const std::string& path);
bool remove_file(const std::string& path);
std::optional<std::string> read_file(const std::string& path);
// Writes a temporary file in the same folder, flushes it to disk, renames it over the old
// one and syncs the folder, so the rename itself survives a crash: a crash or a full disk
// leaves the old file whole. Every failure is reported (report_save_failure); false exactly
// when the old file is still in place (a folder that fails to sync is only reported).
bool write_file_atomic(const std::string& path, const std::string& content);
// One line on the error output naming the file and the reason, whatever the debug setting:
// a failed save is never silent, and the same file failing the same way is told once.
void report_save_failure(const std::string& file, const std::string& reason);

// The game's data folder (resources/, fonts/, scenarios/), found at run time so that a build
// tree and an installed copy under any prefix both work. The first of: the folder given to
// set_data_dir (--data), $TAVIMO_DATA_DIR, then share/tavimo beside the program (the build tree)
// or one folder up (bin/ or games/ of a prefix). Empty when none of the last ones holds data.
std::string data_dir();
void set_data_dir(const std::string& dir);
// The search itself: CHOSEN (--data) or ENV win as given, even when they hold no data, so that
// the caller can name them in its message; BASE is the program's own folder.
std::string find_data_dir(const std::string& chosen, const char* env, const std::string& base);
// A folder with the game's resources in it.
bool is_data_dir(const std::string& dir);
// data_dir()'s resources/ and fonts/, empty when there is no data folder.
std::string resource_dir();
std::string font_dir();

}  // namespace eng::files
