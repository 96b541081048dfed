#pragma once
// The game's catalogues in its data folder: locale/<name>.mo ("de", "pt_BR"), one per language.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/translations.h"

namespace eng::files {

// Whether the data folder holds the catalogue of that name.
bool has_catalogue(const std::string& name);
// The catalogue a language (a setting's or the system's spelling) is played in, by its name;
// nullopt for English: a language with no catalogue, or one that cannot be read.
struct LanguageCatalogue {
  std::string name;
  Catalogue catalogue;
};
std::optional<LanguageCatalogue> load_catalogue(std::string_view language);
// The first of WANTED with a catalogue, as its name; empty for English.
std::string choose_catalogue(const std::vector<std::string>& wanted);

}  // namespace eng::files
