#pragma once
// The menu's strip of the maker's other games: the feed (crosspromo_feed.*) brings the list and
// its icons, the strip (crosspromo_strip.*) shows them and follows the finger; this file pair is
// the strip's life: made, fed, torn down.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/crosspromo_feed.h"
#include "ads/crosspromo_strip.h"
#include "engine/core/lifetime.h"
#include "engine/core/listeners.h"
#include "engine/net/http.h"
#include "engine/scene/node.h"
#include "engine/scene/timers.h"
#include "ui/lib_object.h"

namespace tavimo {

class CrossPromo {
 public:
  // Reads the image suffix of the run (it picks which icon file is fetched).
  CrossPromo();
  ~CrossPromo();  // destroy()
  CrossPromo(const CrossPromo&) = delete;
  CrossPromo& operator=(const CrossPromo&) = delete;

  // Builds the strip; false and nothing done without parameters.
  bool init(const std::optional<CrossPromoParams>& params);
  // Opens the store page of game `game` (from 1) of the current list.
  void openDownloadURL(int game);
  // Stops the glide, the readiness check and every request, removes the icons, the loading dots
  // and the strip group, and forgets the item callback.
  void destroy();

  // icons, anchor (index from 1, 0 none), velocity, checks, refreshes.
  nlohmann::json state() const;

  const eng::GroupPtr& group() const { return group_; }
  const std::vector<eng::ImagePtr>& icons() const { return icons_; }
  const std::vector<CrossPromoGame>& current_list() const { return list_; }
  const lib_object::LayeredObjectPtr& loading_dots() const { return dots_; }
  double velocity() const { return velocity_; }
  int checks() const { return checks_total_; }
  int refreshes() const { return refresh_count_; }
  bool gliding() const { return glide_listener_.valid(); }

  // The scale of an icon whose centre lies at content x: 1 - |W/2 - x| / 500, at least 0.01.
  static double scale_at(double x, double content_width);
  // A last path segment the strip may store and load: letters, digits, ".", "-", "_", at most
  // 128 characters, not "." or "..", and a picture's extension (".png", ".jpg", ".jpeg").
  static bool safe_icon_name(const std::string& name);
  // The last path segment of an address.
  static std::string last_segment(const std::string& address);
  // The scheme of the strip's own addresses (icons, store pages): "https://" when the maker's
  // server is reached over https, so nobody on the way can swap what it named; else "http://".
  static std::string scheme_for(const std::string& server_url);
  // The address to open for a store page: SCHEME + it ("zune:" + it on "windows"); nothing
  // when it is not a plain address.
  static std::optional<std::string> store_address(const std::string& url_store, const std::string& platform,
                                                  const std::string& scheme);
  // Games of a saved or received list, in order, leaving out records of the wrong shape;
  // nothing when the value is not such a list.
  static std::optional<std::vector<CrossPromoGame>> parse_games(const nlohmann::json& list);
  // A list as the key-value file stores it (a port's colon in an address written as "%3A").
  static nlohmann::json games_record(const std::vector<CrossPromoGame>& games);
  // Width and height from a PNG's or JPEG's header, without decoding; nothing for other bytes.
  static std::optional<std::pair<int, int>> picture_size(const std::string& bytes);
  // Bytes that may be stored as an icon: a PNG, or a grey or colour (not CMYK) JPEG, of at most
  // 1024 x 1024 that decodes whole.
  static bool icon_acceptable(const std::string& bytes);

 private:
  // Which list to show: the saved one, a refresh, or a request afresh.
  void decide();
  // The feed (crosspromo_feed.cpp).
  void request_list(bool afresh);
  void on_list_answer(const eng::HttpResponse& response);
  // Queues the game's icon; the downloads go out as the icon store has room for them.
  void download_icon(const CrossPromoGame& game);
  void next_downloads();
  // Drops the game of this icon from the saved list: the icon store has no room for it.
  void leave_out(const std::string& icon);
  // A received game the strip can store, show and read back; nothing for a bad record.
  std::optional<CrossPromoGame> received_game(const nlohmann::json& record) const;
  // Removes the pictures of the documents folder that the new list does not name.
  void prune_icons(const std::vector<CrossPromoGame>& games);
  static uintmax_t stored_icon_bytes();
  void readiness_check();
  void restart_check();
  void stop_check();
  bool all_icons_present(const std::vector<CrossPromoGame>& games) const;
  std::string icon_address(const CrossPromoGame& game) const;
  std::optional<std::vector<CrossPromoGame>> saved_list() const;
  std::optional<nlohmann::json> version_record() const;
  void write_version(const nlohmann::json& version, int cross_dialog);

  // The strip (crosspromo_strip.cpp).
  void build(bool from_resources);
  // The screen's size changed: the row starts again from the new left edge, at rest.
  void relayout();
  void clear_icons();
  void remove_dots();
  void layout(size_t k);
  double screen_x(const eng::Node& icon) const;
  void set_screen_x(eng::Node& icon, double x);
  bool on_icon_touch(size_t index, const eng::TouchEvent& event);
  void start_glide();
  void stop_glide();
  void glide_frame();
  bool spring_at_ends();

  void offer_chance();
  void debug(const std::string& message) const;

  std::string suffix_;
  eng::Owner owner_;  // requests and timers of the strip
  std::shared_ptr<CrossPromo*> alive_ = std::make_shared<CrossPromo*>(this);

  eng::GroupPtr group_;
  std::vector<eng::ImagePtr> icons_;
  std::vector<CrossPromoGame> list_;
  float size_x_ = 96, size_y_ = 130;
  double next_x_ = 0, first_x_ = 0, row_y_ = 0;
  double start_x_ = 0;  // the first icon's distance from the visible left edge
  std::optional<size_t> anchor_;
  double velocity_ = 0;
  double touch_start_x_ = 0, touch_start_y_ = 0, touch_start_ms_ = 0;
  bool touch_strayed_ = false;  // the finger went a drag's distance from where it touched
  double grab_x_ = 0;
  std::optional<size_t> touching_;  // the icon holding the finger
  lib_object::LayeredObjectPtr dots_;
  eng::TimerId check_timer_;
  int check_count_ = 0;
  int checks_total_ = 0;
  int refresh_count_ = 0;
  bool offer_used_ = false;
  std::function<void(int)> item_callback_;
  eng::ListenerId glide_listener_;
  std::set<std::string> downloading_;
  std::deque<std::pair<std::string, std::string>> waiting_icons_;  // icon name, address
  uintmax_t reserved_icon_bytes_ = 0;
};

}  // namespace tavimo
