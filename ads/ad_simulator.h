#pragma once
// The desktop stand-in for the native plug-in: a grey placeholder banner along the top edge and
// full-screen placeholder interstitials that close by a tap, with the reports a real plug-in
// sends ("loaded", "opened", "closed", "noads"; "success" for the Amazon banner). Switched on
// by the setting `ad_simulator` (true) when the host registered no plug-in.
#include <map>
#include <set>
#include <string>

#include "ads/mirovak.h"
#include "engine/core/lifetime.h"
#include "engine/scene/node.h"

namespace tavimo {

struct Settings;

struct AdSimulatorOptions {
  double delay_ms = 400;          // from a request to its report
  std::set<std::string> no_fill;  // providers that never have an ad ("noads")
  bool amazon_fails = false;      // the Amazon banner reports a failure
};

class AdSimulator : public Mirovak {
 public:
  explicit AdSimulator(AdSimulatorOptions options = {});
  ~AdSimulator() override;

  void loadAdmob(const PluginArgs& args) override;
  void unloadAdmob() override;
  void loadAdmobInterstitial(const PluginArgs& args) override;
  void loadChartboost(const PluginArgs& args) override;
  void loadAmazonAds(const PluginArgs& args) override;

  // For the dump and tests: what is on screen.
  const eng::GroupPtr& banner() const { return banner_; }
  const eng::GroupPtr& interstitial() const { return interstitial_; }
  // Closes the interstitial on screen as a tap on it does.
  void close_interstitial();

 private:
  void interstitial_call(const std::string& provider, const std::string& preload);
  void show_banner(const std::string& label);
  void remove_banner_node();
  void open(const std::string& provider);
  void later(std::function<void()> fn, double delay_ms);

  AdSimulatorOptions options_;
  eng::Owner owner_;
  std::map<std::string, bool> loaded_;
  eng::GroupPtr banner_;
  eng::GroupPtr interstitial_;
  std::string shown_provider_;
};

// The setting `ad_simulator` is true.
bool ad_simulator_wanted(const Settings& settings);
// `ad_simulator_no_fill`: providers separated by commas; `ad_simulator_amazon_fails`: true.
AdSimulatorOptions ad_simulator_options(const Settings& settings);

}  // namespace tavimo
