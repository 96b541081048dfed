#include "ads/crosspromo_feed.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <utility>

#include "ads/crosspromo.h"
#include "ads/server_version.h"
#include "engine/core/translations.h"
#include "engine/context/engine.h"
#include "engine/core/json_text.h"
#include "engine/gfx/picture_decode.h"
#include "engine/platform/files.h"
#include "engine/platform/system.h"
#include "shell/load_save.h"
#include "shell/settings.h"
#include "shell/utils.h"
#include "ui/lib_loading.h"

namespace tavimo {

using nlohmann::json;

namespace crosspromo_feed {

int64_t now_seconds() { return eng::engine().clock.wall_seconds(); }

// Accepts 1, 1.0 or "1". A JSON true is neither number nor text here and reads as off, which is
// why games_record writes 1 or 0.
bool flag_one(const json& v) {
  if (v.is_number()) return v.get<double>() == 1;
  if (v.is_string()) return v.get<std::string>() == "1";
  return false;
}

}  // namespace crosspromo_feed

namespace {

using crosspromo_feed::flag_one;
using crosspromo_feed::now_seconds;

// 30 checks at 500 ms give a request 15 seconds before the resources list is tried.
constexpr double kCheckEveryMs = 500;
constexpr int kChecks = 30;
constexpr int kListTimeoutMs = 10000;
constexpr size_t kListMaxBytes = 1 << 20;
constexpr int kIconTimeoutMs = 15000;
// The most one icon may take, 2 MiB. download_icon lowers it when less than that is left of the 16
// MiB store.
constexpr size_t kIconMaxBytes = 2 << 20;
// All icons in the documents folder together: a list cannot fill the device.
constexpr uintmax_t kIconStoreBytes = 16 << 20;
// Applied to the size in the picture's header, before decoding. At four bytes a pixel, 1024 by
// 1024 takes 4 MiB of memory.
constexpr int kMaxIconSide = 1024;
// A hostile list cannot make the strip fetch thousands of icons.
constexpr size_t kMaxGames = 64;

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would find a match at each
// position without end.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// The key-value files cannot hold ":", so a port's colon in an address's host part is stored
// as "%3A" (a host name never holds "%", so older files read the same).
std::string encode_authority(const std::string& address) {
  // Only the part before the first slash is changed: "host:8080/a" becomes "host%3A8080/a". An
  // address without a slash is host throughout.
  const size_t slash = address.find('/');
  std::string host = address.substr(0, slash);
  const std::string rest = slash == std::string::npos ? "" : address.substr(slash);
  return replace_all(host, ":", "%3A") + rest;
}

// Reverses encode_authority and also takes the lower-case "%3a". The path is left alone, since a
// "%3A" there may belong to the address itself.
std::string decode_authority(const std::string& address) {
  const size_t slash = address.find('/');
  std::string host = address.substr(0, slash);
  const std::string rest = slash == std::string::npos ? "" : address.substr(slash);
  host = replace_all(replace_all(host, "%3A", ":"), "%3a", ":");
  return host + rest;
}

// A field read from a saved file (numbers and booleans come back typed) or a received list
// (strict: texts must be texts). False for a value of the wrong type.
bool read_text(const json& record, const char* key, bool strict, std::string& out) {
  // A missing or null field counts as success and leaves out untouched, so the caller's default
  // stays. games_record relies on this when it leaves out empty texts.
  auto it = record.find(key);
  if (it == record.end() || it->is_null()) return true;
  if (it->is_string()) {
    out = it->get<std::string>();
    return true;
  }
  if (strict || !(it->is_number() || it->is_boolean())) return false;
  out = value_text(*it);
  return true;
}

// Bytes from 0x80 up pass, so UTF-8 names are kept. The unsigned parameter matters: as a negative
// char such a byte would compare below 0x20 and be refused.
bool printable(const std::string& s) {
  return std::none_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

}  // namespace

// Decides which files in the documents folder count as icons. Downloading, counting and deleting
// all depend on it, so loosening it also widens what prune_icons may remove.
bool CrossPromo::safe_icon_name(const std::string& name) {
  if (!eng::files::is_plain_name(name) || name.size() > 128) return false;
  for (unsigned char c : name)
    if (!(std::isalnum(c) || c == '.' || c == '-' || c == '_')) return false;
  // The comparison uses a lower-case copy, so "Icon.PNG" passes. The name must be longer than the
  // extension, which refuses a bare ".png".
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // Only pictures: a name such as "crossPromo.data" must never replace the game's own files.
  for (const char* ext : {".png", ".jpg", ".jpeg"}) {
    const std::string e = ext;
    if (lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0) return true;
  }
  return false;
}

// "host/icons/a.png" gives "a.png", and a trailing slash gives an empty name. A query stays
// attached, so "a.png?v=2" is later refused by safe_icon_name because of its "?" and "=".
std::string CrossPromo::last_segment(const std::string& address) {
  const size_t slash = address.rfind('/');
  return slash == std::string::npos ? address : address.substr(slash + 1);
}

std::string CrossPromo::scheme_for(const std::string& server_url) {
  constexpr std::string_view kHttps = "https://";
  const bool https = server_url.size() >= kHttps.size() &&
                     std::equal(kHttps.begin(), kHttps.end(), server_url.begin(), [](char a, char b) {
                       return a == std::tolower(static_cast<unsigned char>(b));
                     });
  return https ? "https://" : "http://";
}

std::optional<std::string> CrossPromo::store_address(const std::string& url_store, const std::string& platform,
                                                     const std::string& scheme) {
  // The scheme is always ours; the rest must be a plain address: no spaces, quotes, control
  // characters or user part, and a colon only before a port.
  if (url_store.empty() || !std::isalnum(static_cast<unsigned char>(url_store.front()))) return std::nullopt;
  for (unsigned char c : url_store)
    if (c <= 0x20 || c >= 0x7f || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\' || c == '`')
      return std::nullopt;
  if (platform == "windows") {
    if (url_store.find(':') != std::string::npos) return std::nullopt;
    return "zune:" + url_store;
  }
  const std::string host = url_store.substr(0, url_store.find_first_of("/?#"));
  if (host.find('@') != std::string::npos) return std::nullopt;
  if (const size_t colon = host.find(':'); colon != std::string::npos) {
    const std::string port = host.substr(colon + 1);
    if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), ::isdigit)) return std::nullopt;
  }
  return scheme + url_store;
}

// Nothing means the list as a whole has the wrong shape; an empty vector means a proper list
// without usable games. The pointers gathered in records point into list and are used only during
// this call.
std::optional<std::vector<CrossPromoGame>> CrossPromo::parse_games(const json& list) {
  std::vector<const json*> records;
  if (list.is_array()) {
    for (const auto& r : list) records.push_back(&r);
  } else if (list.is_object()) {
    // A saved list whose positions are not exactly 1..n: take the numbered ones in order.
    std::vector<std::pair<long, const json*>> numbered;
    for (const auto& [k, v] : list.items()) {
      char* end = nullptr;
      const long n = std::strtol(k.c_str(), &end, 10);
      // One key that is not a whole number refuses the entire list, since its order can't be
      // known.
      if (k.empty() || *end != '\0') return std::nullopt;
      numbered.emplace_back(n, &v);
    }
    // JSON objects are walked in text order, which puts "10" before "2". Sorting by the parsed
    // number restores 1, 2, 10.
    std::sort(numbered.begin(), numbered.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [n, v] : numbered) records.push_back(v);
  } else {
    return std::nullopt;
  }
  std::vector<CrossPromoGame> games;
  for (const json* r : records) {
    // A record of the wrong shape is left out; the others still make the list.
    if (!r->is_object()) continue;
    CrossPromoGame g;
    if (!read_text(*r, "app_id", false, g.app_id) || !read_text(*r, "app_name", false, g.app_name) ||
        !read_text(*r, "url_store", false, g.url_store) || !read_text(*r, "url_icon", false, g.url_icon) ||
        !read_text(*r, "url_icon_hd", false, g.url_icon_hd) || !read_text(*r, "url_icon_xhd", false, g.url_icon_xhd))
      continue;
    // Addresses are held decoded in memory; the "%3A" form exists only in records made for the
    // list file.
    for (std::string* a : {&g.url_store, &g.url_icon, &g.url_icon_hd, &g.url_icon_xhd}) *a = decode_authority(*a);
    if (auto cd = r->find("cross_dialog"); cd != r->end()) g.cross_dialog = flag_one(*cd);
    games.push_back(std::move(g));
  }
  return games;
}

// Builds the form that parse_games reads back. Change the two together, or saved lists lose
// fields.
json CrossPromo::games_record(const std::vector<CrossPromoGame>& games) {
  json list = json::array();
  for (const auto& g : games) {
    json r = json::object();
    auto put = [&](const char* key, const std::string& v) {
      if (!v.empty()) r[key] = v;
    };
    put("app_id", g.app_id);
    put("app_name", g.app_name);
    put("url_store", encode_authority(g.url_store));
    put("url_icon", encode_authority(g.url_icon));
    put("url_icon_hd", encode_authority(g.url_icon_hd));
    put("url_icon_xhd", encode_authority(g.url_icon_xhd));
    r["cross_dialog"] = g.cross_dialog ? 1 : 0;
    list.push_back(std::move(r));
  }
  return list;
}

// Gives nothing when the file is missing, unreadable or of the wrong shape. The list can also come
// back empty after the filter, which all_icons_present treats as not ready.
std::optional<std::vector<CrossPromoGame>> CrossPromo::saved_list() const {
  if (!fileExists(kCrossPromoFile)) return std::nullopt;
  auto record = Load(kCrossPromoFile);
  if (!record) return std::nullopt;
  auto games = parse_games(*record);
  // A game whose icon could never be stored would keep the list from ever being complete.
  if (games)
    std::erase_if(*games, [this](const CrossPromoGame& g) {
      return !safe_icon_name(last_segment(g.url_icon)) || !safe_icon_name(last_segment(icon_address(g)));
    });
  return games;
}

std::optional<json> CrossPromo::version_record() const {
  if (!fileExists(kCrossPromoVersionFile)) return std::nullopt;
  auto record = Load(kCrossPromoVersionFile);
  if (!record || !record->is_object()) return std::nullopt;
  return record;
}

// Stamps the record with the current time, so each call also restarts the list's age.
void CrossPromo::write_version(const json& version, int cross_dialog) {
  Save({{"version", version}, {"cross_dialog", cross_dialog}, {"last_update", now_seconds()}}, kCrossPromoVersionFile);
}

// Picks the address for the screen's suffix, without falling back to another size. With suffix
// "-hd" and no url_icon_hd the result is empty, its name fails safe_icon_name, and received_game
// drops the game.
std::string CrossPromo::icon_address(const CrossPromoGame& game) const {
  if (suffix_ == "-xhd") return game.url_icon_xhd;
  if (suffix_ == "-hd") return game.url_icon_hd;
  return game.url_icon;
}

bool CrossPromo::all_icons_present(const std::vector<CrossPromoGame>& games) const {
  if (games.empty()) return false;
  for (const auto& g : games) {
    const std::string name = last_segment(icon_address(g));
    if (!safe_icon_name(name) || !fileExists(name)) return false;
    // The strip loads its pictures from the disk, where an icon still being written is not yet.
    auto path = eng::files::path_in(eng::engine().system.documents_dir, name);
    if (path && eng::engine().writer.holds(*path)) return false;
  }
  return true;
}

void CrossPromo::request_list(bool afresh) {
  auto& e = eng::engine();
  if (!testNetworkConnection()) {
    e.show_alert(eng::tr("More games"), eng::tr("You need working internet connection to see other games!"), {eng::tr("OK")}, nullptr);
    return;
  }
  if (afresh) write_version(0, 0);
  auto version = version_record();
  if (!version) {
    Save({{"version", 0}, {"cross_dialog", 0}}, kCrossPromoVersionFile);
    version = version_record();
  }
  int64_t v = 0;
  if (version && version->contains("version")) v = server_version((*version)["version"]);
  const Settings& s = settings();
  eng::HttpRequest req;
  req.url = s.server_url + kCrossPromoListPath + "?store=" + eng::Http::url_encode(s.targetPlatform) +
            "&app=" + eng::Http::url_encode(s.more_games_app_id) + "&version=" + std::to_string(v);
  req.timeout_ms = kListTimeoutMs;
  req.max_body_bytes = kListMaxBytes;
  e.http->request(
      std::move(req), [this](const eng::HttpResponse& r) { on_list_answer(r); }, owner_.id());
  if (!dots_ && group_) {
    dots_ = lib_loading::new_loading_dots({.cnt = 5, .spacing = 30, .time = 1000});
    dots_->name = "loading_dots";
    dots_->x = e.letterbox.content_width / 2;
    dots_->y = -25;
    group_->insert(dots_);
  }
  check_count_ = 0;
  restart_check();
}

void CrossPromo::on_list_answer(const eng::HttpResponse& response) {
  if (response.is_error()) {
    debug("list request failed: " + (response.error.empty() ? std::to_string(response.status) : response.error));
    return;
  }
  json body = eng::parse_json_bounded(response.body).value_or(json());
  // Anything but a list of the expected shape leaves the saved files as they are.
  if (!body.is_object()) {
    debug("answer is not a list");
    return;
  }
  int64_t version = 0;
  if (auto stored = version_record(); stored && stored->contains("version"))
    version = server_version((*stored)["version"]);
  if (auto v = body.find("version"); v != body.end()) version = server_version(*v);
  std::vector<CrossPromoGame> games;
  if (auto g = body.find("games"); g != body.end() && !g->is_null()) {
    if (!g->is_array()) {
      debug("answer has bad games");
      return;
    }
    // One bad game is left out; the others are kept.
    for (size_t i = 0; i < g->size() && games.size() < kMaxGames; ++i) {
      if (auto game = received_game((*g)[i])) {
        games.push_back(std::move(*game));
      } else {
        debug("game " + std::to_string(i + 1) + " of the answer dropped");
      }
    }
    if (games.empty() && !g->empty()) {
      debug("answer has no usable game");
      return;
    }
  }
  const json record = games_record(games);
  if (!games.empty() && !encode_record(record)) {
    debug("answer holds texts the list file cannot keep");
    return;
  }
  int cross_dialog = 0;
  if (auto cd = body.find("cross_dialog"); cd != body.end()) cross_dialog = flag_one(*cd) ? 1 : 0;
  write_version(version, cross_dialog);
  if (!games.empty()) {
    // The icons follow the list once it is stored.
    Save(
        record, kCrossPromoFile,
        [this, games](bool saved) {
          if (!saved) return debug("cannot store the list");
          prune_icons(games);
          offer_chance();
          for (const auto& game : games) download_icon(game);
        },
        owner_.id());
  }
  log(json{{"event_id", "server_request:crosspromo:data"}});
}

std::optional<CrossPromoGame> CrossPromo::received_game(const json& r) const {
  if (!r.is_object()) return std::nullopt;
  // Received texts must be texts, and printable: the list file must read back.
  for (const char* key : {"app_id", "app_name", "url_store", "url_icon", "url_icon_hd", "url_icon_xhd"})
    if (r.contains(key) && !(r[key].is_string() && printable(r[key].get<std::string>()))) return std::nullopt;
  // Wrapping the record in a one-element array reuses the saved list's reading rules. A size of 0
  // means the parser left it out.
  auto parsed = parse_games(json::array({r}));
  if (!parsed || parsed->size() != 1) return std::nullopt;
  CrossPromoGame game = std::move(parsed->front());
  // Tests the game alone, so a text the file cannot hold costs this game and not the whole list.
  if (!encode_record(games_record({game}))) return std::nullopt;
  // The strip loads the plain icon's name and downloads the one of its suffix.
  if (!safe_icon_name(last_segment(game.url_icon)) || !safe_icon_name(last_segment(icon_address(game))))
    return std::nullopt;
  return game;
}

namespace {

uint32_t byte_at(const std::string& bytes, size_t i) { return static_cast<unsigned char>(bytes[i]); }
int be16_at(const std::string& bytes, size_t i) { return static_cast<int>((byte_at(bytes, i) << 8) | byte_at(bytes, i + 1)); }

// Where a JPEG's frame header (its SOFn segment, which holds the size and the colour components)
// begins, walking the segments before it; nothing when it has none, or not all of it.
std::optional<size_t> jpeg_frame_at(const std::string& bytes) {
  if (bytes.size() < 4 || byte_at(bytes, 0) != 0xFF || byte_at(bytes, 1) != 0xD8) return std::nullopt;
  size_t at = 2;
  while (at + 4 <= bytes.size()) {
    if (byte_at(bytes, at) != 0xFF) return std::nullopt;
    const uint32_t marker = byte_at(bytes, at + 1);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame before the image data
    const size_t length = static_cast<size_t>(be16_at(bytes, at + 2));
    if (length < 2) return std::nullopt;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 9 > bytes.size() || length < 7) return std::nullopt;
      return at;
    }
    at += 2 + length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::pair<int, int>> CrossPromo::picture_size(const std::string& bytes) {
  auto be32 = [&](size_t i) {
    return (byte_at(bytes, i) << 24) | (byte_at(bytes, i + 1) << 16) | (byte_at(bytes, i + 2) << 8) |
           byte_at(bytes, i + 3);
  };
  static constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
  if (bytes.size() >= 24 && bytes.compare(0, 8, kPngSignature, 8) == 0 && bytes.compare(12, 4, "IHDR") == 0) {
    const uint32_t w = be32(16), h = be32(20);
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return std::nullopt;
    return std::pair<int, int>(static_cast<int>(w), static_cast<int>(h));
  }
  if (const auto at = jpeg_frame_at(bytes)) {
    const int h = be16_at(bytes, *at + 5), w = be16_at(bytes, *at + 7);
    if (w == 0 || h == 0) return std::nullopt;
    return std::pair<int, int>(w, h);
  }
  return std::nullopt;
}

bool CrossPromo::icon_acceptable(const std::string& bytes) {
  // The header first: a huge picture is never decoded.
  const auto size = picture_size(bytes);
  if (!size || size->first > kMaxIconSide || size->second > kMaxIconSide) return false;
  const bool png = bytes[0] != '\xFF';
  // Grey or colour only: the image library reads a JPEG's four CMYK (or YCCK) components as if
  // they were RGB and alpha, which draws red as blue.
  if (!png) {
    const size_t at = *jpeg_frame_at(bytes);
    if (at + 10 > bytes.size()) return false;
    const uint32_t components = byte_at(bytes, at + 9);
    if (components != 1 && components != 3) return false;
  }
  const auto decoded = eng::decoded_picture_size(bytes, png);
  return decoded && decoded->first == size->first && decoded->second == size->second;
}

uintmax_t CrossPromo::stored_icon_bytes() {
  namespace fs = std::filesystem;
  uintmax_t total = 0;
  std::error_code ec;
  for (fs::directory_iterator it(eng::engine().system.documents_dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || !safe_icon_name(it->path().filename().string())) continue;
    // A file whose size cannot be read is left out of the sum. The loop's increment resets ec, so
    // that error does not end the walk.
    const uintmax_t bytes = it->file_size(ec);
    if (!ec) total += bytes;
  }
  return total;
}

void CrossPromo::prune_icons(const std::vector<CrossPromoGame>& games) {
  namespace fs = std::filesystem;
  std::set<std::string> named;
  // All three sizes of a listed game are kept, though only the one for the current suffix is
  // downloaded.
  for (const auto& g : games)
    for (const std::string* a : {&g.url_icon, &g.url_icon_hd, &g.url_icon_xhd}) named.insert(last_segment(*a));
  std::vector<fs::path> unnamed;
  std::error_code ec;
  for (fs::directory_iterator it(eng::engine().system.documents_dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Only pictures: the icon rule never names one of the game's data files.
    if (it->is_regular_file(ec) && safe_icon_name(name) && !named.count(name) && !downloading_.count(name))
      unnamed.push_back(it->path());
  }
  // Deleting waits until the walk is over, because changing a folder during a directory iteration
  // may or may not show in it.
  for (const auto& path : unnamed) {
    fs::remove(path, ec);
    debug("old icon removed: " + path.filename().string());
  }
}

void CrossPromo::download_icon(const CrossPromoGame& game) {
  const std::string address = icon_address(game);
  const std::string name = last_segment(address);
  if (!safe_icon_name(name)) {
    debug("icon name refused: " + name);
    return;
  }
  if (fileExists(name) || downloading_.count(name)) return;
  if (std::any_of(waiting_icons_.begin(), waiting_icons_.end(), [&](const auto& w) { return w.first == name; })) return;
  waiting_icons_.emplace_back(name, address);
  next_downloads();
}

void CrossPromo::next_downloads() {
  auto& e = eng::engine();
  while (!waiting_icons_.empty()) {
    // Downloads under way hold their largest size against the store's budget, and give back
    // what they did not use when they end: the next ones wait for that.
    const uintmax_t used = stored_icon_bytes() + reserved_icon_bytes_;
    const uintmax_t room = used >= kIconStoreBytes ? 0 : kIconStoreBytes - used;
    if (room < kIconMaxBytes && !downloading_.empty()) return;
    const std::string name = waiting_icons_.front().first, address = waiting_icons_.front().second;
    waiting_icons_.pop_front();
    if (room == 0) {
      debug("icon store full: " + name);
      leave_out(name);
      continue;
    }
    auto path = eng::files::path_in(e.system.documents_dir, name);
    // No documents folder, or an icon there that cannot be read (left as it is).
    if (!path || e.system.saving_refused(*path)) continue;
    const size_t budget = static_cast<size_t>(std::min<uintmax_t>(kIconMaxBytes, room));
    eng::HttpRequest req;
    req.url = scheme_for(settings().server_url) + replace_all(address, "/icons/", "/new_icons/");
    req.timeout_ms = kIconTimeoutMs;
    req.max_body_bytes = budget;
    req.download_path = *path;
    // A picture that does not decode, or is too large to draw, is never stored: it stays missing.
    req.accept_download = [](const std::string& bytes) { return icon_acceptable(bytes); };
    downloading_.insert(name);
    reserved_icon_bytes_ += budget;
    e.http->request(
        std::move(req),
        [this, name, budget](const eng::HttpResponse& r) {
          downloading_.erase(name);
          reserved_icon_bytes_ -= budget;
          debug((r.is_error() ? "icon not downloaded: " : "icon downloaded: ") + name);
          // Larger than the room the store had left for it: it never fits beside the others.
          if (r.error == "body too large" && budget < kIconMaxBytes) leave_out(name);
          next_downloads();
        },
        owner_.id());
  }
}

void CrossPromo::leave_out(const std::string& icon) {
  // The saved list keeps the games whose icons fit, so that it can be complete and shown (and
  // is not asked for afresh at every start).
  auto saved = saved_list();
  if (!saved) return;
  const size_t before = saved->size();
  std::erase_if(*saved, [&](const CrossPromoGame& g) { return last_segment(icon_address(g)) == icon; });
  if (saved->empty() || saved->size() == before) return;
  debug("game left out, its icon does not fit: " + icon);
  if (!Save(games_record(*saved), kCrossPromoFile)) debug("cannot store the list");
}

// Stops the running timer first, so two requests in a row never leave two timers counting on
// check_count_.
void CrossPromo::restart_check() {
  stop_check();
  check_timer_ = eng::engine().timers.start(
      kCheckEveryMs, [this](const eng::TimerEvent&) { readiness_check(); }, kChecks, owner_.id());
}

void CrossPromo::stop_check() {
  if (check_timer_ && eng::Engine::exists()) eng::engine().timers.cancel(check_timer_);
  check_timer_ = {};
}

// Reads the saved files anew each time, since the answer and the icons may land between two
// checks. check_count_ belongs to the current request, while checks_total_ is not reset by
// request_list.
void CrossPromo::readiness_check() {
  ++check_count_;
  ++checks_total_;
  auto saved = saved_list();
  const bool present = saved && all_icons_present(*saved);
  if (!present && check_count_ < kChecks) return;
  stop_check();
  if (check_count_ < kChecks) {
    decide();
    return;
  }
  // For the platform "windows" this is "cross/crossPromo_windows.data".
  const std::string fallback = "cross/crossPromo_" + settings().targetPlatform + ".data";
  std::optional<std::vector<CrossPromoGame>> games;
  if (fileExists(fallback, Folder::Resources))
    if (auto record = Load(fallback, Folder::Resources)) games = parse_games(*record);
  if (games && !games->empty()) {
    debug("using the shipped list");
    // Must be set before build, which takes its games from list_. Passing true makes it look for
    // the icons in "cross/" too.
    list_ = std::move(*games);
    build(true);
  } else {
    debug("no list");
    remove_dots();
  }
}

}  // namespace tavimo
