#pragma once
// Shared operations: placement against the visible screen edges, the sound-file extension,
// JSON files, the usage-event hook, the debug printer and the run-time error handler.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/errors.h"
#include "engine/core/lifetime.h"
#include "engine/platform/file_writer.h"
#include "engine/platform/files.h"

namespace tavimo {

// The app's folders.
enum class Folder { Documents, Resources, Temporary };
// The folder's path in the current run.
std::string folder_path(Folder folder);
// A file of a folder by a relative name ("options.data", "cross/crossPromo_play.data");
// nothing for a name that could leave the folder (absolute, "..", empty parts, backslashes).
std::optional<std::string> file_in(Folder folder, const std::string& name);

// y measured from the visible top edge, plus the banner room while ads are on.
double calcY(double y);
// A y of the 480-point layout kept at its distance from the visible bottom edge.
double calcYBottom(double y);
// A scene's background picture, centred on the content's centre: its middle 360 x 570 is the
// scene, and the rest continues it far enough to fill screens up to 20:9 either way round.
inline constexpr float kBackdropWidth = 1068, kBackdropHeight = 712;

// ".ogg" on "windows" and in the browser build, ".mp3" otherwise.
std::string get_sfx_suffix();

// The most a data file of that name may hold before it counts as unreadable: a few times what
// it grows to in play (files of other names: files::kMaxReadBytes).
size_t saved_file_cap(const std::string& file_name);
// A data file read through its cap (WANT_BYTES false: only checked). A documents file that is
// there but cannot be read is refused for saving for the rest of the run (System::refuse_saving),
// and reads as unreadable from then on.
eng::files::FileRead read_data_file(Folder folder, const std::string& file_name, bool want_bytes = true);
// Whether a documents file may be written now: not when the run has no documents folder (the
// host has said so) nor over a file that is there but cannot be read.
bool may_save(const std::string& path, const std::string& file_name);

// Whether the file can be read (read_data_file). Throws std::invalid_argument("fileName is
// missing") for an empty name.
bool fileExists(const std::string& file_name, Folder folder = Folder::Documents);
// Replaces the documents file atomically, as Save does; false (the old file kept) when the record
// cannot be written as JSON or named, or a write at once failed; DONE as for Save.
bool saveTable(const nlohmann::json& record, const std::string& file_name, eng::FileWriter::Done done = nullptr,
               eng::OwnerId owner = {});
// A save refused before it reached the writer: DONE hears so at once. False.
bool refuse_save(const eng::FileWriter::Done& done, eng::OwnerId owner);
// Hands TEXT to the run's writer for PATH (see Save); false when a write at once failed.
bool write_saved(const std::string& path, std::string text, eng::FileWriter::Done done, eng::OwnerId owner);
// Absent when the file is missing, unreadable, not JSON or nested deeper than the JSON limit.
std::optional<nlohmann::json> loadTable(const std::string& file_name, Folder folder = Folder::Documents);

// Usage-event hook: no analytics service is attached, so it only records the event for the
// run's dump and returns false.
bool log(const nlohmann::json& event, const std::string& category = "design");
// Always true.
bool testNetworkConnection();

// A plain value as text: numbers in the ordinary form (whole numbers without a decimal point),
// booleans as "true" and "false", texts as they are.
std::string value_text(const nlohmann::json& value);

// A whole number read from a saved file, when it lies in lo..hi: absent for anything else (not a
// number, not finite, out of range), so a damaged or hostile file cannot overflow a cast.
// Fractions are cut toward zero.
std::optional<int64_t> saved_whole(const nlohmann::json& value, int64_t lo, int64_t hi);
// The same for an int field.
std::optional<int> saved_int(const nlohmann::json& value);

// One line on the debug output.
void debug_print(const std::string& text);
// The lines print_r writes for a value.
std::vector<std::string> print_r_lines(const nlohmann::json& value, const std::optional<std::string>& indent = {});
void print_r(const nlohmann::json& value, const std::optional<std::string>& indent = {});

// Per-run state of the utilities.
struct Utils {
  int error_budget = 9;  // further run-time errors the debug handler swallows
};

// Creates and starts the console when it does not exist yet, then installs (or with remove
// true, removes) on_unhandled_error as the handler of run-time errors.
void handleErrors(bool remove = false);
// With debug off every error is swallowed; with debug on it is shown on the console in four
// red lines and swallowed while the budget lasts.
bool on_unhandled_error(const eng::RuntimeError& error);

}  // namespace tavimo
