/*
 * Runs the life of the strip: init() clears the previous one, resets the counters and lets
 * decide() choose between the saved list and a request, after which build() lays out whatever
 * list_ holds. openDownloadURL() works on that same list_.
 */
#include "ads/crosspromo.h"

#include "engine/context/engine.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/utils.h"
#include "ui/remove.h"

namespace tavimo {

using nlohmann::json;

namespace {
// A saved list older than a week is asked for again.
constexpr int64_t kListAge = 604800;
constexpr int kMaxRefreshes = 30;
}  // namespace

using crosspromo_feed::now_seconds;

// The shell may keep the provider longer than the strip lives; the weak pointer then fails to lock
// and nothing is added.
CrossPromo::CrossPromo() : suffix_(tavimo::suffix()) {
  if (Shell* app = run_shell()) {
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

// destroy() has to come before the fields are filled, since it also drops the group and the item
// callback.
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
  start_x_ = params->start_x;
  // With start_x 60 and a visible left edge at -40, the row starts at 20.
  first_x_ = next_x_ = params->start_x + e.visible().x_min;
  e.relayout.add(owner_.id(), [this] { relayout(); });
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
    // A missing or unreadable time counts as old. A list saved at 1000000 is due from 1604800 on.
    const bool old = !last_update || *last_update + static_cast<double>(kListAge) <= static_cast<double>(now_seconds());
    auto saved = saved_list();
    // When offline or past the refresh limit, an old list is still shown if all its icons are
    // there.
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
  // Runs after every branch, so list_ may be empty here while a request is out.
  build(false);
}

void CrossPromo::openDownloadURL(int game) {
  // Checked before the subtraction below: 0 or a number past the end opens nothing.
  if (game < 1 || static_cast<size_t>(game) > list_.size()) return;
  const CrossPromoGame& g = list_[static_cast<size_t>(game) - 1];
  if (g.url_store.empty()) return;
  const std::string platform = settings().targetPlatform;
  auto address = store_address(g.url_store, platform, scheme_for(settings().server_url));
  if (!address) {
    debug("store address refused: " + g.url_store);
    return;
  }
  log(json{{"event_id", "crosspromo:" + g.app_id + ":" + platform}});
  eng::engine().system.open_url(*address);
}

// Can be called on a strip that was never built, as init() does. Requests are cancelled before the
// download records are cleared, so no late answer works on emptied records.
void CrossPromo::destroy() {
  stop_glide();
  stop_check();
  owner_.cancel_all();
  downloading_.clear();
  waiting_icons_.clear();
  reserved_icon_bytes_ = 0;
  clear_icons();
  remove_dots();
  ui::remove_object(group_);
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
