/*
 * Runs the cooking game as a numbered sequence of steps over one shared GameState. create builds
 * the layers, the step objects and the buttons; from then on step_next and step_back change
 * current_step, call hooks on the steps being left and reached, and let update_nav_buttons work
 * out which buttons fit. Steps count from 1, while steps_ is indexed from 0. Two flags hold input
 * back: overlay_busy while something covers the dish and item_menu_open while an item window is
 * open. exit resets the steps and puts current_step back to 1, which the next enter counts on.
 */
#include "scenes/game.h"

#include <string>

#include "ads/lib_ads.h"
#include "cooking/corn.h"
#include "cooking/eating.h"
#include "cooking/stove.h"
#include "decorating/photo.h"
#include "decorating/placing.h"
#include "decorating/plate.h"
#include "decorating/selector.h"
#include "items/items.h"
#include "puzzle/puzzle.h"
#include "shell/settings.h"
#include "shell/shell.h"
#include "shell/sound.h"
#include "shell/utils.h"
#include "ui/touch_module.h"
#include "ui/ui.h"

namespace tavimo {

namespace {

eng::Engine& E() { return eng::engine(); }

// An item of this step's menus is chosen and waits for a finger on the dish (the plate chosen
// in step 3 stays selected until then, and a fixed item is placed at once).
bool placeable_chosen(const GameState& g) {
  const int chosen = g.selected_item;
  // Item numbers count from 1: with 10 items, 10 passes and 11 is refused, so item_at is asked
  // only for numbers in range.
  if (chosen < 1 || static_cast<size_t>(chosen) > items().size()) return false;
  const Item& row = item_at(chosen);
  return row.step == g.current_step && !row.is_out_image_fixed && !row.out_image.empty();
}

struct ButtonFace {
  // A pointer to member lets one helper store each button in its own slot of g.buttons.
  eng::NodePtr FrameButtons::*slot;
  const char* name;
  const char* image;  // the pressed face ends in 12 instead of 11
  float width, height;
};

}  // namespace

GameScene::GameScene() : state_(std::make_unique<GameState>(*this)) {}

// destroy zeroes the id once it has removed the provider, so this acts only if destroy has not
// run. The provider's callback holds this and must not outlive the scene.
GameScene::~GameScene() {
  if (state_provider_)
    if (Shell* app = run_shell()) app->remove_state_provider(state_provider_);
}

void GameScene::create(eng::Group& view) {
  GameState& g = *state_;
  g.view = std::static_pointer_cast<eng::Group>(view.ptr());
  auto main_group = eng::Group::create();
  main_group->name = "main_group";
  view.insert(main_group);
  g.layers.main_group = main_group;
  for (const auto& [name, member] : Layers::ordered()) {
    auto layer = eng::Group::create();
    layer->name = name;
    main_group->insert(layer);
    g.layers.*member = layer;
  }

  // The position is the step number less one, so the corn step is step 1. There must be an entry
  // for each number up to step_count, or step() throws from at(). The list is filled before the
  // idle callbacks are registered, because next_hint reads it.
  steps_ = {make_corn_step(g), make_stove_step(g), make_plate_step(g), make_decorate_step(g), make_eat_step(g)};
  install_eating(g);
  install_selector(g);
  install_placing(g);
  puzzle_ = install_puzzle(g);

  create_buttons();
  create_selector_bar(g);
  update_nav_buttons();
  touch_module::repeat_when_idle(
      g.layers.interface_group->id(), [this] { return progress_key(); }, [this] { return next_hint(); });

  if (Shell* app = run_shell())
    state_provider_ = app->add_state_provider([this](nlohmann::json& j) { j.update(dump_state()); });
}

void GameScene::create_buttons() {
  GameState& g = *state_;
  const auto add = [&](const ButtonFace& face, float x, float y, bool shown, std::function<void()> action) {
    const std::string base = face.image;
    ui::ButtonOptions o;
    o.defaultSrc = base + "_11.png";
    o.overSrc = base + "_12.png";
    o.defaultX = o.overX = face.width;
    o.defaultY = o.overY = face.height;
    o.multiClick = true;
    o.x = x;
    o.y = y;
    // The action is captured by value because the handler outlives this call.
    o.onRelease = [action](const eng::TouchEvent&) {
      action();
      return true;
    };
    auto button = ui::newButton(o);
    button->name = face.name;
    button->visible = shown;
    g.layers.interface_group->insert(button);
    g.buttons.*face.slot = button;
  };
  // With a content width of 320, back and next stand at 35 and 285, and the top row at 35.2, 97.6
  // and 284.8.
  const float width = E().letterbox.content_width, centre_x = width / 2;
  const float bottom = static_cast<float>(calcYBottom(445));
  const float top = static_cast<float>(calcY(45));
  add({&FrameButtons::back, "button_back", "button_back", 50, 50}, centre_x - 125, bottom, false, [this] {
    playSound("button");
    step_back();
  });
  add({&FrameButtons::next, "button_next", "button_next", 50, 50}, centre_x + 125, bottom, false, [this] {
    playSound("button");
    step_next();
  });
  // Only while nothing covers the dish, and one of them a frame: the first to act may leave
  // eating or open an alert, and a second lifted in the same frame finds nothing to act on.
  const auto unless_busy = [this](std::function<void()> action) {
    return [this, action] {
      const GameState& st = *state_;
      if (st.overlay_busy || st.current_step != GameState::step_count || E().scenes.current() != this) return;
      const int64_t now = E().clock.now_us();
      // The time is stored before the action runs, so it counts whatever the action does. A press
      // at 5000 stores 5000, a second one at 5000 is dropped, and one at 21000 passes.
      if (now == top_row_acted_us_) return;
      top_row_acted_us_ = now;
      playSound("button");
      action();
    };
  };
  // On Windows these two slots are not filled here, so code that walks the top row has to test
  // each pointer, as place_fixed_buttons does.
  if (settings().targetPlatform != "windows") {
    add({&FrameButtons::puzzle, "button_puzzle", "button_minigame", 55, 50}, 0.11f * width, top, false,
        unless_busy([this] { start_puzzle(); }));
    add({&FrameButtons::screenshot, "button_screenshot", "button_photo", 55, 50}, 0.305f * width, top, false,
        unless_busy([this] { save_photo(*state_); }));
  }
  // exit also calls reset_game, so a step's reset has to bear being run twice in a row.
  add({&FrameButtons::home, "button_home", "button_home", 55, 50}, 0.89f * width, top, false, unless_busy([this] {
        reset_game();
        lib_ads::show_interstitial("home_button");
        E().scenes.go_to("menu");
      }));
  // A change of the screen's size keeps them at their edges.
  E().relayout.add(g.layers.interface_group->id(), [this] { place_fixed_buttons(); });
}

// Sets only y. The heights 445 and 45 repeat those in create_buttons, so change them in both
// places.
void GameScene::place_fixed_buttons() {
  GameState& g = *state_;
  const float bottom = static_cast<float>(calcYBottom(445));
  for (const auto& button : {g.buttons.back, g.buttons.next})
    if (button) button->y = bottom;
  const float top = static_cast<float>(calcY(45));
  for (auto member : FrameButtons::top_row)
    if (const auto& button = g.buttons.*member) button->y = top;
}

std::string GameScene::progress_key() const {
  const GameState& g = *state_;
  // The spaces keep neighbouring numbers apart: without them 1 and 12 would read the same as 11
  // and 2.
  std::string key = std::to_string(g.current_step) + ' ' + std::to_string(g.kernels_left) + ' ' +
                    std::to_string(g.cook_progress) + ' ' + std::to_string(g.placed_items.size()) + ' ' +
                    std::to_string(g.selected_item);
  // The next thing itself: a bowl poured, the cover put on or the heater lit moves it on.
  if (const auto at = next_hint()) key += ' ' + std::to_string(at->x) + ' ' + std::to_string(at->y);
  return key;
}

// The first match wins: the dish for a chosen item, then the step's own hint, then the next
// button. That button is hidden until the step's condition is met, so the hint never sends the
// child to it too early.
std::optional<eng::Point> GameScene::next_hint() const {
  const GameState& g = *state_;
  auto& e = E();
  // The range test also protects the at() below, since current_step is 0 for a moment while
  // step_back leaves the first step.
  if (e.scenes.current() != this || e.alerts.is_open() || g.overlay_busy || g.item_menu_open || g.current_step < 1 ||
      g.current_step >= GameState::step_count)
    return std::nullopt;
  if (placeable_chosen(g))
    if (const auto& dish = g.plate_scene.plate; dish && !dish->removed()) return eng::Point{dish->x, dish->y};
  if (const auto at = steps_.at(static_cast<size_t>(g.current_step - 1))->next_hint()) return at;
  if (const auto& next = g.buttons.next; next && next->visible_on_screen()) return eng::Point{next->x, next->y};
  return std::nullopt;
}

void GameScene::hide_nav_buttons() {
  GameState::set_visible(state_->buttons.next, false);
  GameState::set_visible(state_->buttons.back, false);
}

// Works from the state alone, so it can be called after any change. In step 1 with 3 kernels left
// only back shows, and at 0 next joins it; in step 2 next waits for a cook_progress of 100.
void GameScene::update_nav_buttons() {
  const GameState& g = *state_;
  hide_nav_buttons();
  // The open window covers the step; closing it asks again.
  if (g.item_menu_open) return;
  bool next = true;
  switch (g.current_step) {
    case 1:
      next = g.kernels_left <= 0;
      break;
    case 2:
      next = g.cook_progress >= 100;
      break;
    case GameState::step_count:
      next = false;
      break;
    default:
      break;
  }
  GameState::set_visible(g.buttons.back, true);
  GameState::set_visible(g.buttons.next, next);
}

// These members share their names with free functions. Without the tavimo:: prefix the name would
// find the member, which hides the free function.
void GameScene::open_item_bar(int step) { tavimo::open_item_bar(*state_, step); }
void GameScene::build_item_selector(int step) { tavimo::build_item_selector(*state_, step); }
void GameScene::clear_item_selector() { tavimo::clear_item_selector(*state_); }
void GameScene::show_item_selector(std::optional<bool> flag) { tavimo::show_item_selector(*state_, flag); }
void GameScene::hide_item_selector(std::optional<bool> flag) { tavimo::hide_item_selector(*state_, flag); }

void GameScene::hide_banner() { lib_ads::show_admob_banner(false); }
void GameScene::restore_banner() {
  if (!lib_ads::keep_banner_hidden()) lib_ads::show_admob_banner(true);
}

void GameScene::step_next() {
  GameState& g = *state_;
  // Eating is the last step: there is nothing to move on to. A press that lifts under an
  // open item menu (a finger held since before it opened) moves nothing either.
  if (g.current_step >= GameState::step_count || g.current_step < 1 || g.item_menu_open) return;
  const int old_step = g.current_step;
  // The number moves before the hooks run, so they already see the new step. From step 2 the order
  // is: current_step becomes 3, step 2 gets next, step 3 gets set_up, the ad call is made with
  // "step_3", and step 3 gets begin.
  const int now = ++g.current_step;
  step(old_step).next();
  step(now).set_up();
  lib_ads::show_interstitial("step_" + std::to_string(now));
  step(now).begin();
  g.remove_dish_touch();
  update_nav_buttons();
}

void GameScene::step_back() {
  GameState& g = *state_;
  if (g.item_menu_open) return;
  const int old_step = g.current_step;
  if (old_step < 1 || old_step > GameState::step_count) return;  // already leaving
  // A step that returns true from back keeps the frame from moving. Otherwise going from 3 to 2
  // tears down step 3 and resumes step 2, with no new set_up.
  if (!step(old_step).back()) {
    g.current_step = old_step - 1;
    // Step 0 is never a screen: the first step goes once the buttons are settled.
    if (g.current_step >= 1) {
      step(old_step).tear_down();
      step(g.current_step).resume();
    }
  }
  // Compares numbers instead of using the result of back, so a step that changed current_step
  // itself is covered too.
  if (g.current_step != old_step) g.remove_dish_touch();
  update_nav_buttons();
  // Leaving the scene clears whatever the dish still holds.
  if (g.current_step == 0) {
    // Step 1 is named outright because step(0) would turn -1 into a huge index and at() would
    // throw.
    step(1).tear_down();
    leave_for_menu();
  }
}

void GameScene::leave_for_menu() { E().scenes.go_to("menu"); }

void GameScene::onBackButtonPressed() {
  GameState& g = *state_;
  if (g.overlay_busy) return;
  // With an item menu open the back key is the menu's close button and nothing more (the key
  // has made the click already).
  if (g.item_menu_open) {
    close_item_menu(g);
    return;
  }
  step_back();
}

void GameScene::start_puzzle() {
  GameState& g = *state_;
  g.overlay_busy = true;
  g.set_picture_buttons_visible(false);
  // The puzzle's picture carries the small logo and none of the buttons.
  const eng::Bounds vis = E().visible();
  auto logo = eng::Image::create("logo_small.png", 103, 85);
  logo->name = "logo_small";
  logo->set_reference_point(eng::RefPoint::TopLeft);
  logo->x = vis.x_min;
  logo->y = vis.y_min;
  g.layers.interface_group->insert(logo);
  // The logo must be in the interface layer, and the buttons hidden, before this call; both are
  // undone right after it.
  if (puzzle_) puzzle_->takeSnapshot(*g.layers.main_group);
  g.set_picture_buttons_visible(true);
  logo->remove_self();

  // The flag is shared because on_done may be copied: all copies see the same value, so the ad
  // call and the release of overlay_busy happen once per game.
  auto done = std::make_shared<bool>(false);
  auto on_done = [this, done] {
    if (*done) return;
    *done = true;
    state_->overlay_busy = false;
    lib_ads::show_interstitial("minigame_puzzle");
  };
  if (!puzzle_) {
    on_done();  // no puzzle to wait for
    return;
  }
  puzzle_->startGame(2, 3, 1, g.layers.interface_group, on_done);
}

void GameScene::reset_game() {
  GameState& g = *state_;
  // Later steps are reset before earlier ones, and current_step keeps its old number until all are
  // done.
  for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) (*it)->reset();
  g.current_step = 1;
  update_nav_buttons();
}

