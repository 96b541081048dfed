#include "ads/crosspromo.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <utility>

#include <SDL.h>
#include <SDL_image.h>

#include "ads/eu_policy.h"
#include "ads/server_version.h"
#include "engine/gfx/sdl_handles.h"
#include "engine/platform/files.h"
#include "shell/shell.h"
#include "shell/load_save.h"
#include "shell/settings.h"
#include "shell/sound.h"
#include "shell/utils.h"
#include "engine/context/engine.h"
#include "engine/core/json_text.h"
#include "engine/platform/system.h"
#include "ui/lib_loading.h"
#include "ui/parental_gate.h"

namespace tavimo {

using nlohmann::json;

namespace {

constexpr double kGap = 10;
constexpr double kFalloff = 500;
constexpr double kGlideStep = 30;
constexpr double kFriction = 0.9;
constexpr double kStopBelow = 0.01;
constexpr double kSpringVelocity = 0.2;
constexpr double kTapDistance = 10;
constexpr double kCheckEveryMs = 500;
constexpr int kChecks = 30;
constexpr int kMaxRefreshes = 30;
constexpr int64_t kListAge = 604800;
constexpr float kIconAnchorY = 0.72f;
constexpr int kListTimeoutMs = 10000;
constexpr size_t kListMaxBytes = 1 << 20;
constexpr int kIconTimeoutMs = 15000;
constexpr size_t kIconMaxBytes = 2 << 20;
// All icons in the documents folder together: a list cannot fill the device.
constexpr uintmax_t kIconStoreBytes = 16 << 20;
constexpr int kMaxIconSide = 1024;
// A hostile list cannot make the strip fetch thousands of icons.
constexpr size_t kMaxGames = 64;
// A lift in the same frame as the touch has no measurable duration: one frame stands for it.
constexpr double kMinFlickMs = 1000.0 / 60.0;

int64_t now_s() { return eng::engine().clock.wall_seconds(); }

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

// The key-value files cannot hold ":", so a port's colon in an address's host part is stored
// as "%3A" (a host name never holds "%", so older files read the same).
std::string encode_authority(const std::string& address) {
  const size_t slash = address.find('/');
  std::string host = address.substr(0, slash);
  const std::string rest = slash == std::string::npos ? "" : address.substr(slash);
  return replace_all(host, ":", "%3A") + rest;
}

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

bool printable(const std::string& s) {
  return std::none_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

bool flag_one(const json& v) {
  if (v.is_number()) return v.get<double>() == 1;
  if (v.is_string()) return v.get<std::string>() == "1";
  return false;
}

}  // namespace

CrossPromo::CrossPromo() : suffix_(tavimo::suffix()) {
  if (Shell* app = Shell::current()) {
    std::weak_ptr<CrossPromo*> alive = alive_;
    app->add_state_provider([alive](json& state) {
      if (auto self = alive.lock()) state["crosspromo"] = (*self)->state();
    });
  }
}

CrossPromo::~CrossPromo() {
  if (eng::Engine::exists()) destroy();
}

void CrossPromo::debug(const std::string& message) const {
  if (settings().debug) debug_print("CROSS PROMO: " + message);
}

double CrossPromo::scale_at(double x, double content_width) {
  const double s = 1 - std::fabs(content_width / 2 - x) / kFalloff;
  return s > 0 ? s : 0.01;
}

bool CrossPromo::safe_icon_name(const std::string& name) {
  if (!eng::files::is_plain_name(name) || name.size() > 128) return false;
  for (unsigned char c : name)
    if (!(std::isalnum(c) || c == '.' || c == '-' || c == '_')) return false;
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // Only pictures: a name such as "crossPromo.data" must never replace the game's own files.
  for (const char* ext : {".png", ".jpg", ".jpeg"}) {
    const std::string e = ext;
    if (lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0) return true;
  }
  return false;
}

std::string CrossPromo::last_segment(const std::string& address) {
  const size_t slash = address.rfind('/');
  return slash == std::string::npos ? address : address.substr(slash + 1);
}

std::optional<std::string> CrossPromo::store_address(const std::string& url_store, const std::string& platform) {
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
  return "http://" + url_store;
}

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
      if (k.empty() || *end != '\0') return std::nullopt;
      numbered.emplace_back(n, &v);
    }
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
    for (std::string* a : {&g.url_store, &g.url_icon, &g.url_icon_hd, &g.url_icon_xhd}) *a = decode_authority(*a);
    if (auto cd = r->find("cross_dialog"); cd != r->end()) g.cross_dialog = flag_one(*cd);
    games.push_back(std::move(g));
  }
  return games;
}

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

