// Every resource the game can load by name is present, at the size it is
// shown at (plain file: points; "-hd" file: twice that), for both sound types;
// the shipped data files are valid; the catalogue answers its queries.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "items/items.h"

namespace {

namespace fs = std::filesystem;
using tavimo::item_at;
using tavimo::items;

// Root for every resource path below. Manifest and catalogue paths are relative to it, so they are
// joined on with no prefix of their own.
const fs::path kRes = TAVIMO_RESOURCE_DIR;

// Reads the raw bytes, in binary mode so that no line ending is translated. A file that can't be
// opened gives an empty string rather than an error, and the callers turn that into a failure
// through their own size checks or through the JSON parser.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Width and height from the PNG header (IHDR follows the 8-byte signature).
std::optional<std::pair<int, int>> png_size(const fs::path& p) {
  std::string b = read_all(p);
  // 24 bytes reach just past the height: signature 0-7, chunk length 8-11, "IHDR" 12-15, width
  // 16-19, height 20-23. The length test comes first, so an empty or cut-off file returns nullopt
  // before any of those positions is read.
  if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || b.compare(12, 4, "IHDR") != 0) return std::nullopt;
  // Builds a big-endian number byte by byte: 00 00 01 0A gives 1 * 256 + 10 = 266. Without the
  // cast to unsigned char, a byte of 0x80 or more could be sign-extended and overwrite the higher
  // bits with ones.
  auto be32 = [&](std::size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return static_cast<int>(v);
  };
  return std::make_pair(be32(16), be32(20));
}

// Rounds to the nearest whole pixel, with halves going up: 58.5 points become 59 pixels.
int px(double points) { return static_cast<int>(std::floor(points + 0.5)); }

// Puts "-hd" before the extension: "images/plate_1.png" becomes "images/plate_1-hd.png". It cuts
// four characters without looking at them, so the path must already end in ".png"; expect_picture
// asserts that before calling.
std::string hd_name(const std::string& path) { return path.substr(0, path.size() - 4) + "-hd.png"; }

// Checks both image suffixes of a picture shown at w x h points.
void expect_picture(const std::string& path, double w, double h, const std::string& who) {
  SCOPED_TRACE(who + ": " + path);
  // A failed ASSERT leaves only this helper, not the test that called it, so a caller's loop goes
  // on to its next picture.
  ASSERT_EQ(path.substr(path.size() - 4), ".png");
  // The scale is applied before rounding, so the -hd size is not always twice the plain one in
  // pixels: 58.5 points give 59 plain, but 117 and not 118 for -hd.
  for (auto [file, scale] : {std::pair{path, 1.0}, std::pair{hd_name(path), 2.0}}) {
    auto size = png_size(kRes / file);
    ASSERT_TRUE(size) << "missing or not a PNG: " << file;
    EXPECT_EQ(size->first, px(w * scale)) << file;
    EXPECT_EQ(size->second, px(h * scale)) << file;
  }
}

// Checks one sound, named without its extension, as both .mp3 and .ogg. Only the size and the
// leading bytes are looked at; nothing is decoded.
void expect_sound(const std::string& base, const std::string& who) {
  SCOPED_TRACE(who + ": " + base);
  std::string mp3 = read_all(kRes / (base + ".mp3"));
  std::string ogg = read_all(kRes / (base + ".ogg"));
  // A missing file reads as empty and stops here, which also keeps the indexing of the first two
  // bytes below within bounds.
  ASSERT_GT(mp3.size(), 256u) << base << ".mp3";
  ASSERT_GT(ogg.size(), 256u) << base << ".ogg";
  // An MPEG audio frame starts with eleven set bits: a full 0xFF, then the top three bits of the
  // next byte. For example 0xFB & 0xE0 is 0xE0, so FF FB passes. A file may instead open with an
  // ID3 tag, which the next check accepts.
  bool frame = static_cast<unsigned char>(mp3[0]) == 0xFF && (static_cast<unsigned char>(mp3[1]) & 0xE0) == 0xE0;
  EXPECT_TRUE(frame || mp3.compare(0, 3, "ID3") == 0) << base << ".mp3 is not MPEG audio";
  EXPECT_EQ(ogg.compare(0, 4, "OggS"), 0) << base << ".ogg is not Ogg";
}

