#pragma once
// The key-value file format of the saved data: entries "key<=>value~" and, for one level of
// nesting, "key:subkey<=>value~". Records are JSON objects of plain values (texts, numbers,
// booleans) and objects of plain values; a list (JSON array) is stored under the positions
// 1, 2, ... and a record whose keys are exactly 1..n comes back as a list.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/utils.h"

namespace tavimo {

// Cut at each separator, empty pieces kept, but no empty first piece for a leading separator
// and no empty last piece for a trailing one.
std::vector<std::string> split_text(const std::string& text, const std::string& separator);

// The file's text for a record; nothing when the record cannot be stored in the format (an empty
// key, a key or value holding "~", ":" or "<=>", or nesting deeper than one level).
std::optional<std::string> encode_record(const nlohmann::json& record);
// Never fails: what does not read as an entry, or could not be saved again, is left out, so
// encode_record takes whatever this gives.
nlohmann::json decode_record(const std::string& text);

// Replaces the documents file atomically, written off the frame (see eng::FileWriter). False,
// the old file whole, when the record cannot be encoded or named, or when a write at once (a
// replay's) fails. DONE, when given, hears once whether every step went through: in a later
// frame, or at once in a replay or for a save refused here; only while OWNER lives.
bool Save(const nlohmann::json& record, const std::string& file_name, eng::FileWriter::Done done = nullptr,
          eng::OwnerId owner = {});
// Absent when the file cannot be opened (then "No data to load yet." on the debug output) or
// is not text.
std::optional<nlohmann::json> Load(const std::string& file_name, Folder folder = Folder::Documents);

}  // namespace tavimo