void GameScene::enter() {
  GameState& g = *state_;
  app_listener_ = E().app_listeners.add([this](eng::AppEvent ev) {
    on_system_event(ev);
    return false;
  });
  g.current_scene = "main";
  E().particles.set_auto_update(true);
  // Clears a flag left set by a visit that ended under an overlay; otherwise the back key and the
  // top row would stay dead.
  g.overlay_busy = false;
  step(1).set_up();
  update_nav_buttons();
  place_fixed_buttons();
}

void GameScene::exit() {
  GameState& g = *state_;
  g.remove_dish_touch();
  close_item_menu(g);
  if (app_listener_) E().app_listeners.remove(app_listener_);
  app_listener_ = {};
  reset_game();
  E().particles.remove_all();
}

void GameScene::destroy() {
  if (app_listener_ && eng::Engine::exists()) E().app_listeners.remove(app_listener_);
  app_listener_ = {};
  if (state_provider_)
    if (Shell* app = run_shell()) app->remove_state_provider(state_provider_);
  state_provider_ = 0;
}

void GameScene::on_system_event(eng::AppEvent event) {
  if (event == eng::AppEvent::Resume && state_->snapshot) state_->snapshot->redraw();
}

nlohmann::json GameScene::dump_state() const {
  const GameState& g = *state_;
  nlohmann::json placed = nlohmann::json::array();
  // Null entries are skipped, so this list can be shorter than the placed_items count used in
  // progress_key.
  for (const auto& item : g.placed_items)
    if (item) placed.push_back({{"title", item->title}, {"layer", item->layer}});
  nlohmann::json j = {
      {"current_step", g.current_step},   {"step_count", GameState::step_count}, {"kernels_left", g.kernels_left},
      {"cook_progress", g.cook_progress}, {"overlay_busy", g.overlay_busy},      {"current_scene", g.current_scene},
      {"placed_items", placed},
  };
  // Writers and steps share one object and run in this order, so a later one that reuses a key
  // replaces the earlier value.
  for (const auto& writer : g.state_writers) writer(j);
  for (const auto& s : steps_) s->dump(j);
  return j;
}

void register_game_scene(eng::Scenes& scenes) {
  scenes.register_scene("game", [] { return std::make_unique<GameScene>(); });
}

GameScene* game_scene() {
  if (!eng::Engine::exists()) return nullptr;
  // The cast gives nullptr both when no scene is found and when it is of another class.
  return dynamic_cast<GameScene*>(E().scenes.find("game"));
}

}  // namespace tavimo
