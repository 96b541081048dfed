// The strip of the maker's games as a server and a player drive it: a saved list and version in
// the documents folder, a list answer from the server (and icons, when chosen), then frames,
// drags and taps on the strip, store pages opened, the offer alert answered, and the strip
// built again.
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "ads/crosspromo.h"
#include "app/app.h"
#include "engine/context/engine.h"
#include "fuzz/fuzz_support.h"

using nlohmann::json;

namespace {

// A small picture that decodes, for icon answers.
const std::string& icon_picture() {
  static const std::string bytes = [] {
    std::ifstream in(std::string(TAVIMO_RESOURCE_DIR) + "/colored_dot_1.png", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // saved list, saved version, the server's list, then the player's choices
  auto& run = fuzz::Run::get();
  fuzz::Input in(run, data, size);
  tavimo::run_app()->settings.derive();
  if (!in.parts[0].empty()) run.write_document(tavimo::kCrossPromoFile, run.with_server(in.parts[0]));
  if (!in.parts[1].empty()) run.write_document(tavimo::kCrossPromoVersionFile, run.with_server(in.parts[1]));
  run.answer(tavimo::kCrossPromoListPath, run.with_server(in.parts[2]));
  if (in.setup & 0x40) run.answer("/new_icons/", icon_picture());

  auto& engine = eng::Engine::get();
  auto parent = eng::Group::create();
  engine.stage->insert(parent);
  int tapped = 0;
  tavimo::CrossPromoParams params;
  params.parent_group = parent;
  params.item_callback = [&tapped](int game) { tapped = game; };
  params.start_y = 300;
  auto strip = std::make_unique<tavimo::CrossPromo>();
  strip->init(params);
  run.settle();
  for (int op = 0; op < 32 && !in.choose.empty(); ++op) {
    const uint8_t what = in.choose.next();
    const uint8_t arg = in.choose.next();
    const float x = static_cast<float>(arg % 64) * 5.0f;
    switch (what % 9) {
      case 0:
        run.frames(1 + arg % 60);
        break;
      case 1:
        engine.touch.queue({0, eng::TouchPhase::Began, x, 300});
        break;
      case 2:
        engine.touch.queue({0, eng::TouchPhase::Moved, x, 300});
        break;
      case 3:
        engine.touch.queue({0, (arg & 1) ? eng::TouchPhase::Ended : eng::TouchPhase::Cancelled, x, 300});
        break;
      case 4:
        strip->openDownloadURL(static_cast<int>(arg % 20) - 2);
        break;
      case 5:
        if (engine.alerts.is_open()) (arg & 1) ? engine.alerts.answer(arg % 3) : engine.alerts.dismiss();
        break;
      case 6:
        strip->init(params);
        break;
      case 7:
        strip->destroy();
        break;
      case 8:
        engine.clock.jump_wall_seconds(static_cast<int64_t>(arg) * 86400);
        break;
    }
    run.frame();
  }
  (void)strip->state().dump();
  strip.reset();
  parent->remove_self();
  run.finish();
  return 0;
}
