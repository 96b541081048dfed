// A change of the screen's size runs the placements against its edges: in order, once per
// change, and never for an owner that has gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/context/engine.h"

namespace eng {
namespace {

Letterbox sized(int w, int h) {
  Letterbox lb;
  lb.window_width = w;
  lb.window_height = h;
  return lb;
}

TEST(Relayout, EachChangeOfSizeRunsThePlacementsOfLiveOwnersInOrder) {
  Engine e{EngineOptions{}};
  std::vector<std::string> ran;
  auto kept = Group::create(), gone = Group::create();
  e.stage->insert(kept);
  e.stage->insert(gone);
  const Relayout::Id first = e.relayout.place(
      kept->id(), [&] { ran.push_back("kept " + std::to_string(static_cast<int>(e.visible().y_min))); });
  e.relayout.add(gone->id(), [&] { ran.push_back("gone"); });
  e.relayout.add({}, [&] { ran.push_back("no owner"); });
  EXPECT_EQ(ran, std::vector<std::string>{"kept 0"});  // place runs at once

  gone->remove_self();
  e.set_letterbox(sized(640, 1280));  // 320 x 640 points: 80 above the content area
  e.set_letterbox(sized(640, 1280));  // the same size again: nothing to do
  EXPECT_EQ(ran, (std::vector<std::string>{"kept 0", "kept -80", "no owner"}));
  EXPECT_EQ(e.visible().y_min, -80);

  e.relayout.remove(first);
  ran.clear();
  e.set_letterbox(sized(320, 480));
  EXPECT_EQ(ran, std::vector<std::string>{"no owner"});
  EXPECT_EQ(e.relayout.count(), 1u);
  // An owner already gone gets no placement at all.
  EXPECT_FALSE(e.relayout.place(gone->id(), [&] { ran.push_back("late"); }).valid());
  EXPECT_EQ(ran, std::vector<std::string>{"no owner"});
}

}  // namespace
}  // namespace eng