void CrossPromo::write_version(const json& version, int cross_dialog) {
  Save({{"version", version}, {"cross_dialog", cross_dialog}, {"last_update", now_s()}}, kCrossPromoVersionFile);
}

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
  }
  return true;
}

bool CrossPromo::init(const std::optional<CrossPromoParams>& params) {
  if (!params) return false;
  destroy();
  auto& e = eng::engine();
  group_ = eng::Group::create();
  group_->name = "crosspromo_strip";
  if (params->parent_group) params->parent_group->insert(group_);
  size_x_ = params->size_x;
  size_y_ = params->size_y;
  item_callback_ = params->item_callback;
  velocity_ = 0;
  first_x_ = next_x_ = params->start_x + e.visible().x_min;
  row_y_ = params->start_y;
  refresh_count_ = 0;
  checks_total_ = 0;
  decide();
  return true;
}

void CrossPromo::decide() {
  list_.clear();
  if (!fileExists(kCrossPromoFile)) {
    debug("no saved list");
    request_list(true);
  } else {
    auto version = version_record();
    std::optional<double> last_update;
    if (version && version->contains("last_update") && (*version)["last_update"].is_number())
      last_update = (*version)["last_update"].get<double>();
    const bool old = !last_update || *last_update + static_cast<double>(kListAge) <= static_cast<double>(now_s());
    auto saved = saved_list();
    if (old && testNetworkConnection() && refresh_count_ < kMaxRefreshes) {
      ++refresh_count_;
      debug("list is old: refresh " + std::to_string(refresh_count_));
      request_list(false);
    } else if (saved && all_icons_present(*saved)) {
      list_ = *saved;
      offer_chance();
    } else {
      debug("icons missing");
      request_list(true);
    }
  }
  build(false);
}

void CrossPromo::request_list(bool afresh) {
  auto& e = eng::engine();
  if (!testNetworkConnection()) {
    e.show_alert("More games", "You need working internet connection to see other games!", {"OK"}, nullptr);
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
  e.http->request(std::move(req), [this](const eng::HttpResponse& r) { on_list_answer(r); }, owner_.id());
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
  if (auto stored = version_record(); stored && stored->contains("version")) version = server_version((*stored)["version"]);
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
    if (Save(record, kCrossPromoFile)) {
      prune_icons(games);
      offer_chance();
      for (const auto& game : games) download_icon(game);
    } else {
      debug("cannot store the list");
    }
  }
  log(json{{"event_id", "server_request:crosspromo:data"}});
}

std::optional<CrossPromoGame> CrossPromo::received_game(const json& r) const {
  if (!r.is_object()) return std::nullopt;
  // Received texts must be texts, and printable: the list file must read back.
  for (const char* key : {"app_id", "app_name", "url_store", "url_icon", "url_icon_hd", "url_icon_xhd"})
    if (r.contains(key) && !(r[key].is_string() && printable(r[key].get<std::string>()))) return std::nullopt;
  auto parsed = parse_games(json::array({r}));
  if (!parsed || parsed->size() != 1) return std::nullopt;
  CrossPromoGame game = std::move(parsed->front());
  if (!encode_record(games_record({game}))) return std::nullopt;
  // The strip loads the plain icon's name and downloads the one of its suffix.
  if (!safe_icon_name(last_segment(game.url_icon)) || !safe_icon_name(last_segment(icon_address(game))))
    return std::nullopt;
  return game;
}

std::optional<std::pair<int, int>> CrossPromo::picture_size(const std::string& bytes) {
  auto u8 = [&bytes](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])); };
  auto be16 = [&](size_t i) { return static_cast<int>((u8(i) << 8) | u8(i + 1)); };
  auto be32 = [&](size_t i) { return (u8(i) << 24) | (u8(i + 1) << 16) | (u8(i + 2) << 8) | u8(i + 3); };
  static constexpr char kPngSignature[] = "\x89PNG\r\n\x1a\n";
  if (bytes.size() >= 24 && bytes.compare(0, 8, kPngSignature, 8) == 0 && bytes.compare(12, 4, "IHDR") == 0) {
    const uint32_t w = be32(16), h = be32(20);
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return std::nullopt;
    return std::pair<int, int>(static_cast<int>(w), static_cast<int>(h));
  }
  if (bytes.size() >= 4 && u8(0) == 0xFF && u8(1) == 0xD8) {
    // Walk the JPEG segments up to the first frame header, which holds the size.
    size_t at = 2;
    while (at + 4 <= bytes.size()) {
      if (u8(at) != 0xFF) return std::nullopt;
      const uint32_t marker = u8(at + 1);
      if (marker == 0xFF) {  // fill byte
        ++at;
        continue;
      }
      if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
        at += 2;
        continue;
      }
      if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame before the image data
      const size_t length = static_cast<size_t>(be16(at + 2));
      if (length < 2) return std::nullopt;
      const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
      if (frame) {
        if (at + 9 > bytes.size() || length < 7) return std::nullopt;
        const int h = be16(at + 5), w = be16(at + 7);
        if (w == 0 || h == 0) return std::nullopt;
        return std::pair<int, int>(w, h);
      }
      at += 2 + length;
    }
  }
  return std::nullopt;
}

