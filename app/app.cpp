#include "app/app.h"

#include "engine/engine.h"

namespace tavimo {

namespace {

class App : public eng::Game {
 public:
  void start() override {
    auto& e = eng::engine();
    auto label = eng::Text::create("Tavimo", 32, {1, 0.8f, 0.2f, 1}, 0, true);
    label->x = 160;
    label->y = 240;
    e.stage->insert(label);
  }
};

}  // namespace

std::unique_ptr<eng::Game> create_app() { return std::make_unique<App>(); }

}  // namespace tavimo
