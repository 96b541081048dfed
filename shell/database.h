#pragma once
// The rate record of the rating reminder, in "options.data".
#include <cstdint>
#include <optional>

namespace tavimo::database {

inline constexpr const char* kOptionsFile = "options.data";

// Writes a fresh record (choice 1, first-show date now) when "options.data" cannot be opened;
// an existing file is left unchanged. `new` in the record's own terms.
bool new_record();
// Sets both fields; other fields of the file stay.
bool setRateDialog(int choice, int64_t date);

struct RateDialog {
  std::optional<int> choice;    // 1 keep reminding, 2 rated
  std::optional<int64_t> date;  // seconds since the epoch
};
RateDialog getRateDialog();

}  // namespace tavimo::database
