// The ad manager as a server and a player drive it: saved ad settings and state in the
// documents folder, a settings answer from the server, then a few requests, plug-in reports,
// suspends and later starts.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "ads/lib_ads.h"
#include "ads/recording_plugin.h"
#include "app/app.h"
#include "engine/context/engine.h"
#include "fuzz/fuzz_support.h"

using nlohmann::json;

namespace {

constexpr std::array kPlacements = {"bootup", "play_button", "home_button", "minigame_puzzle",
                                    "step_2", "step_5",      "backup",      ""};
constexpr std::array kProviders = {"admob", "chartboost", "amazon", ""};
constexpr std::array kStatuses = {"loaded", "closed", "opened", "noads", "failed", ""};
constexpr std::array kResults = {"success", "failure", ""};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // saved settings, saved state, the server's answer, then the player's choices
  auto& run = fuzz::Run::get();
  fuzz::Input in(run, data, size);
  auto& s = tavimo::run_app()->settings;
  s.showAds = (in.setup & 0x40) == 0;
  s.derive();
  if (!in.parts[0].empty()) run.write_document(tavimo::kAdSettingsFile, in.parts[0]);
  if (!in.parts[1].empty()) run.write_document(tavimo::kAdStateFile, in.parts[1]);
  run.answer(tavimo::kAdSettingsPath, in.parts[2]);

  auto& engine = eng::Engine::get();
  auto plugin = std::make_shared<tavimo::RecordingPlugin>();
  auto ads = std::make_unique<tavimo::LibAds>(plugin);
  run.settle();
  for (int op = 0; op < 32 && !in.choose.empty(); ++op) {
    const uint8_t what = in.choose.next();
    const uint8_t arg = in.choose.next();
    switch (what % 10) {
      case 0:
        ads->show_interstitial(fuzz::pick(kPlacements, arg), (arg & 0x80) != 0);
        break;
      case 1:
        plugin->report({tavimo::kInterstitialEvent,
                        {{"provider", fuzz::pick(kProviders, arg)}, {"status", fuzz::pick(kStatuses, arg >> 3)}}});
        break;
      case 2:
        plugin->report({tavimo::kAmazonAdsEvent, {{"result", fuzz::pick(kResults, arg)}}});
        break;
      case 3:
        engine.send_app_event((arg & 1) ? eng::AppEvent::Suspend : eng::AppEvent::Resume);
        break;
      case 4:
        ads->show_admob_banner((arg & 1) != 0);
        break;
      case 5:
        ads->remove_banner();
        break;
      case 6:
        run.frames(1 + arg % 40);
        break;
      case 7:
        engine.clock.jump_wall_seconds(static_cast<int64_t>(arg) * 900);
        break;
      case 8:
        // The next start reads what this one saved.
        ads.reset();
        ads = std::make_unique<tavimo::LibAds>(plugin);
        run.settle();
        break;
      case 9:
        engine.send_app_event(eng::AppEvent::Start);
        break;
    }
  }
  (void)ads->state().dump();
  ads.reset();
  run.finish();
  return 0;
}