// Parsed afresh on each call, so a test can't affect another through it. A missing or malformed
// manifest makes the parser throw, which fails the calling test.
nlohmann::json manifest() { return nlohmann::json::parse(read_all(kRes / "manifest.json")); }

// The start-up sound table's files, the puzzle's own two sounds.
const std::vector<std::string> kLoadedSounds = {
    "sfx/bg_music",     "sfx/button",       "sfx/camera",       "sfx/success_1",    "sfx/success_2", "sfx/wrong2",
    "sfx/eat",          "sfx/popcorn_pop1", "sfx/popcorn_pop2", "sfx/popcorn_pop3", "sfx/boil_slow", "sfx/fire_start",
    "sfx/fire_burning", "sfx/oil",          "sfx/popcorn_fall", "sfx/cover",        "sfx/corn1",     "sfx/corn2",
    "sfx/corn3",        "sfx/cooking_end",  "sfx/toy_duck",     "sfx/toy_car",      "sfx/toy_bike",  "sfx/toy_tower",
    "sfx/win",          "sfx/slide_short",  "sfx/cheer"};

// Each name serves both as a key under "s" in the ad settings and as part of a promotion list's
// file name, so a new target needs an entry in both places.
const std::vector<std::string> kTargets = {"play", "amazon", "itunes", "windows", "nook"};

TEST(Resources, EveryManifestPictureAtItsSize) {
  auto m = manifest();
  // Indexing a non-const JSON object with an absent key adds a null, and null counts as empty. A
  // manifest without "images" therefore fails here instead of passing through a loop that never
  // runs.
  ASSERT_FALSE(m["images"].empty());
  for (const auto& im : m["images"]) expect_picture(im["path"], im["width"], im["height"], "manifest");
}

TEST(Resources, EverySoundInBothTypes) {
  const auto m = manifest();
  std::set<std::string> listed;
  for (const auto& s : m["sounds"]) {
    listed.insert(s.get<std::string>());
    expect_sound(s, "manifest");
  }
  // The comparison goes one way: each sound in the table must be in the manifest, while the
  // manifest may list more. Names in both are checked twice, and the label in the trace tells
  // which list a failure came from.
  for (const auto& s : kLoadedSounds) {
    EXPECT_TRUE(listed.count(s)) << s << " is loaded but not in the manifest";
    expect_sound(s, "sound table");
  }
}

TEST(Resources, EveryCataloguePictureAndSound) {
  const auto m = manifest();
  // Sizes by path, kept in points as the manifest gives them. If a path is listed twice, the later
  // entry replaces the earlier one.
  std::map<std::string, std::pair<double, double>> in_manifest;
  for (const auto& im : m["images"]) in_manifest[im["path"]] = {im["width"], im["height"]};
  auto check = [&](const std::string& path, double w, double h, const std::string& who) {
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(path.rfind("images/", 0), 0u) << who << ": " << path;
    expect_picture(path, w, h, who);
    // The sizes are compared as exact doubles, which is stricter than the pixel check: 58.6 and
    // 58.7 both round to 59 and 117 pixels, yet here they count as different.
    auto it = in_manifest.find(path);
    EXPECT_TRUE(it != in_manifest.end() && it->second == std::make_pair(w, h))
        << who << ": " << path << " is missing from the manifest or listed at another size";
  };
  for (const auto& it : items()) {
    check(it.image_file_name, it.image_width, it.image_height, it.name);
    for (const auto& out : it.out_image) check(out, it.out_image_width, it.out_image_height, it.name);
    // The sound is optional; a row without one has nothing to check.
    if (it.fx_sound) expect_sound(*it.fx_sound, it.name);
  }
  // The k-th plate row shows "images/plate_<k>.png"; the tower adds its rings.
  for (std::size_t k = 1; k <= tavimo::bar_rows(3).size(); ++k)
    expect_picture("images/plate_" + std::to_string(k) + ".png", 266, 266, "plate");
  // The size shrinks by 6 points per ring: toy_42.png is 55 square and toy_47.png is 25. Ring 1
  // stays out of the loop because toy_41.png is 73 square, not the 61 the formula would give; it
  // is checked above as the out_image of "toy-4".
  for (int ring = 2; ring <= 7; ++ring)
    expect_picture("images/toy_4" + std::to_string(ring) + ".png", 67 - 6 * ring, 67 - 6 * ring, "tower ring");
}

