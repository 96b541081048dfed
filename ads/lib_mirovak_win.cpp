/*
 * Translates the ad manager's AdMob calls into app-wide events, choosing the banner event from the
 * first argument: a command word, or else the ad unit id to show. AdMob calls without arguments
 * report nothing.
 */
#include "ads/lib_mirovak_win.h"

#include "shell/utils.h"

namespace tavimo {

namespace {
std::string arg(const PluginArgs& args, size_t i) { return i < args.size() ? value_text(args[i]) : std::string(); }
}  // namespace

void LibMirovakWin::loadAdmob(const PluginArgs& args) {
  if (args.empty()) return;
  const std::string first = arg(args, 0);
  if (first == "destroy") {
    report({"removeAdMobBanner", {}});
  } else if (first == "show") {
    report({"unhideAdMobBanner", {}});
  } else if (first == "hide") {
    report({"hideAdMobBanner", {}});
  } else if (first == "on_pause" || first == "on_resume") {
    // Caught here so that these words do not reach the last branch as ad unit ids.
    return;
  } else {
    report({"showAdMobBanner", {{"ad_unit_id", first}, {"ad_mode", arg(args, 1)}}});
  }
}

void LibMirovakWin::loadAdmobInterstitial(const PluginArgs& args) {
  if (args.empty()) return;
  report({"showAdMobInterstitial", {{"ad_unit_id", arg(args, 0)}, {"ad_mode", arg(args, 1)}}});
}

}  // namespace tavimo
