// Every alert's texts fit the panel that stands for it (the window's, the page's, the shots'):
// each part of each alert the game shows, in the language where it comes out largest, shown
// together in the panel on a 320 x 480 screen. The panel lies on the screen, the title and the
// message inside it, and every button inside it with its label whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/translations.h"
#include "engine/host/alert_panel.h"
#include "engine/platform/files.h"
#include "tests/support/run.h"

namespace tavimo {
namespace {

namespace fs = std::filesystem;

// One message of the template: its id and the files that show it.
struct Message {
  std::string id;
  std::vector<std::string> refs;
};

std::string unquote(const std::string& line) {
  const size_t a = line.find('"'), b = line.rfind('"');
  std::string out;
  if (a == std::string::npos || b <= a) return out;
  for (size_t i = a + 1; i < b; ++i) {
    if (line[i] == '\\' && i + 1 < b) {
      const char c = line[++i];
      out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    } else {
      out += line[i];
    }
  }
  return out;
}

std::vector<Message> template_messages() {
  std::ifstream in(fs::path(TAVIMO_SOURCE_DIR) / "po" / "tavimo.pot");
  std::vector<Message> out;
  std::vector<std::string> refs;
  std::optional<std::string> id;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("#: ", 0) == 0) {
      std::istringstream words(line.substr(3));
      for (std::string w; words >> w;) refs.push_back(w.substr(0, w.find(':')));
    } else if (line.rfind("msgid ", 0) == 0) {
      id = unquote(line);
    } else if (line.rfind('"', 0) == 0 && id) {
      *id += unquote(line);
    } else if (line.rfind("msgstr", 0) == 0) {
      if (id && !id->empty()) out.push_back({*id, refs});
      id.reset();
      refs.clear();
    }
  }
  return out;
}

struct Language {
  std::string name;
  std::optional<eng::Catalogue> catalogue;  // none: English
};

std::vector<Language> languages() {
  std::vector<Language> out{{"en", std::nullopt}};
  const fs::path dir = fs::path(TAVIMO_BINARY_DIR) / "share" / "tavimo" / "locale";
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".mo") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& p : files) {
    const auto bytes = eng::files::read_file(p.string());
    auto catalogue = bytes ? eng::Catalogue::parse(*bytes) : std::nullopt;
    EXPECT_TRUE(catalogue) << p;
    if (catalogue) out.push_back({p.stem().string(), std::move(catalogue)});
  }
  return out;
}

// An alert as the game shows it, by its English texts. The gate's question and answers and the
// other game's name are no texts of the template: they are the same in every language.
struct Alert {
  std::string title, message;
  std::vector<std::string> buttons;
};

const std::vector<Alert>& game_alerts() {
  static const std::vector<Alert> alerts = {
      {"More games", "You need working internet connection to see other games!", {"OK"}},
      {"Popcorn Party Deluxe", "FREE for a limited time!\nTry it now?", {"Cancel", "Yes"}},
      {"Notice",
       "We use device identifiers to deliver ads. We also share such identifiers and other information from your "
       "device with our advertising partners.",
       {"Close message", "See details"}},
      {"Notice",
       "We use device identifiers to personalise content and ads, to provide social media features and to analyse "
       "our traffic. We also share such identifiers and other information from your device with our social media, "
       "advertising and analytics partners.",
       {"Close message", "See details"}},
      {"Confirmation", "Do you really want to exit?", {"Yes", "No"}},
      {"Success", "Image of your painting was saved to Photo library", {"OK", "Download"}},
      {"Photo not saved", "The photo could not be saved.", {"OK"}},
      {"Confirm", "Would you like to visit our Privacy Policy webpage?", {"No", "Yes"}},
      {"Rate Tavimo",
       "If you enjoy using Tavimo, would you mind taking a moment to rate it? It wouldn't take more than a minute. "
       "Thanks for your support!",
       {"Rate", "Remind me later"}},
      {"Adult Verification", "48 + 49 = ?", {"88", "96", "97", "98", "108", "Cancel"}},
      {"Adult Verification", "Please ask a grown-up to help you.", {"OK"}},
  };
  return alerts;
}

// Where the panel put each part of the alert it shows.
struct Shown {
  eng::Bounds panel, title, message;
  std::vector<eng::Bounds> buttons, labels;
};

class AlertFit : public ::testing::TestWithParam<size_t> {
 protected:
  AlertFit() : run_(setup()), panel_(*overlay_) {}

  static testing::RunSetup setup() {
    testing::RunSetup s;
    s.make_app = false;
    return s;
  }

  eng::Engine& engine() { return *run_.engine; }

  Shown show(const Alert& a) {
    engine().show_alert(a.title, a.message, a.buttons, nullptr);
    panel_.sync(engine());
    // In drawing order: the shade, the panel, the title, the message, then each button and its label.
    std::vector<eng::Bounds> rects, texts;
    eng::visit(*overlay_, [&](eng::Node& n) {
      if (n.type() == eng::NodeType::Rect) rects.push_back(n.content_bounds());
      if (n.type() == eng::NodeType::Text) texts.push_back(n.content_bounds());
    });
    engine().alerts.dismiss();
    panel_.sync(engine());
    Shown s;
    if (rects.size() != a.buttons.size() + 2 || texts.size() != a.buttons.size() + 2) {
      ADD_FAILURE() << "the panel shows " << rects.size() << " shapes and " << texts.size() << " texts";
      return s;
    }
    s.panel = rects[1];
    s.title = texts[0];
    s.message = texts[1];
    s.buttons.assign(rects.begin() + 2, rects.end());
    s.labels.assign(texts.begin() + 2, texts.end());
    return s;
  }

