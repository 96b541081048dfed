#include "engine/core/translations.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/core/run_context.h"

namespace eng {

namespace {

constexpr uint32_t kMagic = 0x950412de;

struct RunCatalogue {
  std::optional<Catalogue> catalogue;
};

}  // namespace

std::optional<Catalogue> Catalogue::parse(std::string_view bytes) {
  if (bytes.size() < 28) return std::nullopt;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  // The byte order is the writer's: the magic number read both ways tells which.
  const uint32_t little = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  const uint32_t big = uint32_t(b[3]) | uint32_t(b[2]) << 8 | uint32_t(b[1]) << 16 | uint32_t(b[0]) << 24;
  if (little != kMagic && big != kMagic) return std::nullopt;
  const bool is_little = little == kMagic;
  auto word = [&](size_t at) -> uint32_t {
    const unsigned char* p = b + at;
    return is_little ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                     : uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
  };
  // Only major revision 0 is a layout this reader knows.
  if (word(4) >> 16 != 0) return std::nullopt;
  const uint64_t count = word(8), ids = word(12), texts = word(16);
  if (ids + count * 8 > bytes.size() || texts + count * 8 > bytes.size()) return std::nullopt;
  auto string_at = [&](uint64_t entry) -> std::optional<std::string_view> {
    const uint64_t length = word(entry), offset = word(entry + 4);
    // Each string ends in a NUL the length leaves out.
    if (offset + length >= bytes.size()) return std::nullopt;
    return bytes.substr(offset, length);
  };
  Catalogue c;
  for (uint64_t i = 0; i < count; ++i) {
    const auto id = string_at(ids + i * 8);
    const auto text = string_at(texts + i * 8);
    if (!id || !text) return std::nullopt;
    // The header (the empty id) and messages with a context are no texts of the game; of a
    // message with plural forms the singular stands.
    if (id->empty() || id->find('\x04') != std::string_view::npos) continue;
    const std::string_view singular = id->substr(0, id->find('\0'));
    const std::string_view translation = text->substr(0, text->find('\0'));
    if (!translation.empty()) c.table_.emplace(std::string(singular), std::string(translation));
  }
  return c;
}

const std::string* Catalogue::find(std::string_view id) const {
  const auto it = table_.find(std::string(id));
  return it == table_.end() ? nullptr : &it->second;
}

void set_run_catalogue(std::optional<Catalogue> catalogue) {
  RunContext::get().locals.get<RunCatalogue>().catalogue = std::move(catalogue);
}

std::string tr(const std::string& id) {
  const RunContext* run = RunContext::find();
  const RunCatalogue* current = run ? run->locals.find<RunCatalogue>() : nullptr;
  if (!current || !current->catalogue) return id;
  const std::string* found = current->catalogue->find(id);
  return found ? *found : id;
}

std::vector<std::string> catalogue_names(std::string_view language) {
  // language[_TERRITORY][.codeset][@modifier]; a page writes language-TERRITORY.
  const std::string_view base = language.substr(0, language.find_first_of(".@"));
  if (base == "C" || base == "POSIX") return {"en"};
  std::string name;
  for (const char ch : base) {
    if (ch == '-' || ch == '_') {
      name += '_';
    } else if (std::isalpha(static_cast<unsigned char>(ch))) {
      // The language in small letters, the territory in capitals, as the catalogues are named.
      const bool territory = name.find('_') != std::string::npos;
      name += static_cast<char>(territory ? std::toupper(static_cast<unsigned char>(ch))
                                          : std::tolower(static_cast<unsigned char>(ch)));
    } else {
      return {};  // no name of a language: nothing to look for
    }
  }
  const size_t cut = name.find('_');
  const std::string lang = name.substr(0, cut);
  if (lang.empty()) return {};
  if (cut == std::string::npos || cut + 1 == name.size()) return {lang};
  return {name, lang};
}

std::vector<std::string> wanted_languages(const char* (*getenv)(const char*)) {
  std::vector<std::string> wanted;
  if (const char* list = getenv("LANGUAGE"); list && *list) {
    std::string_view rest = list;
    while (!rest.empty()) {
      const size_t colon = rest.find(':');
      if (const std::string_view one = rest.substr(0, colon); !one.empty()) wanted.emplace_back(one);
      rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
  }
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = getenv(var); value && *value) {
      wanted.emplace_back(value);
      break;
    }
  return wanted;
}

}  // namespace eng
