/*
 * Logs plug-in calls in the engine's recorder, stamped with the engine's milliseconds, and turns
 * scenario words into plug-in reports.
 */
#include "ads/recording_plugin.h"

#include <memory>

#include "ads/lib_ads.h"
#include "engine/context/engine.h"

namespace tavimo {

void RecordingPlugin::record(const char* call, const PluginArgs& args) {
  auto& e = eng::engine();
  e.recorder.ads.push_back({{"t", e.now_ms()}, {"call", call}, {"args", nlohmann::json(args)}});
}

void register_recording_plugin() { register_mirovak(std::make_shared<RecordingPlugin>()); }

// The report takes the normal listener path into the manager: "interstitial admob loaded" marks
// admob ready if the manager already lists that provider.
bool ad_report(const std::vector<std::string>& words) {
  LibAds* ads = run_ads();
  Mirovak* plugin = ads ? ads->plugin() : nullptr;
  if (!plugin) return false;
  if (words.size() == 3 && words[0] == "interstitial") {
    plugin->report({kInterstitialEvent, {{"provider", words[1]}, {"status", words[2]}}});
    return true;
  }
  if (words.size() == 2 && words[0] == "amazon") {
    plugin->report({kAmazonAdsEvent, {{"result", words[1]}}});
    return true;
  }
  return false;
}

}  // namespace tavimo