bool CrossPromo::icon_acceptable(const std::string& bytes) {
  // The header first: a huge picture is never decoded.
  const auto size = picture_size(bytes);
  if (!size || size->first > kMaxIconSide || size->second > kMaxIconSide) return false;
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return false;
  const bool png = bytes[0] != '\xFF';
  const eng::SurfacePtr surface(IMG_LoadTyped_RW(rw, 1, png ? "PNG" : "JPG"));
  return surface && surface->w == size->first && surface->h == size->second;
}

uintmax_t CrossPromo::stored_icon_bytes() {
  namespace fs = std::filesystem;
  uintmax_t total = 0;
  std::error_code ec;
  for (fs::directory_iterator it(eng::engine().system.documents_dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || !safe_icon_name(it->path().filename().string())) continue;
    const uintmax_t bytes = it->file_size(ec);
    if (!ec) total += bytes;
  }
  return total;
}

void CrossPromo::prune_icons(const std::vector<CrossPromoGame>& games) {
  namespace fs = std::filesystem;
  std::set<std::string> named;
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
  auto& e = eng::engine();
  auto path = eng::files::path_in(e.system.documents_dir, name);
  if (!path) return;
  // Downloads under way hold their largest size against the store's budget.
  const uintmax_t used = stored_icon_bytes() + reserved_icon_bytes_;
  if (used >= kIconStoreBytes) {
    debug("icon store full: " + name);
    return;
  }
  const size_t budget = static_cast<size_t>(std::min<uintmax_t>(kIconMaxBytes, kIconStoreBytes - used));
  eng::HttpRequest req;
  req.url = "http://" + replace_all(address, "/icons/", "/new_icons/");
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
      },
      owner_.id());
}

void CrossPromo::restart_check() {
  stop_check();
  check_timer_ = eng::engine().timers.start(
      kCheckEveryMs, [this](const eng::TimerEvent&) { readiness_check(); }, kChecks, owner_.id());
}

void CrossPromo::stop_check() {
  if (check_timer_ && eng::Engine::exists()) eng::engine().timers.cancel(check_timer_);
  check_timer_ = 0;
}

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
  const std::string fallback = "cross/crossPromo_" + settings().targetPlatform + ".data";
  std::optional<std::vector<CrossPromoGame>> games;
  if (fileExists(fallback, Folder::Resources))
    if (auto record = Load(fallback, Folder::Resources)) games = parse_games(*record);
  if (games && !games->empty()) {
    debug("using the shipped list");
    list_ = std::move(*games);
    build(true);
  } else {
    debug("no list");
    remove_dots();
  }
}

void CrossPromo::remove_dots() {
  if (dots_) dots_->destroy();
  dots_.reset();
}

void CrossPromo::clear_icons() {
  touching_.reset();
  anchor_.reset();
  for (auto& icon : icons_) {
    icon->on_touch = nullptr;
    icon->remove_self();
  }
  icons_.clear();
}

void CrossPromo::build(bool from_resources) {
  if (!group_) return;
  clear_icons();
  if (!list_.empty()) remove_dots();
  next_x_ = first_x_;
  const std::string documents = eng::engine().system.documents_dir;
  for (size_t i = 0; i < list_.size(); ++i) {
    const std::string name = last_segment(list_[i].url_icon);
    if (!safe_icon_name(name)) continue;
    std::string file;
    if (from_resources) {
      file = "cross/" + name;
    } else if (auto path = eng::files::path_in(documents, name)) {
      file = *path;
    } else {
      continue;
    }
    auto icon = eng::Image::create(file, size_x_, size_y_);
    const size_t index = icons_.size();
    icon->name = "crosspromo_icon_" + std::to_string(index + 1);
    icon->tag = std::to_string(i + 1);  // data_index: the game's number in the current list
    icon->anchor_x = 0.5f;
    icon->anchor_y = kIconAnchorY;
    icon->x = static_cast<float>(next_x_);
    icon->y = static_cast<float>(row_y_);
    group_->insert(icon);
    next_x_ += size_x_ + kGap;
    icon->on_touch = [this, index](const eng::TouchEvent& ev) { return on_icon_touch(index, ev); };
    icons_.push_back(std::move(icon));
  }
  if (!icons_.empty()) {
    anchor_ = 0;
    layout(0);
  }
}

