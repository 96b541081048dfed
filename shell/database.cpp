/*
 * Stores the rate fields inside the shared options file by reading the whole record, changing two
 * keys and saving it back. Nothing is cached here: each query loads the file again, and a field
 * that is absent or unusable comes back as an empty optional.
 */
#include "shell/database.h"

#include <limits>

#include "engine/context/engine.h"
#include "shell/load_save.h"
#include "shell/utils.h"

namespace tavimo::database {

using nlohmann::json;

namespace {

int64_t now_seconds() { return eng::engine().clock.wall_seconds(); }

// The pointer aims into RECORD and is good only while that lives. The contains check must stay
// first, since operator[] on a const json is undefined for an absent key.
const json* field(const json& record, const char* key) {
  if (!record.is_object() || !record.contains(key)) return nullptr;
  return &record[key];
}

}  // namespace

bool new_record() {
  // A file that is there but unreadable is not replaced: Save refuses it.
  if (fileExists(kOptionsFile)) return true;
  Save({{"rate_dialog_first_show_date", now_seconds()}, {"rate_dialog_choice", 1}}, kOptionsFile);
  return true;
}

bool setRateDialog(int choice, int64_t date) {
  json record = Load(kOptionsFile).value_or(json::object());
  // A file whose keys are exactly 1..n loads as a list, and indexing a list by a text key throws.
  if (!record.is_object()) record = json::object();
  record["rate_dialog_choice"] = choice;
  record["rate_dialog_first_show_date"] = date;
  Save(record, kOptionsFile);
  return true;
}

RateDialog getRateDialog() {
  const json record = Load(kOptionsFile).value_or(json::object());
  RateDialog r;
  // A number out of range counts as absent.
  if (const json* c = field(record, "rate_dialog_choice")) r.choice = saved_int(*c);
  if (const json* d = field(record, "rate_dialog_first_show_date"))
    r.date = saved_whole(*d, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
  return r;
}

}  // namespace tavimo::database
