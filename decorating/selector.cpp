/*
 * Runs the bar of icons at the top and the paged window of items that opens from it.
 * build_item_selector fills the bar for a step: in step 4 a button leads through selector_touch to
 * the window, in other steps it changes the plate at once. open_item_menu builds the window,
 * fill_item_page shows up to four items of it, and choosing one calls select_item, which closes
 * the window again. The Selector holds the nodes, timers and tweens, while the page number and the
 * open flag live in GameState. install_selector comes first; without it the public functions do
 * nothing.
 */
#include "decorating/selector.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "decorating/placing.h"
#include "decorating/plate.h"
#include "engine/context/engine.h"
#include "items/items.h"
#include "shell/sound.h"
#include "shell/utils.h"
#include "ui/remove.h"
#include "ui/ui.h"

namespace tavimo {

namespace {

// One beat of an arrow takes 3 x 175 = 525 ms, so it is over well before the next is due.
constexpr double kPulseEveryMs = 3000;
// The slot table in fill_item_page and the two rows in place_selector are laid out for this
// number; change them together.
constexpr size_t kPageSlots = 4;

struct Selector;
using SelectorWeak = std::weak_ptr<Selector>;

// Callbacks from buttons, timers and tweens hold this weakly and do nothing once it has gone.
struct Selector : std::enable_shared_from_this<Selector> {
  GameState& state;
  eng::ImagePtr bar;  // the bar behind the icons
  // Both lists are in the order of the bar's rows, one button and one icon for each.
  std::vector<eng::NodePtr> selector_buttons, selector_icons;
  // The open menu: these four exist only while it is open.
  eng::NodePtr menu_bg;
  ui::ButtonPtr menu_close, menu_back, menu_next;
  std::string menu_parent;
  // Items on all pages together, counted when the menu opens; turn_page works out the last page
  // from it.
  int menu_count = 0;
  // The page shown.
  std::vector<eng::NodePtr> page_buttons, page_icons;
  // For each arrow, the timer that starts the beats and the tween of the beat now running. An
  // empty id means there is nothing to cancel.
  eng::TimerId back_pulse_timer, next_pulse_timer;
  eng::TweenId back_pulse, next_pulse;