double CrossPromo::screen_x(const eng::Node& icon) const {
  return group_->to_content({icon.x, icon.y}).x;
}

void CrossPromo::set_screen_x(eng::Node& icon, double x) {
  const double origin = group_->to_content({0, 0}).x;
  const double unit = group_->to_content({1, 0}).x - origin;
  icon.x = static_cast<float>(unit != 0 ? (x - origin) / unit : x);
}

void CrossPromo::layout(size_t k) {
  if (icons_.empty() || k >= icons_.size()) return;
  const double w = eng::engine().letterbox.content_width;
  auto set_scale = [](eng::Node& n, double s) { n.x_scale = n.y_scale = static_cast<float>(s); };
  set_scale(*icons_[k], scale_at(screen_x(*icons_[k]), w));
  const double half = size_x_ / 2.0;
  for (size_t j = k + 1; j < icons_.size(); ++j) {
    const eng::Node& prev = *icons_[j - 1];
    const double xp = screen_x(prev);
    const double s = scale_at(xp + size_x_, w);
    set_screen_x(*icons_[j], xp + half * prev.x_scale + kGap + half * s);
    set_scale(*icons_[j], s);
  }
  for (size_t j = k; j-- > 0;) {
    const eng::Node& next = *icons_[j + 1];
    const double xn = screen_x(next);
    const double s = scale_at(xn - size_x_, w);
    set_screen_x(*icons_[j], xn - half * next.x_scale - kGap - half * s);
    set_scale(*icons_[j], s);
  }
}

bool CrossPromo::spring_at_ends() {
  if (icons_.empty()) return false;
  const double middle = eng::engine().letterbox.content_width / 2.0;
  const size_t last = icons_.size() - 1;
  if (screen_x(*icons_.front()) > middle) {
    anchor_ = 0;
    set_screen_x(*icons_.front(), middle);
    layout(0);
    velocity_ = -kSpringVelocity;
  } else if (screen_x(*icons_[last]) < middle) {
    anchor_ = last;
    set_screen_x(*icons_[last], middle);
    layout(last);
    velocity_ = kSpringVelocity;
  } else {
    return false;
  }
  // A single icon is both ends: it rests in the middle.
  if (last == 0) velocity_ = 0;
  return velocity_ != 0;
}

bool CrossPromo::on_icon_touch(size_t index, const eng::TouchEvent& ev) {
  if (index >= icons_.size()) return true;
  stop_glide();
  auto& e = eng::engine();
  eng::Image& icon = *icons_[index];
  switch (ev.phase) {
    case eng::TouchPhase::Began: {
      e.touch.set_focus(icon, ev.finger);
      const auto local = icon.to_local({ev.x, ev.y});
      grab_x_ = local ? local->x : 0;
      touch_start_x_ = ev.x;
      touch_start_ms_ = e.now_ms();
      anchor_ = index;
      velocity_ = 0;
      touching_ = index;
      break;
    }
    case eng::TouchPhase::Moved: {
      if (touching_ != index) break;
      const double middle = e.letterbox.content_width / 2.0;
      set_screen_x(icon, ev.x - grab_x_);
      layout(index);
      if (screen_x(*icons_.front()) > middle) {
        set_screen_x(*icons_.front(), middle);
        layout(0);
      }
      if (screen_x(*icons_.back()) < middle) {
        set_screen_x(*icons_.back(), middle);
        layout(icons_.size() - 1);
      }
      break;
    }
    case eng::TouchPhase::Ended: {
      if (touching_ != index) break;
      e.touch.clear_focus(ev.finger);
      touching_.reset();
      const double dx = ev.x - touch_start_x_;
      if (icon.hit(ev.x, ev.y) && std::fabs(dx) < kTapDistance) {
        playSound("button");
        velocity_ = 0;
        if (item_callback_) {
          auto callback = item_callback_;  // the callback may destroy the strip
          callback(std::stoi(icon.tag));
        }
      } else {
        const double duration = std::max(e.now_ms() - touch_start_ms_, kMinFlickMs);
        velocity_ = dx / duration;
        start_glide();
      }
      break;
    }
    case eng::TouchPhase::Cancelled:
      if (touching_ == index) {
        e.touch.clear_focus(ev.finger);
        touching_.reset();
      }
      break;
  }
  return true;
}

