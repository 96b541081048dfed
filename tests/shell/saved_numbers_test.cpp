// Numbers read back from saved files: one that does not fit its field counts as absent.
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "ads/eu_policy.h"
#include "shell/database.h"
#include "shell/load_save.h"
#include "shell/utils.h"
#include "tests/shell/shell_fixture.h"

namespace tavimo {
namespace {

using nlohmann::json;
using testing::AppRun;
using testing::RunOptions;

// Tests the reading of stored numbers at two levels: saved_whole and saved_int on JSON values
// directly, then load_eu_privacy and getRateDialog on raw text placed in a run's documents folder.
// The fixture builds that run without starting the app, so a test puts the bytes down first and
// calls the loader itself. Each row overwrites the same file and loads again, so an answer kept
// from an earlier row would show as a failure.
TEST(SavedWhole, OnlyNumbersThatFitTheRangeComeBack) {
  // As a double, kMax rounds up to 2^63, so a plain comparison against it would let 2^63 through.
  // -2^63 is exact and has to come back as kMin.
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    // The JSON type matters as well as the value: the number 12 gives 12, while the text "12",
    // true and null give nothing.
    json value;
    int64_t lo, hi;
    std::optional<int64_t> whole;
  };
  for (const Case& c : {
           Case{json(12), 0, 100, 12},
           Case{json(-3), -5, 5, -3},
           Case{json(2.75), 0, 10, 2},  // cut toward zero
           Case{json(-2.75), -10, 10, -2},
           Case{json(101), 0, 100, std::nullopt},
           Case{json(4294967297LL), std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), std::nullopt},
           Case{json(1e20), kMin, kMax, std::nullopt},
           Case{json(-1e300), kMin, kMax, std::nullopt},
           Case{json(9223372036854775808.0), kMin, kMax, std::nullopt},  // 2^63
           Case{json(-9223372036854775808.0), kMin, kMax, kMin},
           Case{json(18446744073709551615ULL), kMin, kMax, std::nullopt},
           Case{json(std::numeric_limits<double>::infinity()), kMin, kMax, std::nullopt},
           Case{json(std::numeric_limits<double>::quiet_NaN()), kMin, kMax, std::nullopt},
           Case{json("12"), kMin, kMax, std::nullopt},
           Case{json(true), kMin, kMax, std::nullopt},
           Case{json(nullptr), kMin, kMax, std::nullopt},
       }) {
    // dump() prints infinity and NaN as null, so three rows share that label when they fail.
    EXPECT_EQ(saved_whole(c.value, c.lo, c.hi), c.whole) << c.value.dump();
  }
  EXPECT_EQ(saved_int(json(2147483647)), 2147483647);
  EXPECT_EQ(saved_int(json(2147483648LL)), std::nullopt);
  EXPECT_EQ(saved_int(json(1e30)), std::nullopt);
}

class SavedNumbers : public ::testing::Test {
 protected:
  SavedNumbers() : run_(RunOptions{.start = false}) {}
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the loader opens it. Opening it also drops the previous row's content.
  void write_raw(const std::string& name, const std::string& bytes) {
    std::ofstream(run_.documents() + "/" + name, std::ios::binary) << bytes;
  }
  AppRun run_;
};

// The notice stays until it is closed: a value that is not a closed notice's 0 in range shows it.
TEST_F(SavedNumbers, ANoticeFlagOutOfRangeCountsAsNotClosed) {
  struct Case {
    const char* text;
    int first_run;
  };
  // 4294967296 is 2^32, whose low 32 bits are all zero: narrowed without a range check it would
  // pass for a closed notice.
  for (const Case& c : {
           Case{"is_first_run<=>0~", 0},
           Case{"is_first_run<=>1~", 1},
           Case{"is_first_run<=>1e30~", 1},
           Case{"is_first_run<=>-1e30~", 1},
           Case{"is_first_run<=>4294967296~", 1},  // not cut to 0
           Case{"is_first_run<=>4294967297~", 1},
           Case{"is_first_run<=>9223372036854775808~", 1},
       }) {
    write_raw(eu_policy::kPolicyFile, c.text);
    EXPECT_EQ(eu_policy::load_eu_privacy(), c.first_run) << c.text;
  }
}

TEST_F(SavedNumbers, ARateRecordFieldOutOfRangeCountsAsAbsent) {
  struct Case {
    const char* text;
    std::optional<int> choice;
    std::optional<int64_t> date;
  };
  for (const Case& c : {
           // The two fields are judged apart: a refused choice leaves a good date standing, and
           // the reverse.
           Case{"rate_dialog_choice<=>2~rate_dialog_first_show_date<=>1767225600~", 2, 1767225600},
           Case{"rate_dialog_choice<=>1e20~rate_dialog_first_show_date<=>1767225600~", std::nullopt, 1767225600},
           Case{"rate_dialog_choice<=>4294967297~rate_dialog_first_show_date<=>1e30~", std::nullopt, std::nullopt},
           Case{"rate_dialog_choice<=>1~rate_dialog_first_show_date<=>-1e300~", 1, std::nullopt},
       }) {
    write_raw(database::kOptionsFile, c.text);
    const auto r = database::getRateDialog();
    EXPECT_EQ(r.choice, c.choice) << c.text;
    EXPECT_EQ(r.date, c.date) << c.text;
  }
}

}  // namespace
}  // namespace tavimo
