/*
 * Finds the translation a language is played in: load_catalogue tries the names catalogue_names
 * gives, in order, and reads the first that has a file in the data folder, while the name "en"
 * ends the search with no catalogue.
 */
#include "engine/platform/languages.h"

#include "engine/platform/files.h"

namespace eng::files {

namespace {

// A catalogue holds a few hundred short texts.
constexpr size_t kMaxCatalogueBytes = 1 << 20;

std::string catalogue_file(const std::string& name) { return data_dir() + "/locale/" + name + ".mo"; }

}  // namespace

bool has_catalogue(const std::string& name) { return is_plain_name(name) && exists(catalogue_file(name)); }

std::optional<LanguageCatalogue> load_catalogue(std::string_view language) {
  for (const std::string& name : catalogue_names(language)) {
    if (name == "en") return std::nullopt;
    if (!has_catalogue(name)) continue;
    const auto bytes = read_file(catalogue_file(name), kMaxCatalogueBytes);
    auto catalogue = bytes ? Catalogue::parse(*bytes) : std::nullopt;
    // The first file found decides: a broken one means English, not the next name.
    if (!catalogue) return std::nullopt;
    return LanguageCatalogue{name, std::move(*catalogue)};
  }
  return std::nullopt;
}

std::string choose_catalogue(const std::vector<std::string>& wanted) {
  return choose_language(wanted, [](const std::string& name) { return has_catalogue(name); });
}

}  // namespace eng::files