void CrossPromo::start_glide() {
  if (glide_listener_ || icons_.empty()) return;
  glide_listener_ = eng::engine().frame_listeners.add([this](double) {
    glide_frame();
    return false;
  });
}

void CrossPromo::stop_glide() {
  if (glide_listener_ && eng::Engine::exists()) eng::engine().frame_listeners.remove(glide_listener_);
  glide_listener_ = 0;
}

void CrossPromo::glide_frame() {
  if (icons_.empty() || !anchor_ || *anchor_ >= icons_.size()) {
    velocity_ = 0;
    stop_glide();
    return;
  }
  eng::Node& anchor = *icons_[*anchor_];
  set_screen_x(anchor, screen_x(anchor) + kGlideStep * velocity_);
  velocity_ *= kFriction;
  bool done = false;
  if (std::fabs(velocity_) < kStopBelow) {
    velocity_ = 0;
    done = true;
  }
  layout(*anchor_);
  // Hitting an end springs back, and the glide goes on at the spring's velocity.
  if (spring_at_ends()) done = false;
  if (done || velocity_ == 0) stop_glide();
}

void CrossPromo::offer_chance() {
  if (offer_used_) return;
  offer_used_ = true;
  if (eu_policy::load_eu_privacy() == 1) return;
  auto version = version_record();
  if (!version || !version->contains("cross_dialog") || !flag_one((*version)["cross_dialog"])) return;
  auto saved = saved_list();
  if (!saved) return;
  json used = json::object();
  if (fileExists(kCrossPromoUsedFile))
    if (auto record = Load(kCrossPromoUsedFile); record && record->is_object()) used = *record;
  auto candidates = [&] {
    std::vector<const CrossPromoGame*> out;
    for (const auto& g : *saved)
      if (g.cross_dialog && !used.contains(g.app_id)) out.push_back(&g);
    return out;
  };
  auto pick = candidates();
  const bool any_offerable =
      std::any_of(saved->begin(), saved->end(), [](const CrossPromoGame& g) { return g.cross_dialog; });
  if (pick.empty() && any_offerable) {
    used = json::object();
    Save(used, kCrossPromoUsedFile);
    pick = candidates();
  }
  if (pick.empty()) return;
  auto& e = eng::engine();
  e.random.seed(static_cast<uint64_t>(now_s()));
  const CrossPromoGame& game = *pick[static_cast<size_t>(e.random_range(1, static_cast<int>(pick.size())) - 1)];
  const auto address = store_address(game.url_store, settings().targetPlatform);
  if (!game.app_id.empty()) {
    used[game.app_id] = true;
    Save(used, kCrossPromoUsedFile);
  }
  e.show_alert(game.app_name, "FREE for a limited time!\nTry it now?", {"Cancel", "Yes"}, [address](int button) {
    if (button == 2 && address)  // the store page leaves the app: behind the gate
      parental_gate::show_dialog(
          parental_gate::DialogOptions{.success_callback = [address] { eng::engine().system.open_url(*address); }});
  });
}

void CrossPromo::openDownloadURL(int game) {
  if (game < 1 || static_cast<size_t>(game) > list_.size()) return;
  const CrossPromoGame& g = list_[static_cast<size_t>(game) - 1];
  if (g.url_store.empty()) return;
  const std::string platform = settings().targetPlatform;
  auto address = store_address(g.url_store, platform);
  if (!address) {
    debug("store address refused: " + g.url_store);
    return;
  }
  log(json{{"event_id", "crosspromo:" + g.app_id + ":" + platform}});
  eng::engine().system.open_url(*address);
}

void CrossPromo::destroy() {
  stop_glide();
  stop_check();
  owner_.cancel_all();
  downloading_.clear();
  reserved_icon_bytes_ = 0;
  clear_icons();
  remove_dots();
  if (group_) group_->remove_self();
  group_.reset();
  item_callback_ = nullptr;
}

json CrossPromo::state() const {
  return {{"icons", icons_.size()},
          {"anchor", anchor_ ? static_cast<int>(*anchor_) + 1 : 0},
          {"velocity", velocity_},
          {"checks", checks_total_},
          {"refreshes", refresh_count_}};
}

}  // namespace tavimo
