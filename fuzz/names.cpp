// The icon-name rule, file names joined to a folder, and the addresses built from server data:
// a store page, an icon's download address and the query texts.
#include <algorithm>
#include <cstdint>
#include <string>

#include "ads/crosspromo.h"
#include "engine/net/http.h"
#include "engine/platform/files.h"
#include "engine/platform/system.h"
#include "fuzz/fuzz_support.h"

using nlohmann::json;
using tavimo::CrossPromo;

namespace {

bool unreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

std::string percent_decode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto p = fuzz::parts(data, size, 2);
  const std::string& address = p[0];
  const std::string& platform = p[1];

  const std::string name = CrossPromo::last_segment(address);
  FUZZ_CHECK(name.find('/') == std::string::npos, name);
  if (address.find('/') == std::string::npos) FUZZ_CHECK(name == address, name);
  if (CrossPromo::safe_icon_name(name)) {
    // A name the strip stores always stays a plain file of the documents folder.
    const auto path = eng::files::path_in("/docs", name);
    FUZZ_CHECK(path && *path == "/docs/" + name, name);
    FUZZ_CHECK(name.size() <= 128 && name != "." && name != "..", name);
  }
  if (auto path = eng::files::path_in("/docs", address)) {
    FUZZ_CHECK(path->rfind("/docs/", 0) == 0, address);
    const std::string rest = path->substr(6);
    FUZZ_CHECK(rest.find('/') == std::string::npos && rest != "." && rest != ".." && !rest.empty(), *path);
  }

  if (auto store = CrossPromo::store_address(address, platform, "https://")) {
    const std::string scheme = platform == "windows" ? "zune:" : "https://";
    FUZZ_CHECK(store->rfind(scheme, 0) == 0 && store->substr(scheme.size()) == address, *store);
    for (unsigned char c : *store) FUZZ_CHECK(c > 0x20 && c < 0x7f && c != '"' && c != '<' && c != '>', *store);
    // A web address never carries a user part.
    const std::string host = address.substr(0, address.find_first_of("/?#"));
    if (platform != "windows") FUZZ_CHECK(host.find('@') == std::string::npos, *store);
  }

  // A query text carries only unreserved characters and percent signs, and decodes back.
  const std::string query = eng::Http::url_encode(address);
  for (unsigned char c : query) FUZZ_CHECK(unreserved(c) || c == '%' || std::isxdigit(c), query);
  FUZZ_CHECK(percent_decode(query) == address, query);

  // The saved list keeps a port's colon as "%3A"; it reads back as the same address.
  tavimo::CrossPromoGame game;
  game.url_store = game.url_icon = address;
  const auto record = CrossPromo::games_record({game});
  const auto games = CrossPromo::parse_games(record);
  FUZZ_CHECK(games && games->size() == 1, nullptr);
  if (address.find('%') == std::string::npos)
    FUZZ_CHECK((*games)[0].url_store == address && (*games)[0].url_icon == address, nullptr);
  return 0;
}
