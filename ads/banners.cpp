/*
 * Puts up the top banner and drives it through the plug-in. create_banner() runs on the app's
 * start, adds the background and picks Amazon or AdMob; on_amazon() takes each Amazon result and
 * either arms the next reload or turns to AdMob. amazon_timer_ is shared with the suspend and
 * resume code, which pauses and resumes it, so it must be empty whenever no reload is pending.
 */
#include "ads/banners.h"

#include <algorithm>

#include "ads/ad_settings.h"
#include "ads/lib_ads.h"
#include "engine/context/engine.h"
#include "ui/remove.h"

namespace tavimo {

namespace banners {

namespace {
constexpr float kBandWidth = 570;
}  // namespace

eng::ImagePtr make_background() {
  auto& engine = eng::engine();
  auto bg = eng::Image::create("border1.png", kBandWidth, 60);
  bg->name = "banner_bg";
  bg->set_layer(eng::stage_layer::kBanner);
  bg->anchor_y = 0;
  bg->x = engine.letterbox.content_width / 2;
  // Side to side on any screen: a wide one stretches the band rather than end it short.
  engine.relayout.place(bg->id(), [weak = std::weak_ptr<eng::Image>(bg)] {
    auto b = weak.lock();
    if (!b) return;
    const eng::Bounds v = eng::engine().visible();
    b->x = (v.x_min + v.x_max) / 2;
    // Stretches but never shrinks: a visible width of 684 gives 1.2, while 480 stays at 1 and the
    // band runs past both sides.
    b->x_scale = std::max(1.0f, v.width() / kBandWidth);
    b->y = v.y_min;
  });
  bg->on_touch = [](const eng::TouchEvent&) { return true; };
  return bg;
}

}  // namespace banners

using ad_settings::game;

// The started flag is set before ads_on() is asked, so a first call with ads off also uses up the
// one run.
void LibAds::create_banner() {
  if (banner_started_) return;
  banner_started_ = true;
  if (!ads_on() || banner_bg) return;
  banner_bg = banners::make_background();
  eng::engine().stage->insert(banner_bg);
  const Settings& s = game();
  // `settings` is the ad settings record, `s` the build's own.
  if (ad_settings::is_one(settings, "aa") && s.targetPlatform == "amazon" && !s.AmazonAdsAppId.empty()) {
    start_amazon_banner();
  } else {
    load_admob_banner();
  }
}

void LibAds::load_admob_banner() {
  const Settings& s = game();
  if (!ads_on() || s.AdMobpublisherId.empty() || !plugin_) return;
  log_event("ads:banner:admob");
  if (itunes()) {
    plugin_->loadAdmob({s.AdMobpublisherId, "smart_p", test_mode ? "true" : "false", 0, 0});
  } else {
    plugin_->loadAdmob({s.AdMobpublisherId, mode()});
  }
}

void LibAds::start_amazon_banner() {
  const Settings& s = game();
  if (!ads_on() || s.targetPlatform != "amazon" || amazon_started_ || s.AmazonAdsAppId.empty()) return;
  if (plugin_) plugin_->loadAmazonAds({s.AmazonAdsAppId, mode()});
  amazon_started_ = true;
  amazon_listening_ = true;
}

void LibAds::on_amazon(const std::string& result) {
  auto& engine = eng::engine();
  if (result != "success") {
    load_admob_banner();
    return;
  }
  // Cancelling first keeps at most one reload pending when two successes come close together.
  if (amazon_timer_) engine.timers.cancel(amazon_timer_);
  amazon_timer_ = {};
  if (!amazon_first_success_) {
    amazon_first_success_ = true;
    if (plugin_) log_event("ads:banner:amazon");
  }
  amazon_timer_ = engine.timers.after(
      banners::kAmazonReloadMs,
      [this] {
        // The timer has fired, so its id is cleared before anything else could pause or cancel it.
        amazon_timer_ = {};
        if (amazon_started_ && plugin_) plugin_->loadAmazonAds({"load"});
      },
      owner_.id());
}

void LibAds::show_admob_banner(bool visible) {
  if (!ads_on()) return;
  if (plugin_) plugin_->loadAdmob({visible ? "show" : "hide"});
  if (banner_bg) banner_bg->visible = visible;
}

// Unlike show_admob_banner(), this does not ask ads_on(), so the banner can still be taken down
// once ads are off.
void LibAds::remove_banner() {
  if (amazon_started_) {
    if (amazon_timer_) eng::engine().timers.cancel(amazon_timer_);
    amazon_timer_ = {};
    amazon_listening_ = false;
    amazon_started_ = false;
    if (plugin_) plugin_->loadAmazonAds({"destroy"});
  }
  if (plugin_) {
    if (itunes()) {
      plugin_->unloadAdmob();
    } else {
      plugin_->loadAdmob({"destroy"});
    }
  }
  ui::remove_object(banner_bg);
}

}  // namespace tavimo
