// The game's command line.
#include "engine/host/host_args.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using eng::host::Options;
using eng::host::parse_args;

struct Parsed {
  bool ok;
  Options options;
  std::string error;
};

// Takes the list by value because argv needs writable characters. The program name goes in before
// the pointers are collected, as an insertion afterwards would move the strings they point into.
Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "tavimo");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  Parsed p{false, {}, {}};
  p.ok = parse_args(static_cast<int>(argv.size()), argv.data(), p.options, p.error);
  return p;
}

TEST(HostArgs, FullscreenAndSizeAreTakenAndTold) {
  struct Case {
    std::vector<std::string> args;
    bool fullscreen, size_given;
    int width, height;
  };
  // size_given tells a size that was asked for from the default 320 x 480, which is reported in
  // both cases without --size. The last case puts other options after the size to show that order
  // does not matter.
  const Case cases[] = {
      {{}, false, false, 320, 480},
      {{"--fullscreen"}, true, false, 320, 480},
      {{"--size", "640x960"}, false, true, 640, 960},
      {{"--fullscreen", "--size", "400x600"}, true, true, 400, 600},
      {{"--size", "400x600", "--fullscreen", "--record", "r.scn"}, true, true, 400, 600},
  };
  for (const auto& c : cases) {
    const Parsed p = parse(c.args);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.fullscreen, c.fullscreen);
    EXPECT_EQ(p.options.size_given, c.size_given);
    EXPECT_EQ(p.options.width, c.width);
    EXPECT_EQ(p.options.height, c.height);
  }
}

TEST(HostArgs, BadSizesAndAHeadlessFullscreenAreRefused) {
  struct Case {
    std::vector<std::string> args;
    std::string error_part;
  };
  // One bad side is enough: 15 fails as a width and 8193 as a height. A missing value gets the
  // same message as a malformed one, and a near miss such as --full-screen is refused, not
  // ignored.
  const Case cases[] = {
      {{"--size", "15x480"}, "--size needs WxH"},
      {{"--size", "640x8193"}, "--size needs WxH"},
      {{"--size", "640"}, "--size needs WxH"},
      {{"--size"}, "--size needs WxH"},
      {{"--scenario", "a.scn", "--out", "o", "--fullscreen"}, "--fullscreen is for a window"},
      {{"--full-screen"}, "unknown argument --full-screen"},
  };
  for (const auto& c : cases) {
    const Parsed p = parse(c.args);
    EXPECT_FALSE(p.ok) << c.args[0];
    EXPECT_NE(p.error.find(c.error_part), std::string::npos) << p.error;
  }
}

TEST(HostArgs, KioskAndDataAreTaken) {
  const Parsed p = parse({"--kiosk", "--data", "/opt/tavimo/share"});
  ASSERT_TRUE(p.ok) << p.error;
  EXPECT_TRUE(p.options.kiosk);
  EXPECT_EQ(p.options.data, "/opt/tavimo/share");
  const Parsed scenario = parse({"--scenario", "a.scn", "--out", "o", "--data", "d"});
  ASSERT_TRUE(scenario.ok) << scenario.error;
  EXPECT_EQ(scenario.options.data, "d");
  EXPECT_FALSE(scenario.options.kiosk);
  // A scenario run has no window, so it accepts --data but refuses --kiosk. The last argument of
  // each list picks the message to expect.
  for (const auto& bad :
       {std::vector<std::string>{"--data"}, std::vector<std::string>{"--scenario", "a.scn", "--out", "o", "--kiosk"}}) {
    const Parsed b = parse(bad);
    EXPECT_FALSE(b.ok) << bad.back();
    EXPECT_NE(b.error.find(bad.back() == "--data" ? "--data needs a value" : "--kiosk is for a window"),
              std::string::npos)
        << b.error;
  }
}

TEST(HostArgs, HelpAndVersionAreAskedAndTheUsageNamesEveryOption) {
  // The flag says which of the two options must be set; the other must stay clear, so --version
  // expects help to be false.
  for (const auto& [arg, help] : {std::pair{"--help", true}, {"-h", true}, {"--version", false}}) {
    const Parsed p = parse({arg});
    ASSERT_TRUE(p.ok) << arg << ": " << p.error;
    EXPECT_EQ(p.options.help, help) << arg;
    EXPECT_EQ(p.options.version, !help) << arg;
  }
  const std::string usage = eng::host::usage_text();
  // This list is kept by hand: a new option is checked against the usage text only once it is
  // added here.
  for (const char* option : {"--size", "--fullscreen", "--kiosk", "--software", "--record", "--server", "--setting",
                             "--seed", "--data", "--scenario", "--out", "--help", "--version"})
    EXPECT_NE(usage.find(option), std::string::npos) << option << " in\n" << usage;
}

// The demo writes beside the user's own files, and nowhere else.
TEST(HostArgs, TheDemoWritesHereOnlyInTheUsersOwnFolder) {
  struct Case {
    eng::host::DemoPlace place;
    std::string out;
  };
  // Each place gives the current folder, the home, the cache folder and a flag that must be true
  // for writing here. Folders match by whole names: /home/anabel is not inside /home/ana, though
  // the text begins alike, while a trailing slash on the home changes nothing. A relative cache
  // folder is passed over for .cache in the home, and with neither home nor cache the output goes
  // under /tmp. A home of / does not make / the user's own folder.
  const Case cases[] = {
      {{"/home/ana/games", "/home/ana", "", true}, "/home/ana/games/tavimo_demo_out"},
      {{"/home/ana", "/home/ana/", "", true}, "/home/ana/tavimo_demo_out"},
      {{"/home/ana/games", "/home/ana", "", false}, "/home/ana/.cache/tavimo/demo_out"},
      {{"/", "/root", "", true}, "/root/.cache/tavimo/demo_out"},
      {{"/home/anabel", "/home/ana", "", true}, "/home/ana/.cache/tavimo/demo_out"},
      {{"/usr/share/applications", "/home/ana", "/var/cache/ana", true}, "/var/cache/ana/tavimo/demo_out"},
      {{"/tmp", "/home/ana", "relative", true}, "/home/ana/.cache/tavimo/demo_out"},
      {{"/", "/", "", true}, "/.cache/tavimo/demo_out"},
      {{"/srv", "", "", true}, "/tmp/tavimo/demo_out"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(eng::host::demo_out_folder(c.place, "tavimo"), c.out) << c.place.cwd << " home " << c.place.home;
}

}  // namespace
