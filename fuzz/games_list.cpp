// The games list: as the server sends it (JSON) and as the list file keeps it (key-value).
// Any text reads without a crash; a list that reads is saved in the list file's form and reads
// back as the same games.
#include <cstdint>
#include <string>

#include "ads/crosspromo.h"
#include "engine/platform/system.h"
#include "fuzz/fuzz_support.h"
#include "shell/load_save.h"

using nlohmann::json;
using tavimo::CrossPromo;
using tavimo::CrossPromoGame;

namespace {

json games_json(const std::vector<CrossPromoGame>& games) {
  json out = json::array();
  for (const auto& g : games)
    out.push_back({g.app_id, g.app_name, g.url_store, g.url_icon, g.url_icon_hd, g.url_icon_xhd, g.cross_dialog});
  return out;
}

bool same(const std::vector<CrossPromoGame>& a, const std::vector<CrossPromoGame>& b) {
  return games_json(a) == games_json(b);
}

void round_trip(const std::vector<CrossPromoGame>& games) {
  const json record = CrossPromo::games_record(games);
  FUZZ_CHECK(CrossPromo::parse_games(record).has_value(), nullptr);
  const auto text = tavimo::encode_record(record);
  if (!text) return;  // the strip refuses to store such a list
  const auto back = CrossPromo::parse_games(tavimo::decode_record(*text));
  FUZZ_CHECK(back.has_value(), *text);
  FUZZ_CHECK(same(*back, games), *text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The server's form.
  const json body = json::parse(text, nullptr, false);
  if (!body.is_discarded()) {
    for (const json* list : {&body, body.is_object() && body.contains("games") ? &body["games"] : nullptr})
      if (list)
        if (auto games = CrossPromo::parse_games(*list)) round_trip(*games);
  }
  // The list file's form.
  if (text.find('\0') == std::string::npos && eng::System::is_utf8(text))
    if (auto games = CrossPromo::parse_games(tavimo::decode_record(text))) round_trip(*games);
  return 0;
}
