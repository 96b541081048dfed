#pragma once
// The texts a player's parent reads, in the run's language: gettext's compiled catalogues
// (.mo), read by the engine itself since a page has no libintl. The English texts in the code
// are the message ids; a text with no translation shows as written.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace eng {

// One compiled catalogue: each message id's translation.
class Catalogue {
 public:
  // None when the bytes are no .mo file (a bad magic number, a table or string past the end).
  static std::optional<Catalogue> parse(std::string_view bytes);
  // The translation of ID; nullptr when the catalogue has none for it.
  const std::string* find(std::string_view id) const;
  size_t size() const { return table_.size(); }

 private:
  std::unordered_map<std::string, std::string> table_;
};

// The run's catalogue (none: English), set by the game as it starts; it goes with the run.
void set_run_catalogue(std::optional<Catalogue> catalogue);
// ID in the run's language: ID itself outside a run, with no catalogue or no translation.
std::string tr(const std::string& id);

// Marks a text for the template where it is written; tr translates it where it is shown.
constexpr const char* N_(const char* id) { return id; }

// A language as the system or a setting names it ("de_DE.UTF-8", "pt-BR", "el_GR@euro") as the
// catalogue names to try, the most precise first ("pt_BR", "pt"); "C" and "POSIX" are "en".
std::vector<std::string> catalogue_names(std::string_view language);

// The system's wanted languages from the variables gettext reads, in gettext's order:
// LANGUAGE's list, then the first set of LC_ALL, LC_MESSAGES, LANG. GETENV reads one variable.
std::vector<std::string> wanted_languages(const char* (*getenv)(const char*));

// The first of WANTED a catalogue exists for (HAS tells), as that catalogue's name; empty for
// English: none found, or English wanted before any other.
template <class Has>
std::string choose_language(const std::vector<std::string>& wanted, Has&& has) {
  for (const std::string& w : wanted)
    for (const std::string& name : catalogue_names(w)) {
      if (name == "en") return "";
      if (has(name)) return name;
    }
  return "";
}

}  // namespace eng
