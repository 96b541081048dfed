#pragma once
// The maker's native ad plug-in `mirovakLib`: the calls the ad manager makes and the app-wide
// events it reports back ("InterstitialEvent" with provider and status, "AmazonAdsEvent" with
// result). The networks behind it are the plug-in's business.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/listeners.h"

namespace tavimo {

// Arguments of one call, in order (texts and numbers, as the call table gives them).
using PluginArgs = std::vector<nlohmann::json>;

// An app-wide event from the native side.
struct PluginEvent {
  std::string name;                           // "InterstitialEvent", "AmazonAdsEvent", ...
  std::map<std::string, std::string> fields;  // provider, status, result, ad_unit_id, ...
  std::string field(const std::string& key) const {
    auto it = fields.find(key);
    return it == fields.end() ? std::string() : it->second;
  }
};

inline constexpr const char* kInterstitialEvent = "InterstitialEvent";
inline constexpr const char* kAmazonAdsEvent = "AmazonAdsEvent";

class Mirovak {
 public:
  virtual ~Mirovak() = default;

  // Banner: (id, "smart_p", "true"/"false", 0, 0) on "itunes"; (id, "test"/"production") elsewhere;
  // ("show"), ("hide"), ("destroy"), ("on_pause"), ("on_resume").
  virtual void loadAdmob(const PluginArgs& args) = 0;
  // Removes the banner on "itunes".
  virtual void unloadAdmob() = 0;
  // (pid, "test"/"production", "preload_only"/"no").
  virtual void loadAdmobInterstitial(const PluginArgs& args) = 0;
  // (pid, sid, "preload_only"/"no"), ("on_pause"), ("on_resume").
  virtual void loadChartboost(const PluginArgs& args) = 0;
  // (app id, "test"/"production"), ("load"), ("destroy").
  virtual void loadAmazonAds(const PluginArgs& args) = 0;

  // The app-wide events this plug-in reports. Listeners run on the event thread; a listener may
  // call the plug-in again.
  eng::Listeners<const PluginEvent&> events;

  // Delivers one event to every listener, on the event thread: the plug-in's own reports, and
  // those the host's native side sends through it. An exception goes to the run's error handler.
  void report(const PluginEvent& event);
};

// The host hands its plug-in over before the app's own code starts; the run's ad manager takes
// it when it loads (and the slot is empty again), so one registration serves one run. The slot
// belongs to the running engine and goes with it; without one, nothing is registered.
void register_mirovak(std::shared_ptr<Mirovak> plugin);
// The registered plug-in, leaving the slot empty; nullptr when none.
std::shared_ptr<Mirovak> take_registered_mirovak();
bool mirovak_registered();

}  // namespace tavimo
