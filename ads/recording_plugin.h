#pragma once
// The scenario runner's plug-in: it records every call in the run's dump ("ads": {t, call, args})
// and reports only what the scenario tells it to, so a replay is exact.
#include <string>
#include <vector>

#include "ads/mirovak.h"

namespace tavimo {

class RecordingPlugin : public Mirovak {
 public:
  void loadAdmob(const PluginArgs& args) override { record("loadAdmob", args); }
  void unloadAdmob() override { record("unloadAdmob", {}); }
  void loadAdmobInterstitial(const PluginArgs& args) override { record("loadAdmobInterstitial", args); }
  void loadChartboost(const PluginArgs& args) override { record("loadChartboost", args); }
  void loadAmazonAds(const PluginArgs& args) override { record("loadAmazonAds", args); }

 private:
  void record(const char* call, const PluginArgs& args);
};

// `plugin on`: registers a recording plug-in for the run about to start (again at each restart).
void register_recording_plugin();

// `ad_report interstitial PROVIDER STATUS` and `ad_report amazon RESULT` (the words after
// "ad_report"): the current run's plug-in reports it. False when the words are not one of these
// forms or the run has no plug-in.
bool ad_report(const std::vector<std::string>& words);

}  // namespace tavimo