// Every picture the game's code names as a whole file exists, in the folder the code loads it
// from (the top level, "images/" or "menu/"): a typo in a name would show a placeholder.
TEST(Resources, EveryPictureNamedInTheCodeExists) {
  // Matches a quoted literal made up entirely of path characters and ending in ".png". A format
  // string such as "a_%d.png" doesn't match, as '%' is not in the set. The raw string needs its
  // "re" delimiter because the pattern itself contains a parenthesis followed by a quote.
  const std::regex literal(R"re("([A-Za-z0-9_/.-]+\.png)")re");
  size_t named = 0;
  for (const char* dir : {"app", "scenes", "cooking", "decorating", "puzzle", "ui", "ads"}) {
    // The iterator doesn't descend into subfolders, and it throws if a listed folder doesn't
    // exist, so renaming a source folder means updating the list.
    for (const auto& entry : fs::directory_iterator(fs::path(TAVIMO_SOURCE_DIR) / dir)) {
      std::ifstream in(entry.path());
      std::stringstream ss;
      ss << in.rdbuf();
      // The regex iterators point into this string, so it has to be a named variable that outlives
      // the loop, not a temporary.
      const std::string text = ss.str();
      for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it) {
        const std::string name = (*it)[1];
        if (name.starts_with("_")) continue;  // a face suffix such as "_11.png"
        ++named;
        const fs::path res(TAVIMO_RESOURCE_DIR);
        EXPECT_TRUE(fs::exists(res / name) || fs::exists(res / "images" / name) || fs::exists(res / "menu" / name))
            << name << " named in " << entry.path().filename();
      }
    }
  }
  // Guards against a pass with nothing checked, for instance if the pattern stopped matching. The
  // count is of occurrences, so a name used twice counts twice, and the skipped suffixes don't
  // count.
  EXPECT_GT(named, 30u);
}

TEST(Resources, AdSettingsAreValidForTheApp) {
  auto s = nlohmann::json::parse(read_all(kRes / "lib_ads_settings.json"));
  EXPECT_EQ(s["a"], "tavimo");
  const std::vector<std::string> placements = {"play_button", "step_2",          "step_3", "step_4",
                                               "home_button", "minigame_puzzle", "bootup", "backup"};
  for (const auto& target : kTargets) {
    SCOPED_TRACE(target);
    ASSERT_TRUE(s["s"].contains(target));
    // Indexing a const JSON object can't add a missing key and requires the key to exist, so each
    // placement is asserted before its fields are read.
    const auto& entries = s["s"][target];
    for (const auto& p : placements) {
      ASSERT_TRUE(entries.contains(p)) << p;
      EXPECT_TRUE(entries[p].contains("p") && entries[p].contains("pid")) << p;
      // The "v" value has to be the same across a target's placements; "bootup" is the one the
      // others are compared with.
      EXPECT_EQ(entries[p]["v"], entries["bootup"]["v"]) << p;
    }
    EXPECT_EQ(entries["bootup"]["f"], 0);
    // No interstitial covers the finished dish the moment it is shown.
    EXPECT_FALSE(entries.contains("step_5"));
  }
}

TEST(Resources, OurServerServesNoInterstitialOverTheFinishedDish) {
  const auto s =
      nlohmann::json::parse(read_all(fs::path(TAVIMO_SOURCE_DIR) / "tools/server/fixtures/ads/lib_ads_settings.json"));
  ASSERT_TRUE(s["s"].is_object());
  // The targets come from the fixture itself and not from kTargets, so one added there is checked
  // without a change here.
  for (const auto& [target, entries] : s["s"].items()) {
    EXPECT_TRUE(entries.contains("step_4")) << target;
    EXPECT_FALSE(entries.contains("step_5")) << target;
  }
}