  explicit Selector(GameState& s) : state(s) {}
  float width() const { return eng::engine().letterbox.content_width; }
};

// Touches on the open window's bare background stop there: a copy placed under the window
// would be hidden from the player who made it.
bool swallow(const eng::TouchEvent&) { return true; }

// Removes an earlier bar first, so a second call does not leave two on screen.
void create_selector_bar(Selector& m) {
  ui::remove_object(m.bar);
  auto bar = eng::Image::create("topmenu_bg.png", 304, 64);
  bar->name = "selector";
  bar->x = m.width() / 2;
  bar->y = static_cast<float>(calcY(45));
  m.state.layers.selector_group->insert(bar);
  m.bar = bar;
}

void clear_item_selector(Selector& m) {
  // Removing an icon cancels its pending pop-in: the delay and the steps are keyed by it.
  for (auto& n : m.selector_icons) n->remove_self();
  for (auto& n : m.selector_buttons) n->remove_self();
  m.selector_icons.clear();
  m.selector_buttons.clear();
}

struct PopStep {
  float scale;
  double ms;
};
// An icon grows from 0.01 past its full size, dips and settles at 1, in 300 ms altogether.
constexpr PopStep kIconPop[] = {{1.1f, 150}, {0.95f, 100}, {1.0f, 50}};

// Plays step i and has the tween's completion call this again with i + 1, until the table ends.
// The weak pointer lets an icon that was removed meanwhile end the chain.
void pop_icon(const std::weak_ptr<eng::Node>& weak, size_t i) {
  auto icon = weak.lock();
  if (!icon || icon->removed() || i >= std::size(kIconPop)) return;
  eng::TweenOptions opt;
  opt.time_ms = kIconPop[i].ms;
  opt.on_complete = [weak, i] { pop_icon(weak, i + 1); };
  eng::engine().tweens.to(icon, {.x_scale = kIconPop[i].scale, .y_scale = kIconPop[i].scale}, opt);
}

// A button of the bar or the menu: faces BASE_11 (normal) and BASE_12 (pressed), at the point.
ui::ButtonOptions button_faces(const std::string& base, float w, float h, eng::Point at) {
  ui::ButtonOptions o;
  o.defaultSrc = base + "_11.png";
  o.defaultX = w;
  o.defaultY = h;
  o.overSrc = base + "_12.png";
  o.overX = w;
  o.overY = h;
  o.multiClick = true;
  o.x = at.x;
  o.y = at.y;
  return o;
}

// The row's icon at the point, not yet in a layer.
eng::ImagePtr row_icon(const Item& row, const char* name, eng::Point at) {
  auto icon = eng::Image::create(row.image_file_name, static_cast<float>(row.image_width),
                                 static_cast<float>(row.image_height));
  icon->name = name;
  icon->x = at.x;
  icon->y = at.y;
  return icon;
}

void close_item_menu(Selector& m);
void open_item_menu(Selector& m, const std::string& parent);

void selector_touch(Selector& m, const std::string& name, bool selectable);

// Clears the bar's old icons first, so it also serves to rebuild the bar in place.
void build_item_selector(Selector& m, int step) {
  clear_item_selector(m);
  const float y = static_cast<float>(calcY(45));
  if (m.bar) m.bar->y = y;
  const std::vector<int> rows = bar_rows(step);
  // Icons stand 60 apart, and the start centres four or five of them. At width 320 five begin at
  // 40 and end at 280, four begin at 70 and end at 250. Any other count starts like four.
  const float start = m.width() / 2 - (rows.size() == 5 ? 120.0f : 90.0f);
  eng::Group& layer = *m.state.layers.selector_group;
  for (size_t k = 1; k <= rows.size(); ++k) {
    const int index = rows[k - 1];
    const Item& row = item_at(index);
    const float x = start + 60.0f * static_cast<float>(k - 1);
    ui::ButtonOptions o = button_faces("topmenu_icobg", 60, 60, {x, y});
    GameState* s = &m.state;
    if (step == 4) {
      const std::string name = row.name;
      // A row that does not say counts as selectable and so opens no menu.
      const bool selectable = row.selectable.value_or(true);
      o.onRelease = [w = m.weak_from_this(), name, selectable](const eng::TouchEvent&) {
        playSound("button");
        if (auto mp = w.lock()) selector_touch(*mp, name, selectable);
        return true;
      };
    } else {
      // The plate changes on the press, before the finger lifts.
      const int plate = static_cast<int>(k);
      o.onPress = [s, index, plate](const eng::TouchEvent&) {
        s->selected_item = index;
        set_plate(*s, plate);
      };
    }
    auto button = ui::newButton(o);
    button->name = "selector_button";
    layer.insert(button);
    m.selector_buttons.push_back(button);

    auto icon = row_icon(row, "selector_icon", {x, y});
    icon->x_scale = icon->y_scale = 0.01f;
    layer.insert(icon);
    m.selector_icons.push_back(icon);
    std::weak_ptr<eng::Node> weak_icon = icon;
    // Each icon starts 100 ms after the one before it: the fifth begins at 400 ms and has settled
    // at about 700.
    eng::engine().timers.after(
        static_cast<double>(k - 1) * 100, [weak_icon] { pop_icon(weak_icon, 0); }, icon->id());
  }
}

// Without a flag, or with true, the top row is left as it is; false hides it here and shows it in
// hide_item_selector. Only the bar's picture is switched, not its icons.
void show_item_selector(Selector& m, std::optional<bool> flag) {
  GameState::set_visible(m.bar, true);
  if (flag && !*flag) m.state.set_top_row_visible(false);
}

void hide_item_selector(Selector& m, std::optional<bool> flag) {
  GameState::set_visible(m.bar, false);
  if (flag && !*flag) m.state.set_top_row_visible(true);
}

// ---- Item menus ------------------------------------------------------------------------

struct PulseStep {
  float scale;
  double ms;
};
constexpr PulseStep kPulse[] = {{1.4f, 175}, {0.6f, 175}, {1.0f, 175}};

// One step of a beat, chained like pop_icon. The slot is given the id of each new tween, so
// stop_pulse can cancel the beat at whichever step it has reached, and is emptied when the beat
// ends or the arrow is gone.
void pulse_step(const SelectorWeak& module, const std::weak_ptr<ui::Button>& weak, bool back, size_t i) {
  auto m = module.lock();
  if (!m) return;
  auto arrow = weak.lock();
  eng::TweenId& slot = back ? m->back_pulse : m->next_pulse;
  if (!arrow || arrow->removed() || i >= std::size(kPulse)) {
    slot = {};
    return;
  }
  eng::TweenOptions opt;
  opt.time_ms = kPulse[i].ms;
  opt.on_complete = [module, weak, back, i] { pulse_step(module, weak, back, i + 1); };
  slot = eng::engine().tweens.to(arrow, {.x_scale = kPulse[i].scale, .y_scale = kPulse[i].scale}, opt);
}

void pulse_page_arrow(Selector& m, bool back) {
  const ui::ButtonPtr& arrow = back ? m.menu_back : m.menu_next;
  if (!arrow) return;
  eng::TweenId& slot = back ? m.back_pulse : m.next_pulse;
  // A beat still running is dropped first; two chains would pull the scale of one arrow in
  // different directions.
  if (slot) eng::engine().tweens.cancel(slot);
  slot = {};
  pulse_step(m.weak_from_this(), arrow, back, 0);
}

// Cancels the timer as well as the running tween, since the timer would start the next beat. It
// works without an arrow too.
void stop_pulse(Selector& m, bool back) {
  auto& e = eng::engine();
  eng::TimerId& timer = back ? m.back_pulse_timer : m.next_pulse_timer;
  eng::TweenId& tween = back ? m.back_pulse : m.next_pulse;
  if (timer) e.timers.cancel(timer);
  if (tween) e.tweens.cancel(tween);
  timer = {};
  tween = {};
  // A beat cut short can leave the arrow at any size up to 1.4, so its scale is put back.
  if (const ui::ButtonPtr& arrow = back ? m.menu_back : m.menu_next) arrow->x_scale = arrow->y_scale = 1;
}

void clear_item_page(Selector& m) {
  stop_pulse(m, true);
  stop_pulse(m, false);
  for (auto& n : m.page_icons) n->remove_self();
  for (auto& n : m.page_buttons) n->remove_self();
  m.page_icons.clear();
  m.page_buttons.clear();
}

// Overwrites the timer id without cancelling the old timer, so the pulse must have been stopped
// before. fill_item_page sees to that through clear_item_page.
void show_arrow(Selector& m, bool back, bool shown) {
  const ui::ButtonPtr& arrow = back ? m.menu_back : m.menu_next;
  if (!arrow) return;
  arrow->visible = shown;
  if (!shown) return;
  // The first beat comes at once; the timer's first is 3 seconds later.
  pulse_page_arrow(m, back);
  (back ? m.back_pulse_timer : m.next_pulse_timer) = eng::engine().timers.start(
      kPulseEveryMs,
      [w = m.weak_from_this(), back](const eng::TimerEvent&) {
        if (auto mp = w.lock()) pulse_page_arrow(*mp, back);
      },
      0, arrow->id());
}

// Shows the page in item_menu_page, replacing the one on screen. count has to be the size of the
// same list that menu_rows gives for parent.
void fill_item_page(Selector& m, const std::string& parent, int count) {
  clear_item_page(m);
  GameState& state = m.state;
  const int page = state.item_menu_page;
  show_arrow(m, true, page > 1);
  // With 9 items the next arrow shows on page 1 (9 > 4) and page 2 (9 > 8), but not on page 3 (9 >
  // 12).
  show_arrow(m, false, count > page * static_cast<int>(kPageSlots));
  const float w = m.width();
  const eng::Point slots[kPageSlots] = {{w / 2 - 68, static_cast<float>(calcY(185))},
                                        {w / 2 + 68, static_cast<float>(calcY(185))},
                                        {w / 2 - 68, static_cast<float>(calcY(335))},
                                        {w / 2 + 68, static_cast<float>(calcY(335))}};
  const std::vector<int> rows = menu_rows(state.current_step, parent);
  eng::Group& layer = *state.layers.menu_group;
  GameState* s = &state;
  for (size_t o = 1; o <= rows.size(); ++o) {
    // Rows before this page. On page 2 it is 4, so rows 5 to 8 are shown and land in slots 0 to 3.
    const long first = static_cast<long>(page - 1) * static_cast<long>(kPageSlots);
    if (static_cast<long>(o) <= first || static_cast<long>(o) > first + static_cast<long>(kPageSlots)) continue;
    const eng::Point at = slots[static_cast<size_t>(static_cast<long>(o) - first - 1)];
    const int index = rows[o - 1];
    const Item& row = item_at(index);
    ui::ButtonOptions b = button_faces("menu_icobg", 120, 120, at);
    b.onRelease = [s, index](const eng::TouchEvent&) {
      select_item(*s, index);
      return true;
    };
    auto button = ui::newButton(b);
    button->name = "menu_button";
    layer.insert(button);
    m.page_buttons.push_back(button);
    auto icon = row_icon(row, "menu_icon", at);
    layer.insert(icon);
    m.page_icons.push_back(icon);
  }
}

// The menu's own buttons are named after their faces.
ui::ButtonPtr menu_button(Selector& m, const char* name, float w, float h, float x, float y,
                          ui::ButtonCallback on_release) {
  ui::ButtonOptions o = button_faces(name, w, h, {x, y});
  o.onRelease = std::move(on_release);
  auto button = ui::newButton(o);
  button->name = name;
  m.state.layers.menu_group->insert(button);
  return button;
}

void turn_page(Selector& m, int by) {
  playSound("button");
  // Rounded up: 8 items make 2 pages, 9 make 3. No items give 0, which is raised to 1 below
  // because clamp needs its upper bound not to be under the lower.
  const int pages = (m.menu_count + static_cast<int>(kPageSlots) - 1) / static_cast<int>(kPageSlots);
  // The arrows are hidden at either end; the bounds hold even so.
  m.state.item_menu_page = std::clamp(m.state.item_menu_page + by, 1, std::max(1, pages));
  fill_item_page(m, m.menu_parent, m.menu_count);
}

// Expects no menu to be open, as it overwrites the pointers to the old nodes without removing
// them; selector_touch closes first. It opens at the page held in the state, which close_item_menu
// has set back to 1.
void open_item_menu(Selector& m, const std::string& parent) {
  GameState& state = m.state;
  const int count = static_cast<int>(menu_rows(state.current_step, parent).size());
  if (state.item_menu_page < 1) state.item_menu_page = 1;
  eng::Group& layer = *state.layers.menu_group;
  // Hidden until the window is complete and its first page filled.
  layer.visible = false;
  const float w = m.width();
  auto bg = eng::Image::create("menu_bg.png", 305, 335);
  bg->name = "menu_bg";
  bg->x = w / 2;
  bg->y = static_cast<float>(calcY(254));
  bg->on_touch = swallow;
  layer.insert(bg);
  m.menu_bg = bg;
  m.menu_parent = parent;
  m.menu_count = count;
  const SelectorWeak weak = m.weak_from_this();
  m.menu_close =
      menu_button(m, "menu_close", 44, 44, w / 2 + 137, static_cast<float>(calcY(109)), [weak](const eng::TouchEvent&) {
        playSound("button");
        if (auto mp = weak.lock()) close_item_menu(*mp);
        return true;
      });
  m.menu_back =
      menu_button(m, "menu_back", 40, 57, w / 2 - 140, static_cast<float>(calcY(255)), [weak](const eng::TouchEvent&) {
        if (auto mp = weak.lock()) turn_page(*mp, -1);
        return true;
      });
  m.menu_next =
      menu_button(m, "menu_next", 40, 57, w / 2 + 136, static_cast<float>(calcY(255)), [weak](const eng::TouchEvent&) {
        if (auto mp = weak.lock()) turn_page(*mp, 1);
        return true;
      });
  // Has to follow the making of both arrows: show_arrow skips one that does not exist, and it
  // would get neither its visibility nor its pulse.
  fill_item_page(m, parent, count);
  layer.x_scale = layer.y_scale = 1;
  layer.visible = true;
  state.item_menu_open = true;
  state.frame.hide_nav_buttons();
}

// Can be called with no menu open: the missing nodes are skipped, while the page still goes back
// to 1 and the navigation buttons are updated.
void close_item_menu(Selector& m) {
  m.state.item_menu_page = 1;
  // Comes before the arrows are dropped, because stopping their pulses still uses them.
  clear_item_page(m);
  for (eng::NodePtr n : {m.menu_bg, eng::NodePtr(m.menu_close), eng::NodePtr(m.menu_back), eng::NodePtr(m.menu_next)})
    if (n) n->remove_self();
  m.menu_bg = nullptr;
  m.menu_close = m.menu_back = m.menu_next = nullptr;
  m.menu_parent.clear();
  m.menu_count = 0;
  m.state.item_menu_open = false;
  m.state.frame.update_nav_buttons();
}

// name must not refer to menu_parent, which the close empties before the name is used to open the
// next menu. A selectable row just gets the bar rebuilt, with the icons popping in again.
void selector_touch(Selector& m, const std::string& name, bool selectable) {
  close_item_menu(m);
  if (!selectable) {
    open_item_menu(m, name);
    return;
  }
  build_item_selector(m, m.state.current_step);
  m.state.frame.update_nav_buttons();
}

}  // namespace

// What the bar and the open window place against the top edge, again at a change of size.
void place_selector(Selector& m) {
  const float y = static_cast<float>(calcY(45));
  if (m.bar) m.bar->y = y;
  for (auto& n : m.selector_buttons) n->y = y;
  for (auto& n : m.selector_icons) n->y = y;
  if (m.menu_bg) m.menu_bg->y = static_cast<float>(calcY(254));
  if (m.menu_close) m.menu_close->y = static_cast<float>(calcY(109));
  for (const ui::ButtonPtr& arrow : {m.menu_back, m.menu_next})
    if (arrow) arrow->y = static_cast<float>(calcY(255));
  // The page fills its slots in order: two in the upper row, two in the lower.
  for (const auto* list : {&m.page_buttons, &m.page_icons})
    for (size_t k = 0; k < list->size(); ++k) (*list)[k]->y = static_cast<float>(calcY(k < 2 ? 185 : 335));
}

void install_selector(GameState& state) {
  Selector& sel = state.add_part<Selector>(state);
  Selector* mp = &sel;
  // Registered under the bar's layer; the weak pointer makes a late call harmless once the
  // selector has gone.
  eng::engine().relayout.add(state.layers.selector_group->id(), [w = sel.weak_from_this()] {
    if (auto m = w.lock()) place_selector(*m);
  });
  if (state.item_menu_page < 1) state.item_menu_page = 1;
  state.state_writers.push_back([mp](nlohmann::json& j) {
    j["item_menu_page"] = mp->state.item_menu_page;
    // menu_bg tells whether the window is open; when closed, the dump has null in place of a name.
    j["item_menu"] = mp->menu_bg ? nlohmann::json(mp->menu_parent) : nlohmann::json(nullptr);
  });
}

// Each does nothing when the selector is not installed.
void create_selector_bar(GameState& state) {
  if (Selector* m = state.part<Selector>()) create_selector_bar(*m);
}
// Null both before installation and while no bar has been made.
eng::NodePtr item_bar(const GameState& state) {
  const Selector* m = state.part<Selector>();
  return m ? m->bar : nullptr;
}
// Passes no flag, so the top row stays as it was. The icons are built even if create_selector_bar
// has not run, but then without a bar behind them.
void open_item_bar(GameState& state, int step) {
  show_item_selector(state, std::nullopt);
  build_item_selector(state, step);
}

void build_item_selector(GameState& state, int step) {
  if (Selector* m = state.part<Selector>()) build_item_selector(*m, step);
}
void clear_item_selector(GameState& state) {
  if (Selector* m = state.part<Selector>()) clear_item_selector(*m);
}
void show_item_selector(GameState& state, std::optional<bool> flag) {
  if (Selector* m = state.part<Selector>()) show_item_selector(*m, flag);
}
void hide_item_selector(GameState& state, std::optional<bool> flag) {
  if (Selector* m = state.part<Selector>()) hide_item_selector(*m, flag);
}
void close_item_menu(GameState& state) {
  if (Selector* m = state.part<Selector>()) close_item_menu(*m);
}

}  // namespace tavimo
