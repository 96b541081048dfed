/*
 * Plays the part of a native ad plug-in with placeholder nodes on the engine's own stage. A load
 * call draws a banner or starts an interstitial, and the outcome goes back through report(). An
 * interstitial takes two calls: a "preload_only" call marks the provider in loaded_ after
 * delay_ms, and a later call uses up that mark and opens the placeholder. AdMob and Amazon banners
 * share the one slot banner_, so showing either replaces the other.
 */
#include "ads/ad_simulator.h"

#include <sstream>
#include <utility>

#include "engine/context/engine.h"
#include "shell/settings.h"
#include "shell/utils.h"

namespace tavimo {

namespace {
// A missing argument reads as empty text, so callers can test for "" without checking the size
// first.
std::string arg(const PluginArgs& args, size_t i) { return i < args.size() ? value_text(args[i]) : std::string(); }
}  // namespace

AdSimulator::AdSimulator(AdSimulatorOptions options) : options_(std::move(options)) {}

// Nodes are taken off the stage only while the engine still exists. An interstitial that is open
// at this point goes without a "closed" report.
AdSimulator::~AdSimulator() {
  if (!eng::Engine::exists()) return;
  remove_banner_node();
  if (interstitial_) interstitial_->remove_self();
}

// Timers carry owner_'s id, which ties the callbacks that capture `this` to the simulator. A delay
// of 0 hands the work to the timers instead of doing it inside the caller's call.
void AdSimulator::later(std::function<void()> fn, double delay_ms) {
  eng::engine().timers.after(delay_ms, std::move(fn), owner_.id());
}

void AdSimulator::show_banner(const std::string& label) {
  auto& e = eng::engine();
  remove_banner_node();
  banner_ = eng::Group::create();
  banner_->name = "sim_banner";
  banner_->x = e.letterbox.content_width / 2;
  // The weak pointer keeps the placement callback from holding a removed banner alive. The offset
  // 25 is half the height of 50: with y_min at 0 the banner spans 0 to 50.
  e.relayout.place(banner_->id(), [weak = std::weak_ptr<eng::Group>(banner_)] {
    if (auto b = weak.lock()) b->y = eng::engine().visible().y_min + 25;
  });
  auto back = eng::Rect::create(320, 50, {0.35f, 0.35f, 0.38f, 1});
  back->stroke_width = 1;
  back->stroke = {0.9f, 0.9f, 0.9f, 1};
  banner_->insert(back);
  banner_->insert(eng::Text::create(label, 11, {1, 1, 1, 1}));
  banner_->set_layer(eng::stage_layer::kAdPlaceholders);
  e.stage->insert(banner_);
}

void AdSimulator::remove_banner_node() {
  if (banner_) banner_->remove_self();
  banner_.reset();
}

// One entry point takes both commands and ids: the first argument is matched against the known
// commands, and any other text counts as an id and draws a new banner. "show" and "hide" only
// switch a banner that exists; they never create one.
void AdSimulator::loadAdmob(const PluginArgs& args) {
  const std::string first = arg(args, 0);
  if (first.empty() || first == "on_pause" || first == "on_resume") return;
  if (first == "show" || first == "hide") {
    if (banner_) banner_->visible = first == "show";
  } else if (first == "destroy") {
    remove_banner_node();
  } else {
    show_banner("AdMob test banner");
  }
}

void AdSimulator::unloadAdmob() { remove_banner_node(); }

void AdSimulator::loadAdmobInterstitial(const PluginArgs& args) {
  if (args.size() < 3) return;
  interstitial_call("admob", arg(args, 2));
}

void AdSimulator::loadChartboost(const PluginArgs& args) {
  if (args.size() < 3) return;  // ("on_pause"), ("on_resume")
  interstitial_call("chartboost", arg(args, 2));
}

// Any `preload` other than "preload_only" asks to show. With "admob" in no_fill, its preload
// reports "noads" after the delay and leaves loaded_ false, so a following show call gets "noads"
// too.
void AdSimulator::interstitial_call(const std::string& provider, const std::string& preload) {
  auto noads = [this, provider] { report({kInterstitialEvent, {{"provider", provider}, {"status", "noads"}}}); };
  if (preload == "preload_only") {
    if (options_.no_fill.count(provider)) {
      later(noads, options_.delay_ms);
      return;
    }
    // The mark is set together with the report, not at the request, so a show call made during the
    // delay still finds no ad.
    later(
        [this, provider] {
          loaded_[provider] = true;
          report({kInterstitialEvent, {{"provider", provider}, {"status", "loaded"}}});
        },
        options_.delay_ms);
  } else if (loaded_[provider] && !interstitial_) {
    // The mark is used up before open() runs, so a second show call for this provider in the
    // meantime gets "noads".
    loaded_[provider] = false;
    later([this, provider] { open(provider); }, 0);
  } else {
    // Reached when nothing is loaded or an interstitial is already on screen; in the second case
    // the mark stays set and the ad can be shown later.
    later(noads, options_.delay_ms);
  }
}

void AdSimulator::open(const std::string& provider) {
  auto& e = eng::engine();
  const eng::Bounds v = e.visible();
  interstitial_ = eng::Group::create();
  interstitial_->name = "sim_interstitial";
  auto back = eng::Rect::create(v.width(), v.height(), {0.12f, 0.14f, 0.2f, 0.96f});
  interstitial_->insert(back);
  // It covers the whole visible screen, whatever its size.
  e.relayout.place(interstitial_->id(),
                   [weak = std::weak_ptr<eng::Group>(interstitial_), weak_back = std::weak_ptr<eng::Rect>(back)] {
                     auto group = weak.lock();
                     auto rect = weak_back.lock();
                     if (!group || !rect) return;
                     const eng::Bounds vis = eng::engine().visible();
                     group->x = (vis.x_min + vis.x_max) / 2;
                     group->y = (vis.y_min + vis.y_max) / 2;
                     rect->width = vis.width();
                     rect->height = vis.height();
                   });
  auto title = eng::Text::create("Test interstitial: " + provider, 16, {1, 1, 1, 1}, 0, true);
  title->y = -20;
  interstitial_->insert(title);
  auto hint = eng::Text::create("Tap to close", 12, {0.8f, 0.8f, 0.8f, 1});
  hint->y = 16;
  interstitial_->insert(hint);
  // Covers the app: every touch is taken; a lift closes it.
  interstitial_->on_touch = [this](const eng::TouchEvent& t) {
    // Closing drops the group whose on_touch is still running, so it waits for a timer.
    if (t.phase == eng::TouchPhase::Ended) later([this] { close_interstitial(); }, 0);
    return true;
  };
  shown_provider_ = provider;
  interstitial_->set_layer(eng::stage_layer::kAdPlaceholders);
  e.stage->insert(interstitial_);
  report({kInterstitialEvent, {{"provider", provider}, {"status", "opened"}}});
}

// Two quick lifts can queue two closes; a close that finds no interstitial returns without a
// report.
void AdSimulator::close_interstitial() {
  if (!interstitial_) return;
  interstitial_->remove_self();
  interstitial_.reset();
  report({kInterstitialEvent, {{"provider", shown_provider_}, {"status", "closed"}}});
}

// "load" is the reload of a banner already drawn: it only reports. With amazon_fails the
// placeholder is drawn all the same, and the manager's fallback to AdMob then replaces it.
void AdSimulator::loadAmazonAds(const PluginArgs& args) {
  const std::string first = arg(args, 0);
  if (first.empty()) return;
  if (first == "destroy") {
    remove_banner_node();
    return;
  }
  if (first != "load") show_banner("Amazon test banner");
  const std::string result = options_.amazon_fails ? "failure" : "success";
  later([this, result] { report({kAmazonAdsEvent, {{"result", result}}}); }, options_.delay_ms);
}

// Only a JSON true switches it on; the text "true" or the number 1 does not.
bool ad_simulator_wanted(const Settings& s) {
  auto it = s.extra.find("ad_simulator");
  return it != s.extra.end() && it->is_boolean() && it->get<bool>();
}

// The delay has no setting here and keeps its default.
AdSimulatorOptions ad_simulator_options(const Settings& s) {
  AdSimulatorOptions o;
  auto it = s.extra.find("ad_simulator_no_fill");
  if (it != s.extra.end() && it->is_string()) {
    std::stringstream list(it->get<std::string>());
    std::string name;
    // Empty pieces are dropped but names are not trimmed: "admob,,chartboost" gives two providers,
    // while a space after a comma becomes part of the name and matches no call.
    while (std::getline(list, name, ','))
      if (!name.empty()) o.no_fill.insert(name);
  }
  auto fails = s.extra.find("ad_simulator_amazon_fails");
  o.amazon_fails = fails != s.extra.end() && fails->is_boolean() && fails->get<bool>();
  return o;
}

}  // namespace tavimo
