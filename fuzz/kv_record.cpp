// The saved-data key-value reader: any bytes decode without a crash, whatever a file loads as can
// be saved again, and a saved record loads back as itself.
#include <cstdint>
#include <string>

#include "engine/platform/system.h"
#include "fuzz/fuzz_support.h"
#include "shell/load_save.h"

using nlohmann::json;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const json record = tavimo::decode_record(text);
  FUZZ_CHECK(record.is_object() || record.is_array(), nullptr);
  // Load gives only text files to the decoder; others it refuses.
  if (text.find('\0') != std::string::npos || !eng::System::is_utf8(text)) return 0;
  const auto saved = tavimo::encode_record(record);
  FUZZ_CHECK(saved.has_value(), (json{{"loaded", record}}));
  // The first save may drop what the format cannot write (a nested record left without fields,
  // digits past the ordinary number form); from then on the record stays the same.
  const json again = tavimo::decode_record(*saved);
  const auto resaved = tavimo::encode_record(again);
  FUZZ_CHECK(resaved.has_value(), (json{{"loaded", record}, {"saved", *saved}, {"reloaded", again}}));
  FUZZ_CHECK(tavimo::decode_record(*resaved) == again, (json{{"saved", *saved}, {"reloaded", again}}));
  return 0;
}