// Parses the key-value format: "index:field<=>value~" entries.
std::map<int, std::map<std::string, std::string>> read_games(const fs::path& p) {
  // Fields by name, under each entry's index. A field that appears twice for one index keeps its
  // last value.
  std::map<int, std::map<std::string, std::string>> games;
  std::string text = read_all(p);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('~', at);
    // The last entry may lack its closing '~'; it then runs to the end of the text.
    if (end == std::string::npos) end = text.size();
    std::string entry = text.substr(at, end - at);
    std::size_t colon = entry.find(':'), arrow = entry.find("<=>");
    // For "1:app_id<=>abc" the colon is at 1 and the arrow at 8, giving index 1, field "app_id"
    // and value "abc". Only the first colon counts, so a value may hold a URL with its own. Pieces
    // lacking either separator, or with the arrow first, are dropped, such as a trailing newline.
    // An index that isn't a number makes stoi throw.
    if (colon != std::string::npos && arrow != std::string::npos && colon < arrow)
      games[std::stoi(entry.substr(0, colon))][entry.substr(colon + 1, arrow - colon - 1)] = entry.substr(arrow + 3);
    // Steps over the '~'. After an unterminated last entry this lands one past the end of the
    // text, which also ends the loop.
    at = end + 1;
  }
  return games;
}

TEST(Resources, ShippedPromotionListsWithTheirIcons) {
  for (const auto& target : kTargets) {
    SCOPED_TRACE(target);
    auto games = read_games(kRes / "cross" / ("crossPromo_" + target + ".data"));
    ASSERT_FALSE(games.empty());
    // The reference is non-const because indexing the map adds an absent field as an empty string,
    // so a missing field and a blank one fail the same check.
    for (auto& [index, game] : games) {
      for (const char* field : {"app_id", "app_name", "url_store", "url_icon"})
        EXPECT_FALSE(game[field].empty()) << index << " " << field;
      const std::string& icon = game["url_icon"];
      // Only the part of the URL after the last slash names the shipped file. Without a slash,
      // rfind returns npos, and npos + 1 wraps to 0, so the whole string is used. The expected
      // sizes are 59 x 81 pixels, and 117 x 162 for -hd.
      expect_picture("cross/" + icon.substr(icon.rfind('/') + 1), 58.5, 81, "promotion icon");
    }
  }
}

// --- the catalogue -----------------------------------------------------------

TEST(Catalogue, FirstTwelveRowsAsLaidOut) {
  // Expected values for one row: size w by h and offset ox, oy, with the file name given without
  // its "images/" folder.
  struct Row {
    const char* name;
    const char* file;
    double w, h, ox, oy;
  };
  const Row rows[] = {
      {"bottom_corn-1", "bottom_1.png", 29, 34, 0, 0.5},  {"bottom_corn-2", "bottom_2.png", 31, 34, 0, 0.5},
      {"bottom_corn-3", "bottom_3.png", 32, 34, 0, -0.5}, {"bottom_corn-4", "bottom_4.png", 33, 33, 0, -1},
      {"bottom_corn-5", "bottom_5.png", 34, 32, 0, -1.5}, {"bottom_corn-6", "bottom_6.png", 35, 30, 0, -2},
      {"bottom_corn-7", "bottom_7.png", 29, 34, 0, 0},    {"bottom_corn-8", "bottom_8.png", 28, 35, 0, -1},
      {"bottom_corn-9", "bottom_9.png", 36, 29, 0, -3.5}, {"bottom_corn-10", "bottom_10.png", 27, 27, -8, -4},
      {"bottom_corn-11", "bottom_11.png", 28, 35, 0, -3}, {"top_corn-1", "top_1.png", 25, 25, 0, 6},
  };
  for (int i = 1; i <= 12; ++i) {
    // Catalogue rows are numbered from 1 and this array from 0, hence the shift.
    const Row& r = rows[i - 1];
    const auto& it = item_at(i);
    SCOPED_TRACE(r.name);
    EXPECT_EQ(it.name, r.name);
    EXPECT_EQ(it.image_file_name, std::string("images/") + r.file);
    EXPECT_EQ(std::make_pair(it.image_width, it.image_height), std::make_pair(r.w, r.h));
    EXPECT_EQ(std::make_pair(it.offset_x, it.offset_y), std::make_pair(r.ox, r.oy));
    EXPECT_EQ(it.step, 1);
    EXPECT_EQ(it.group, "back_group");
  }
}

