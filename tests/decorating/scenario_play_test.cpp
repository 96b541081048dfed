// Steps 3 to 5 played through the real game binary (data/serve_decorate_eat.scn): the dumps and
// the pictures a player would look at.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "items/items.h"
#include "tests/support/picture.h"
#include "tests/support/scenario_play.h"

namespace tavimo {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Turns a catalogue name into the 1-based row number that the game's state uses for selected_item.
// The first row with that name wins, so the item at index 0 gives 1.
int row_named(const std::string& name) {
  for (size_t i = 0; i < items().size(); ++i)
    if (items()[i].name == name) return static_cast<int>(i) + 1;
  // 0 can't be mistaken for a row, because the numbers start at 1.
  return 0;
}

// The output folders of this process, removed when it ends.
struct Outputs {
  std::map<std::string, fs::path> played;
  // The error_code overload keeps remove_all from throwing, since an exception that leaves a
  // destructor would end the process. A folder that can't be removed is passed over and the others
  // are still tried.
  ~Outputs() {
    std::error_code ec;
    for (const auto& [name, dir] : played) fs::remove_all(dir, ec);
  }
};

// Plays a scenario of data/ through the game binary once per test process; its output folder.
fs::path play(const std::string& scenario) {
  // googletest builds a new fixture object for each test, so the cache has to outlive them. As a
  // function static it is shared by the fixtures here and destroyed at process exit, which is when
  // the folders go.
  static Outputs outputs;
  auto& played = outputs.played;
  if (auto it = played.find(scenario); it != played.end()) return it->second;
  const auto run =
      testing::play_scenario(fs::path(TAVIMO_TEST_DATA_DIR) / (scenario + ".scn"), testing::process_out(scenario));
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
  // return a path. The folder is cached even after a failed run, so the failure with its log is
  // reported by the first test that asked for the scenario, and later tests go on to read whatever
  // the run left.
  EXPECT_EQ(run.exit_code(), 0) << run.log();
  return played[scenario] = run.out;
}

// Base for tests that only read what a finished run wrote. No test changes the game or the files,
// so the tests of a scenario can run alone or in any order, and the first one pays for the run.
class Played : public ::testing::Test {
 protected:
  explicit Played(const std::string& scenario) : out_(play(scenario)) {}

  json dump(const std::string& name) const {
    std::ifstream in(out_ / (name + ".json"));
    // A dump that was not written is recorded as a failure with its name, which tells a scenario
    // that stopped early from one that wrote wrong values.
    if (!in) {
      ADD_FAILURE() << "no dump " << name;
      return json::object();
    }
    return json::parse(in);
  }
  // The game scene's layer of that name in a dump's display tree.
  static json layer(const json& d, const std::string& name) {
    // The path is fixed: display, then the scene named "game", then its children, then their
    // children, which are the layers. A node of the same name at another depth is not found. No
    // match gives an empty object.
    for (const auto& scene : d["display"])
      if (scene.value("name", "") == "game")
        for (const auto& main : scene["children"])
          for (const auto& l : main["children"])
            if (l.value("name", "") == name) return l;
    return json::object();
  }
  static std::string file_named(const json& layer_json, const std::string& name) {
    for (const auto& c : layer_json["children"])
      if (c.value("name", "") == name) return c.value("file", "");
    return "";
  }
  // Counts the play entries for one key over the whole sound log of a dump. The log grows from
  // dump to dump, so the result is a total since the start of the run and not since the dump
  // before.
  static size_t plays(const json& d, const std::string& key) {
    size_t n = 0;
    for (const auto& s : d["sounds"])
      if (s["op"] == "play" && s.value("key", "") == key) ++n;
    return n;
  }

  // Set by the constructor, so it is ready before a test body runs. Besides the JSON dumps it
  // holds the screen pictures and the photos folder.
  fs::path out_;
};

class PlayedDish : public Played {
 protected:
  PlayedDish() : Played("serve_decorate_eat") {}
};

class PlayedWithAdsOff : public Played {
 protected:
  PlayedWithAdsOff() : Played("ads_off_menus") {}
};

class PlayedPlacingAndEating : public Played {
 protected:
  PlayedPlacingAndEating() : Played("place_and_eat_up") {}

