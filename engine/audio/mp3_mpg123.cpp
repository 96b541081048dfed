/*
 * Reads an MP3's format and, on request, its length through a libmpg123 handle that is deleted on
 * every return path.
 */
#include <mpg123.h>

#include <memory>

#include "engine/audio/mp3.h"

namespace eng::mp3 {

bool available() { return true; }

std::optional<int64_t> frames_at(const std::string& path, long rate, bool count) {
  int err = 0;
  std::unique_ptr<mpg123_handle, void (*)(mpg123_handle*)> h(mpg123_new(nullptr, &err), mpg123_delete);
  if (!h) return std::nullopt;
  mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  if (mpg123_open(h.get(), path.c_str()) != MPG123_OK) return std::nullopt;
  long file_rate = 0;
  int channels = 0, encoding = 0;
  std::optional<int64_t> frames;
  if (mpg123_getformat(h.get(), &file_rate, &channels, &encoding) == MPG123_OK && file_rate == rate &&
      (channels == 1 || channels == 2)) {
    if (!count) {
      frames = 0;
    } else if (mpg123_scan(h.get()) == MPG123_OK) {
      // Before a full scan mpg123_length may only estimate. A negative result is an error code, so
      // it leaves the answer empty.
      const off_t n = mpg123_length(h.get());
      if (n >= 0) frames = static_cast<int64_t>(n);
    }
  }
  mpg123_close(h.get());
  return frames;
}

}  // namespace eng::mp3