  // The translation of ID that SIZE, read off the panel showing WITH(text), makes largest.
  template <class With, class Size>
  std::pair<std::string, std::string> largest(const std::string& id, With with, Size size) {
    std::pair<std::string, std::string> best{id, "en"};
    float best_size = -1;
    for (const Language& l : languages_) {
      const std::string* t = l.catalogue ? l.catalogue->find(id) : &id;
      if (!t) continue;
      const float s = size(show(with(*t)));
      if (s > best_size) best = {*t, l.name}, best_size = s;
    }
    return best;
  }

  testing::Run run_;
  eng::GroupPtr overlay_ = eng::Group::create();
  eng::host::AlertPanel panel_;
  std::vector<Language> languages_ = languages();
};

bool inside(const eng::Bounds& inner, const eng::Bounds& outer) {
  return inner.x_min >= outer.x_min && inner.x_max <= outer.x_max && inner.y_min >= outer.y_min &&
         inner.y_max <= outer.y_max;
}

std::string describe(const eng::Bounds& b) {
  std::ostringstream s;
  s << "(" << b.x_min << ", " << b.y_min << ")-(" << b.x_max << ", " << b.y_max << ")";
  return s.str();
}

TEST_P(AlertFit, TheLargestTranslationOfEachPartFitsThePanelOnTheSmallestScreen) {
  ASSERT_GT(languages_.size(), 1u) << "the build compiles the catalogues";
  const Alert& english = game_alerts()[GetParam()];
  // A wrapped text by its lines first, then its width; a label by its width alone.
  auto extent = [](const eng::Bounds& b) { return b.height() * 1000 + b.width(); };
  Alert worst = english;
  std::vector<std::string> from(english.buttons.size() + 2);
  std::tie(worst.title, from[0]) = largest(
      english.title, [&](const std::string& t) { return Alert{t, english.message, english.buttons}; },
      [&](const Shown& s) { return extent(s.title); });
  std::tie(worst.message, from[1]) = largest(
      english.message, [&](const std::string& t) { return Alert{english.title, t, english.buttons}; },
      [&](const Shown& s) { return extent(s.message); });
  for (size_t i = 0; i < english.buttons.size(); ++i)
    std::tie(worst.buttons[i], from[i + 2]) = largest(
        english.buttons[i],
        [&](const std::string& t) {
          Alert a = english;
          a.buttons[i] = t;
          return a;
        },
        [&](const Shown& s) { return s.labels.at(i).width(); });

  const Shown s = show(worst);
  const eng::Bounds screen = engine().visible();
  ASSERT_EQ(screen.width(), 320);
  ASSERT_EQ(screen.height(), 480);
  EXPECT_TRUE(inside(s.panel, screen)) << "the panel " << describe(s.panel);
  EXPECT_TRUE(inside(s.title, s.panel)) << from[0] << " title \"" << worst.title << "\" " << describe(s.title);
  EXPECT_TRUE(inside(s.message, s.panel)) << from[1] << " message " << describe(s.message);
  ASSERT_EQ(s.buttons.size(), worst.buttons.size());
  for (size_t i = 0; i < s.buttons.size(); ++i) {
    EXPECT_TRUE(inside(s.buttons[i], s.panel)) << "button " << i + 1 << " " << describe(s.buttons[i]);
    EXPECT_TRUE(inside(s.labels[i], s.buttons[i]))
        << from[i + 2] << " label \"" << worst.buttons[i] << "\" " << describe(s.labels[i]) << " on the button "
        << describe(s.buttons[i]);
    // Each label on its own button: the title, the message and the buttons do not overlap.
    if (i > 0) {
      EXPECT_GE(s.buttons[i].y_min, s.buttons[i - 1].y_max);
    }
  }
  EXPECT_GE(s.message.y_min, s.title.y_max);
  if (!s.buttons.empty()) {
    EXPECT_GE(s.buttons.front().y_min, s.message.y_max);
  }
}

INSTANTIATE_TEST_SUITE_P(GameAlerts, AlertFit, ::testing::Range<size_t>(0, game_alerts().size()),
                         [](const auto& param_info) {
                           const Alert& a = game_alerts()[param_info.param];
                           std::string name;
                           for (const char c : a.title + " " + a.message.substr(0, 24))
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return std::to_string(param_info.param) + "_" + name;
                         });

TEST(AlertTexts, EveryMessageOfTheTemplateThatTheGameShowsIsInAnAlertAbove) {
  // The desktop entry, the metainfo and the page's own screens are no alerts.
  std::set<std::string> in_alerts;
  for (const Alert& a : game_alerts()) {
    in_alerts.insert(a.title);
    in_alerts.insert(a.message);
    in_alerts.insert(a.buttons.begin(), a.buttons.end());
  }
  size_t checked = 0;
  for (const Message& m : template_messages()) {
    const bool alert_source = std::any_of(m.refs.begin(), m.refs.end(), [](const std::string& r) {
      return r.rfind("packaging/", 0) != 0 && r.rfind("web/", 0) != 0;
    });
    if (!alert_source) continue;
    ++checked;
    EXPECT_TRUE(in_alerts.count(m.id)) << "\"" << m.id << "\" is shown by " << m.refs.front();
  }
  EXPECT_GT(checked, 20u) << "the template is read";
}

}  // namespace
}  // namespace tavimo