  // The sound files played since the dump before, in order.
  static std::vector<std::string> played_since(const json& before, const json& after) {
    // The log only grows, so the length of the earlier one is the index of the first new entry:
    // with 5 entries before and 8 after, entries 5, 6 and 7 are looked at. Both dumps must come
    // from the same run, in that order. Entries with another op are dropped.
    std::vector<std::string> out;
    for (size_t i = before["sounds"].size(); i < after["sounds"].size(); ++i)
      if (after["sounds"][i]["op"] == "play") out.push_back(after["sounds"][i].value("key", ""));
    return out;
  }
  // Searches the whole display tree, whatever the depth. The walk doesn't stop at a match, so with
  // several nodes of that name the last one in depth-first order is returned. With none the result
  // is null, and calling value() on that throws, which fails the test.
  static json node_named(const json& d, const std::string& name) {
    json found;
    // A std::function, because the lambda has to call itself by name.
    const std::function<void(const json&)> walk = [&](const json& node) {
      if (node.value("name", "") == name) found = node;
      if (node.contains("children"))
        for (const auto& c : node["children"]) walk(c);
    };
    for (const auto& scene : d["display"]) walk(scene);
    return found;
  }
};

// Choosing plays "button"; the copy then lands with its row's sound.
TEST_F(PlayedPlacingAndEating, EachKindOfDecorationLandsWithItsOwnSound) {
  // One dump more than there are sounds: each round compares dump i with dump i + 1, so the first
  // entry is only the starting point. In round 0 "step4" is compared with "sauce_placed", and one
  // copy must be on the dish.
  const char* dumps[] = {"step4", "sauce_placed", "sticker_placed", "toy_placed"};
  const char* sounds[] = {"sfx/sauce", "sfx/sticker", "sfx/toy_bike"};
  for (size_t i = 0; i < std::size(sounds); ++i) {
    SCOPED_TRACE(dumps[i + 1]);
    const json before = dump(dumps[i]), after = dump(dumps[i + 1]);
    EXPECT_EQ(after["state"]["placed_items"].size(), i + 1);
    const auto played = played_since(before, after);
    // Has to stop the test here, since back() on an empty vector is undefined.
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.back(), sounds[i]);
    EXPECT_EQ(std::count(played.begin(), played.end(), "button"), 2) << "the bar's icon and the menu's entry";
  }
}

// The counts are totals for the run, so a cheer count that is still 1 after a further bite shows
// that the cheer did not sound again, while the bites and the "eat" sounds each go up by exactly
// one.
TEST_F(PlayedPlacingAndEating, TheEatenHeapCheersOnceThenHomePulsesAndBitesGoOn) {
  const json eaten = dump("eaten"), later = dump("home_pulse"), bite = dump("bite_after");
  EXPECT_EQ(eaten["state"]["eating"]["eaten"], true);
  EXPECT_EQ(plays(eaten, "cheer"), 1u);
  EXPECT_EQ(node_named(eaten, "mascot").value("file", ""), "images/mascot_happy.png");
  // The default of 1.0 makes a button whose dump has no xScale fail the check, so an absent value
  // can't pass for a pulse.
  EXPECT_NE(node_named(later, "button_home").value("xScale", 1.0), 1.0) << "the home button pulses";
  EXPECT_EQ(plays(bite, "cheer"), 1u);
  EXPECT_EQ(bite["state"]["eating"]["bites"].get<int>(), eaten["state"]["eating"]["bites"].get<int>() + 1);
  EXPECT_EQ(plays(bite, "eat"), plays(eaten, "eat") + 1);
}