// Rows 1 to 40 come just before the plates, which start at 41. Inserting a row among them shifts
// the numbers that this test and the bar test rely on.
TEST(Catalogue, PositionalRowsAreListedNowhere) {
  for (int i = 1; i <= 40; ++i) {
    EXPECT_FALSE(item_at(i).parent.has_value()) << i;
    EXPECT_EQ(item_at(i).step, 1) << i;
  }
  for (int i = 37; i <= 40; ++i) EXPECT_GT(item_at(i).image_height, 24) << "popped corn " << i;
}

// Turns row numbers into names, so a test can state the order it expects without fixing where the
// rows sit in the catalogue.
std::vector<std::string> names(const std::vector<int>& rows) {
  std::vector<std::string> out;
  for (int r : rows) out.push_back(item_at(r).name);
  return out;
}

TEST(Catalogue, BarRowsOfEachStep) {
  // Step 1 does have rows in the catalogue, 1 to 40, but none of them may show up on a bar.
  EXPECT_TRUE(tavimo::bar_rows(1).empty());
  EXPECT_TRUE(tavimo::bar_rows(2).empty());
  EXPECT_TRUE(tavimo::bar_rows(5).empty());

  auto plates = tavimo::bar_rows(3);
  ASSERT_EQ(plates, (std::vector<int>{41, 42, 43, 44, 45}));

  auto bar = tavimo::bar_rows(4);
  EXPECT_EQ(names(bar), (std::vector<std::string>{"sauce", "sprinkles", "candy", "surprise", "toy"}));
  // The flag must be present and false; a row that leaves it unset fails, since an empty optional
  // doesn't equal one holding false.
  for (int r : bar) EXPECT_EQ(item_at(r).selectable, std::optional<bool>(false)) << item_at(r).name;
}

TEST(Catalogue, MenuRowsOfEachEntry) {
  const int n = static_cast<int>(items().size());
  // Numbering starts at 1, so n is the last row itself. The toys must be the final four rows, in
  // order, and a row appended after them breaks this.
  EXPECT_EQ(tavimo::menu_rows(4, "toy"), (std::vector<int>{n - 3, n - 2, n - 1, n}));
  EXPECT_EQ(names(tavimo::menu_rows(4, "toy")), (std::vector<std::string>{"toy-1", "toy-2", "toy-3", "toy-4"}));
  EXPECT_EQ(tavimo::menu_rows(4, "sauce").size(), 5u);  // two pages
  EXPECT_EQ(tavimo::menu_rows(4, "candy").size(), 9u);  // three pages
  EXPECT_EQ(names(tavimo::menu_rows(4, "surprise")),
            (std::vector<std::string>{"sticker-1", "sticker-2", "sticker-3", "sticker-4"}));
  EXPECT_TRUE(tavimo::menu_rows(3, "toy").empty());  // the step must match too
}

TEST(Catalogue, TheFourToysAsTabled) {
  struct Toy {
    const char* name;
    const char* icon;
    const char* out;
    double w, h;
    bool rotate;
  };
  // The side views stand upright; the car faces any way.
  const Toy toys[] = {{"toy-1", "menu_toy_1.png", "toy_1.png", 86, 85, false},
                      {"toy-2", "menu_toy_2.png", "toy_2.png", 33, 71, true},
                      {"toy-3", "menu_toy_3.png", "toy_3.png", 40, 82, false},
                      {"toy-4", "menu_toy_4.png", "toy_41.png", 73, 73, false}};
  auto rows = tavimo::menu_rows(4, "toy");
  // Stops the test before the loop indexes rows by position.
  ASSERT_EQ(rows.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& it = item_at(rows[i]);
    SCOPED_TRACE(toys[i].name);
    EXPECT_EQ(it.name, toys[i].name);
    EXPECT_EQ(it.group, "toy_group");
    EXPECT_EQ(it.image_file_name, std::string("images/") + toys[i].icon);
    EXPECT_EQ(std::make_pair(it.image_width, it.image_height), std::make_pair(120.0, 120.0));
    // Comparing with a one-element list also checks that the toy has no further pictures to choose
    // from. For "toy-4" that single picture is the tower's toy_41.png.
    EXPECT_EQ(it.out_image, std::vector<std::string>{std::string("images/") + toys[i].out});
    EXPECT_EQ(std::make_pair(it.out_image_width, it.out_image_height), std::make_pair(toys[i].w, toys[i].h));
    EXPECT_EQ(it.random_rotate, toys[i].rotate);
    EXPECT_FALSE(it.is_out_image_fixed);
    EXPECT_FALSE(it.random_image);
    EXPECT_EQ(it.selectable, std::optional<bool>(true));
    EXPECT_EQ(it.reference_point, std::optional<std::string>("center"));
  }
}

