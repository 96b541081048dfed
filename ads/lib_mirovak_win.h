#pragma once
// The Windows build's plug-in: the host app there shows the ads itself, so each call becomes an
// app-wide event it listens to. Calls without an event of their own do nothing.
#include "ads/mirovak.h"

namespace tavimo {

class LibMirovakWin : public Mirovak {
 public:
  // ("destroy") "removeAdMobBanner", ("show") "unhideAdMobBanner", ("hide") "hideAdMobBanner",
  // ("on_pause"/"on_resume") none, (id, mode) "showAdMobBanner" with ad_unit_id and ad_mode.
  void loadAdmob(const PluginArgs& args) override;
  void unloadAdmob() override {}
  // "showAdMobInterstitial" with ad_unit_id and ad_mode; the preload argument is dropped.
  void loadAdmobInterstitial(const PluginArgs& args) override;
  void loadChartboost(const PluginArgs&) override {}
  void loadAmazonAds(const PluginArgs&) override {}
};

}  // namespace tavimo