TEST_F(PlayedWithAdsOff, MenusPageThroughAndTheBandReachesUnderTheBar) {
  const json last = dump("candy_page3");
  EXPECT_EQ(last["state"]["item_menu"], "candy");
  EXPECT_EQ(last["state"]["item_menu_page"], 3);
  // A closed menu is JSON null in the state, not an empty string.
  EXPECT_EQ(dump("menu_closed")["state"]["item_menu"], nullptr);
  const json surprise = dump("surprise");
  EXPECT_EQ(surprise["state"]["item_menu"], "surprise") << "the gift opens its stickers";
  std::vector<std::string> icons;
  // Collects the icon files in tree order, so the comparison below checks their order and number
  // as well as their names.
  const std::function<void(const json&)> walk = [&](const json& node) {
    if (node.value("name", "") == "menu_icon") icons.push_back(node.value("file", ""));
    if (node.contains("children"))
      for (const auto& c : node["children"]) walk(c);
  };
  for (const auto& scene : surprise["display"]) walk(scene);
  EXPECT_EQ(icons, (std::vector<std::string>{"images/menu_sticker_1.png", "images/menu_sticker_2.png",
                                             "images/menu_sticker_3.png", "images/menu_sticker_4.png"}));
  const json placed = dump("sprinkled")["state"]["placed_items"];
  // ASSERT, because the lines below index the second copy.
  ASSERT_EQ(placed.size(), 3u) << "25 below the top edge takes a copy; 24 does not";
  EXPECT_EQ(placed[1]["x"], 315);
  EXPECT_EQ(placed[1]["y"], 26);
}

// The two pictures live in different layers, the plate in back_group and the popcorn in eat_group,
// so each is looked up in its own.
TEST_F(PlayedDish, ServingShowsPlateOneAndThePressedIconsPlate) {
  const json s3 = dump("step3");
  EXPECT_EQ(s3["state"]["current_step"], 3);
  EXPECT_EQ(file_named(layer(s3, "back_group"), "plate"), "images/plate_1.png");
  EXPECT_EQ(file_named(layer(s3, "eat_group"), "popcorn"), "images/popcorn_plate.png");
  const json pressed = dump("plate3_pressed");
  EXPECT_EQ(file_named(layer(pressed, "back_group"), "plate"), "images/plate_3.png") << "on the press";
  EXPECT_EQ(pressed["state"]["selected_item"], row_named("plate-3"));
}

TEST_F(PlayedDish, DecoratingPlacesWhereTheFingerWas) {
  const json menu = dump("candy_menu");
  EXPECT_EQ(menu["state"]["item_menu"], "candy");
  EXPECT_EQ(menu["state"]["item_menu_page"], 1);
  // dragged_item counts from 1 while the JSON array counts from 0, so item 3 is placed_items[2].
  const json drag = dump("dragging");
  EXPECT_EQ(drag["state"]["dragged_item"], 3);
  const json held = drag["state"]["placed_items"][2];
  EXPECT_EQ(held["alpha"], 0.6);
  EXPECT_EQ(held["x"], 110);
  EXPECT_EQ(held["y"], 300) << "the finger went past the band's top";
  const json dec = dump("decorated");
  // Titles are gathered in placing order, so the check covers the order of the seven copies too.
  // Each must be back at alpha 1, as a held copy is drawn at 0.6.
  std::vector<std::string> titles;
  for (const auto& p : dec["state"]["placed_items"]) {
    titles.push_back(p["title"]);
    EXPECT_EQ(p["alpha"], 1);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"candy-1", "candy-1", "candy-1", "toy-1", "toy-2", "toy-3", "toy-4"}));
}

// The sound counts are totals, so "eat" must go from 0 to 3 with the three bites and still be 3
// after the toys were touched.
TEST_F(PlayedDish, EatingRefusesBitesUnderTheBannerThenBitesEachTouch) {
  const json banner = dump("no_bite_under_banner");
  EXPECT_EQ(banner["state"]["eating"]["bites"], 0);
  EXPECT_EQ(plays(banner, "eat"), 0u);
  EXPECT_EQ(plays(banner, "success"), 1u);
  const json bitten = dump("bitten");
  EXPECT_EQ(bitten["state"]["eating"]["bites"], 3);
  EXPECT_EQ(plays(bitten, "eat"), 3u);
  const json toys = dump("toys_gone");
  EXPECT_EQ(plays(toys, "tower_toy"), 6u);
  EXPECT_EQ(plays(toys, "eat"), 3u) << "touches on toys take no bite";
  for (const auto& p : toys["state"]["placed_items"]) {
    if (p["title"] == "toy-1") {
      // The game's own screen is 480 high, so a y above that puts the toy's centre below the
      // bottom edge.
      EXPECT_GT(p["y"].get<double>(), 480) << "the bike rode off the bottom";
    } else if (p["title"] == "toy-3") {
      EXPECT_EQ(p["visible"], false) << "the duck popped away";
    }
  }
}

