// The build's settings.json: any file gives a settings record, and that record written back
// as a settings file reads as the same record.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "shell/settings.h"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

const fs::path& folder() {
  static const fs::path dir = [] {
    std::error_code ec;
    const fs::path base = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
                              ? fs::path("/dev/shm")
                              : fs::temp_directory_path();
    const fs::path d = base / ("tavimo-fuzz-settings-" + std::to_string(::getpid()));
    fs::create_directories(d);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(folder(), ec);
    });
    return d;
  }();
  return dir;
}

void write(const std::string& text) {
  std::ofstream out(folder() / "settings.json", std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  write(std::string(reinterpret_cast<const char*>(data), size));
  tavimo::Settings first = tavimo::load_settings(folder().string());
  const json record = first.to_json();
  // The dump of a run writes this record: it must always be valid JSON text.
  const std::string text = record.dump();
  // One override per key, as --setting gives them.
  for (const auto& [key, value] : record.items())
    if (value.is_string()) first.apply(key, value.get<std::string>());
  write(text);
  const json again = tavimo::load_settings(folder().string()).to_json();
  FUZZ_CHECK(again == record, (json{{"first", record}, {"again", again}}));
  return 0;
}
