// The manager across the app's suspend and resume: the plug-in's networks pause with it, and a
// long absence that no ad of ours caused earns a "bootup" ad on return.
#include <cstdlib>

#include "ads/ad_settings.h"
#include "ads/lib_ads.h"
#include "engine/context/engine.h"

namespace tavimo {

using ad_settings::game;

void LibAds::on_app_event(eng::AppEvent event) {
  switch (event) {
    case eng::AppEvent::Start:
      create_banner();
      break;
    case eng::AppEvent::Suspend:
      on_suspend();
      break;
    case eng::AppEvent::Resume:
      on_resume();
      break;
    case eng::AppEvent::Exit:
      break;
  }
}

void LibAds::on_suspend() {
  auto& engine = eng::engine();
  if (ad_may_suspend_) suspended_by_ad_ = true;
  if (amazon_timer_) engine.timers.pause(amazon_timer_);
  suspend_time_ = now();
  settings_ready_ = false;
  if (plugin_ && !itunes()) {
    plugin_->loadChartboost({"on_pause"});
    plugin_->loadAdmob({"on_pause"});
  }
}

void LibAds::on_resume() {
  if (plugin_ && !itunes()) {
    plugin_->loadChartboost({"on_resume"});
    plugin_->loadAdmob({"on_resume"});
  }
  if (suspend_time_ && std::llabs(now() - *suspend_time_) > bootup_after() && !suspended_by_ad_)
    follow_up_ = [this] { preload("bootup", false); };
  suspended_by_ad_ = false;
  refresh_or_follow_up();
  ad_may_suspend_ = false;
  if (amazon_timer_) eng::engine().timers.resume(amazon_timer_);
}

}  // namespace tavimo
