// The .mo reader and the naming of languages: a catalogue the game cannot read is no catalogue,
// and each spelling of a language a system or a page gives finds its catalogue.
#include "engine/core/translations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/run_context.h"

namespace eng {
namespace {

// A .mo file as msgfmt writes one (little-endian, no hash table).
std::string mo_bytes(const std::vector<std::pair<std::string, std::string>>& entries) {
  // Layout: a header of seven 4-byte words, the id table, the text table, then the strings. With
  // one entry the id table starts at 28, the text table at 36 and the strings at 44.
  std::string out;
  auto word = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  const uint32_t n = static_cast<uint32_t>(entries.size());
  const uint32_t ids = 28, texts = ids + 8 * n;
  uint32_t at = texts + 8 * n;
  word(0x950412de), word(0), word(n), word(ids), word(texts), word(0), word(at);
  std::string strings;
  std::vector<std::pair<uint32_t, uint32_t>> id_pos, text_pos;
  for (const auto& [id, text] : entries) {
    // An offset counts from the start of the file, and a length leaves out the closing NUL. For
    // {"Notice", "Hinweis"} the id is (6, 44) and its text (7, 51).
    id_pos.emplace_back(static_cast<uint32_t>(id.size()), at + static_cast<uint32_t>(strings.size()));
    strings += id + '\0';
  }
  for (const auto& [id, text] : entries) {
    text_pos.emplace_back(static_cast<uint32_t>(text.size()), at + static_cast<uint32_t>(strings.size()));
    strings += text + '\0';
  }
  for (const auto& [len, off] : id_pos) word(len), word(off);
  for (const auto& [len, off] : text_pos) word(len), word(off);
  return out + strings;
}

TEST(Catalogue, ReadsEachTranslationAndSkipsTheHeaderContextsAndEmptyOnes) {
  // Of the five entries the header, the one with a context before \x04 and the one without a
  // translation are dropped, which leaves 2. The plural entry needs explicit lengths, 19 and 24,
  // because a string made from the bare literal would stop at its inner NUL.
  const auto c = Catalogue::parse(mo_bytes({{"", "Language: de\n"},
                                            {"Notice", "Hinweis"},
                                            {"menu\x04Open", "Öffnen"},
                                            {std::string("one file\0many files", 19), std::string("eine Datei\0viele Dateien", 24)},
                                            {"Untranslated", ""}}));
  ASSERT_TRUE(c);
  ASSERT_TRUE(c->find("Notice"));
  EXPECT_EQ(*c->find("Notice"), "Hinweis");
  EXPECT_EQ(c->find(""), nullptr);
  EXPECT_EQ(c->find("Open"), nullptr);
  EXPECT_EQ(c->find("Untranslated"), nullptr);
  EXPECT_EQ(c->size(), 2u);
}

TEST(Catalogue, RefusesWhatIsNoCatalogue) {
  const std::string good = mo_bytes({{"Notice", "Hinweis"}});
  // good is 59 bytes long. Byte 12 begins the id table's offset, so 0xf0 turns 28 into 240; byte 6
  // is the low byte of the major revision. Cutting three bytes leaves the last text's recorded
  // end, 58, past the end of the data.
  std::string bad_magic = good, past_end = good, future = good;
  bad_magic[0] = 'x';
  past_end[12] = static_cast<char>(0xf0);  // the id table far past the end
  future[6] = 1;                           // major revision 1
  for (const std::string& bytes : {std::string(), std::string("short"), bad_magic, past_end, future,
                                   good.substr(0, good.size() - 3)})
    EXPECT_FALSE(Catalogue::parse(bytes)) << bytes.size() << " bytes";
}

TEST(Translation, FollowsTheRunsCatalogueAndKeepsEnglishWithoutOne) {
  EXPECT_EQ(tr("Notice"), "Notice");
  set_run_catalogue(Catalogue::parse(mo_bytes({{"Notice", "Hinweis"}})));
  EXPECT_EQ(tr("Notice"), "Hinweis");
  EXPECT_EQ(tr("Yes"), "Yes");
  set_run_catalogue(std::nullopt);
  EXPECT_EQ(tr("Notice"), "Notice");
}

TEST(Languages, EachSpellingNamesItsCatalogues) {
  // The encoding and the @ modifier are dropped, and the full name comes before the bare language.
  // C and POSIX mean English; an empty spelling or one with path characters gives no names.
  const std::map<std::string, std::vector<std::string>> cases = {
      {"de_DE.UTF-8", {"de_DE", "de"}}, {"pt_BR", {"pt_BR", "pt"}}, {"pt-br", {"pt_BR", "pt"}},
      {"el_GR@euro", {"el_GR", "el"}},  {"nb", {"nb"}},             {"C", {"en"}},
      {"C.UTF-8", {"en"}},              {"POSIX", {"en"}},           {"", {}},
      {"../x", {}},                     {"de/DE", {}}};
  for (const auto& [spelling, names] : cases) EXPECT_EQ(catalogue_names(spelling), names) << spelling;
}

TEST(Languages, TheSystemsOrderIsGettexts) {
  struct Case {
    std::map<std::string, std::string> env;
    std::vector<std::string> wanted;
  };
  // The lambda below captures nothing, so it can serve as a plain function pointer like getenv;
  // the static pointer is how it reaches the current case.
  static const std::map<std::string, std::string>* current = nullptr;
  // LANGUAGE is a list and comes first, with its empty item dropped; after it comes the first
  // non-empty one of LC_ALL, LC_MESSAGES and LANG. An empty variable counts as unset.
  const std::vector<Case> cases = {
      {{}, {}},
      {{{"LANG", "de_DE.UTF-8"}}, {"de_DE.UTF-8"}},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "fr_FR"}}, {"fr_FR"}},
      {{{"LANG", "de_DE"}, {"LC_MESSAGES", "fr_FR"}, {"LC_ALL", "sv_SE"}}, {"sv_SE"}},
      {{{"LANGUAGE", "pt_BR:es::it"}, {"LANG", "de_DE"}}, {"pt_BR", "es", "it", "de_DE"}},
      {{{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LANG", "ru_RU.UTF-8"}}, {"ru_RU.UTF-8"}}};
  for (const Case& c : cases) {
    current = &c.env;
    EXPECT_EQ(wanted_languages([](const char* name) -> const char* {
                const auto it = current->find(name);
                return it == current->end() ? nullptr : it->second.c_str();
              }),
              c.wanted);
  }
}

TEST(Languages, TheFirstWithACatalogueWinsAndEnglishStopsTheSearch) {
  auto has = [](const std::string& name) { return name == "de" || name == "pt_BR"; };
  // de_AT falls back to de, while pt_PT does not borrow pt_BR. The en_GB row yields nothing
  // although de follows it, because English ends the search.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"de_AT.UTF-8"}, "de"}, {{"pt_BR.UTF-8"}, "pt_BR"}, {{"pt_PT"}, ""},       {{"ja_JP", "de"}, "de"},
      {{"en_GB", "de"}, ""},   {{"C"}, ""},                {{"xx"}, ""},          {{}, ""}};
  for (const auto& [wanted, chosen] : cases) EXPECT_EQ(choose_language(wanted, has), chosen);
}

}  // namespace
}  // namespace eng