// The sauces and the gift's stickers: free rows, each one picture, placed at the finger.
TEST(Catalogue, SaucesAndStickersAreFreeRowsOfOnePicture) {
  // The scale limits are the expected bounds of the random size, and a null sound would mean that
  // the row has none.
  struct Row {
    const char* name;
    const char* parent;
    double w, h, scale_min, scale_max;
    const char* sound;
  };
  const Row rows[] = {
      {"sauce-1", "sauce", 92, 84, 0.8, 1.2, "sfx/sauce"},
      {"sauce-2", "sauce", 92, 84, 0.8, 1.2, "sfx/sauce"},
      {"sauce-3", "sauce", 92, 84, 0.8, 1.2, "sfx/sauce"},
      {"sauce-4", "sauce", 76, 64, 0.8, 1.1, "sfx/sauce"},
      {"sauce-5", "sauce", 92, 84, 0.8, 1.2, "sfx/sauce"},
      {"sticker-1", "surprise", 52, 52, 0.8, 1.3, "sfx/sticker"},
      {"sticker-2", "surprise", 50, 46, 0.8, 1.3, "sfx/sticker"},
      {"sticker-3", "surprise", 60, 60, 0.8, 1.2, "sfx/sticker"},
      {"sticker-4", "surprise", 64, 40, 0.8, 1.2, "sfx/sticker"},
  };
  std::vector<std::string> expected;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Zero means not found, which can't clash with a real row because numbering starts at 1. The
    // rows are looked up by name, so they may move within the catalogue without breaking this
    // test.
    int index = 0;
    for (std::size_t i = 0; i < items().size(); ++i)
      if (items()[i].name == r.name) index = static_cast<int>(i) + 1;
    ASSERT_NE(index, 0);
    const auto& it = item_at(index);
    // Row names use a hyphen and file names an underscore: "sauce-1" becomes "sauce_1", which
    // gives "images/menu_sauce_1.png" for the menu and "images/sauce_1.png" for the placed
    // picture.
    const std::string base = std::string(r.name).replace(std::string(r.name).find('-'), 1, "_");
    EXPECT_EQ(it.step, 4);
    EXPECT_EQ(it.parent, std::optional<std::string>(r.parent));
    EXPECT_EQ(it.group, "eat_group");
    EXPECT_EQ(it.image_file_name, "images/menu_" + base + ".png");
    EXPECT_EQ(it.out_image, std::vector<std::string>{"images/" + base + ".png"});
    EXPECT_EQ(std::make_pair(it.out_image_width, it.out_image_height), std::make_pair(r.w, r.h));
    EXPECT_FALSE(it.is_out_image_fixed);
    EXPECT_FALSE(it.random_rotate) << "drips run down";
    EXPECT_TRUE(it.random_scale);
    EXPECT_EQ(std::make_pair(it.random_scale_min, it.random_scale_max), std::make_pair(r.scale_min, r.scale_max));
    // A null pointer can't be turned into a std::string, so it is mapped to nullopt first.
    EXPECT_EQ(it.fx_sound, r.sound ? std::optional<std::string>(r.sound) : std::nullopt);
    EXPECT_EQ(it.selectable, std::optional<bool>(true));
  }
}

TEST(Catalogue, NoRowOfTheGameIsFixed) {
  for (const auto& it : items()) EXPECT_FALSE(it.is_out_image_fixed) << it.name;
}

// The insert reports false for a name already in the set, so the second holder of a name is the
// one reported. The lookup by name in the sauce and sticker test depends on this rule, as it would
// otherwise settle on the last match.
TEST(Catalogue, NamesAreUnique) {
  std::set<std::string> seen;
  for (const auto& it : items()) EXPECT_TRUE(seen.insert(it.name).second) << it.name;
}

}  // namespace