TEST_F(PlayedDish, BackToDecoratingRestoresTheWholeDish) {
  const json before = dump("decorated"), after = dump("back_to_4");
  EXPECT_EQ(after["state"]["current_step"], 4);
  EXPECT_EQ(after["state"]["current_scene"], "lobby");
  EXPECT_EQ(after["state"]["eating"]["canvas"], false);
  // Compares the whole arrays, so every dumped field of every copy has to match, not just the
  // number of copies.
  EXPECT_EQ(after["state"]["placed_items"], before["state"]["placed_items"]);
  const json removed = dump("two_removed");
  // Seven copies were on the dish, so two removals leave five.
  EXPECT_EQ(removed["state"]["placed_items"].size(), 5u) << "back removes the newest first";
  const json plate = dump("back_to_3");
  EXPECT_EQ(plate["state"]["current_step"], 3);
  EXPECT_TRUE(plate["state"]["placed_items"].empty());
  // Still the plate picked in step 3, not plate 1, which that step shows at first.
  EXPECT_EQ(file_named(layer(plate, "back_group"), "plate"), "images/plate_3.png");
}

TEST_F(PlayedDish, HomeClearsTheDishAndTheNextEntryStartsAfresh) {
  const json home = dump("home");
  EXPECT_EQ(home["scene"], "menu");
  const json again = dump("reentry");
  EXPECT_EQ(again["state"]["current_step"], 1);
  EXPECT_TRUE(again["state"]["placed_items"].empty());
  // The layers are checked one by one, with the name in the message, to show which one kept
  // something from the earlier dish.
  for (const char* name : {"capture_group", "eat_group", "toy_group", "effect_group", "menu_group"})
    EXPECT_TRUE(layer(again, name)["children"].empty()) << name;
}

using tavimo::testing::difference;
using tavimo::testing::Picture;

TEST_F(PlayedDish, ThePhotoHasTheLogoAndNoButtonsBannerOrFlash) {
  const json after = dump("after_photo");
  ASSERT_EQ(after["photos"].size(), 1u);
  ASSERT_FALSE(after["alerts"].empty());
  EXPECT_EQ(after["alerts"].back()["title"], "Success");
  EXPECT_EQ(after["alerts"].back()["message"], "Image of your painting was saved to Photo library");
  // The screen just after coming back from the background shows the same dish with the buttons.
  const Picture photo(out_ / "photos" / after["photos"][0].get<std::string>());
  const Picture screen(out_ / "resumed.png");
  // The surfaces are dereferenced from here on, so both pictures must have loaded. Equal widths
  // then let the same coordinates be compared in both.
  ASSERT_TRUE(photo.s && screen.s);
  ASSERT_EQ(photo.s->w, screen.s->w);
  EXPECT_GT(difference(photo.at(51, 42), screen.at(51, 42)), 40) << "the logo, top left";
  // Where a button stands on the screen, most of the photo shows something else.
  struct Area {
    const char* button;
    int x0, y0, x1, y1;
  };
  // Each box is half open. The first three are 45 by 40, or 1800 pixels, so at least 901 must
  // differ by more than 40; the back button's box is 40 by 40 and needs 801. A majority is enough,
  // because some of the dish may happen to look like the button.
  for (const Area& a : {Area{"photo", 75, 75, 120, 115}, Area{"puzzle", 13, 75, 58, 115},
                        Area{"home", 262, 75, 307, 115}, Area{"back", 15, 425, 55, 465}}) {
    int changed = 0, all = 0;
    for (int y = a.y0; y < a.y1; ++y)
      for (int x = a.x0; x < a.x1; ++x, ++all) changed += difference(photo.at(x, y), screen.at(x, y)) > 40;
    EXPECT_GT(changed * 2, all) << "the " << a.button << " button is in the photo";
  }
  // Points on the dish away from the buttons must be nearly equal, with 2 allowed for small
  // differences in colour. A flash or a banner caught in the photo would shift them much further.
  for (const auto& [x, y] : {std::pair{160, 290}, {60, 300}, {250, 200}})
    EXPECT_LE(difference(photo.at(x, y), screen.at(x, y)), 2)
        << "the dish with its bites, no flash, at " << x << "," << y;
}

}  // namespace
}  // namespace tavimo
