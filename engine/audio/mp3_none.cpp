/*
 * Built without a decoder, it answers nothing for any path.
 */
#include "engine/audio/mp3.h"

namespace eng::mp3 {

bool available() { return false; }

std::optional<int64_t> frames_at(const std::string&, long, bool) { return std::nullopt; }

}  // namespace eng::mp3
