#pragma once
// Shared pieces of the fuzz programs: cutting one input into parts, a stop that libFuzzer
// reports as a finding, and one light engine run per process for the harnesses that need
// the platform (documents folder, simulated clock, HTTP), reset before each input.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace fuzz {

// The parts of an input, cut at each line "====" (so a seed file stays readable); always at
// least `count` parts, the missing ones empty, the rest joined into the last.
std::vector<std::string> parts(const uint8_t* data, size_t size, size_t count);

// A property that failed: printed, then abort(), which libFuzzer saves as a crash.
[[noreturn]] void fail(const std::string& what, const nlohmann::json& detail = nullptr);
#define FUZZ_CHECK(cond, detail)                \
  do {                                          \
    if (!(cond)) ::fuzz::fail(#cond, (detail)); \
  } while (0)

// One of the names, chosen by a byte.
template <size_t N>
const char* pick(const std::array<const char*, N>& names, uint8_t b) {
  return names[b % N];
}

// The store targets a build can be made for.
inline constexpr std::array kPlatforms = {"play", "amazon", "itunes", "windows", "nook"};

// Small choices taken from the end of an input.
class Choices {
 public:
  explicit Choices(std::string_view bytes) : bytes_(bytes) {}
  bool empty() const { return pos_ >= bytes_.size(); }
  uint8_t next() { return empty() ? 0 : static_cast<uint8_t>(bytes_[pos_++]); }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

// The engine-backed harnesses: one engine per process (rebuilt now and then so its records do
// not grow without bound), a fresh App and an empty documents folder per input, and a
// loopback server whose answer the input sets.
class Run {
 public:
  static Run& get();
  // Empties the documents folder, makes a new App pointed at the loopback server and clears
  // the engine's records; the App's settings may be changed before the module under test
  // is made.
  void reset();
  // reset(), then the first choice byte sets the platform (its low bits) and debug (0x80) and
  // is returned for the harness's own flags; settings are not derived yet.
  uint8_t start_input(Choices& choose);
  // Ends the input: the module under test must be gone by now.
  void finish();

  void frame();
  void frames(int n);
  // Frames until every request made so far has its answer.
  void settle(int most_frames = 8);

  void write_document(const std::string& name, const std::string& content) const;
  std::string documents() const;

  // What the loopback server sends for `path`, or for every path under it when it ends in "/"
  // (every other path: 404).
  void answer(const std::string& path, const std::string& body);
  std::string server_url() const;
  // The text with each "SERVER" replaced by the loopback server's host and port, so seeds can
  // name addresses on it.
  std::string with_server(std::string text) const;

  struct Impl;

 private:
  Run();
  std::unique_ptr<Impl> impl_;
};

// One input of an engine-backed harness: its four parts, the choice bytes (the last part), and
// the first choice byte, which Run::start_input has already applied.
struct Input {
  Input(Run& run, const uint8_t* data, size_t size)
      : parts(fuzz::parts(data, size, 4)), choose(parts[3]), setup(run.start_input(choose)) {}
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  std::vector<std::string> parts;
  Choices choose;  // reads parts[3], so the input stays where it was made
  uint8_t setup;
};

}  // namespace fuzz
