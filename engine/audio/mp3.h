#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The MP3 reader, one of two files CMake chooses between: libmpg123 natively, none in a page
// (which ships only the .ogg sounds).
namespace eng::mp3 {

// Whether this build reads MP3 files at all.
bool available();
// The number of sample frames of the MP3 at PATH when it plays at RATE in one or two channels
// (`count`; otherwise only its first frame is read, and 0 stands for "readable"). Nothing for
// another rate, which the mixer resamples with a rounding only it knows.
std::optional<int64_t> frames_at(const std::string& path, long rate, bool count);

}  // namespace eng::mp3
