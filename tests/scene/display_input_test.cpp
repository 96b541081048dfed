/*
 * Checks the scene layer from window to touch: how a window maps to content coordinates, how a
 * display tree yields bounds and drawing order, and how touches travel through that tree. The tree
 * tests build small groups by hand and compare the resulting child order or bounds. The touch
 * tests share a fixture whose boxes log each call, so a single string list shows who was reached,
 * in what order and in which phase. Finger numbering and plane geometry are tested apart from the
 * tree.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/geometry.h"
#include "engine/scene/letterbox.h"
#include "engine/scene/node.h"
#include "engine/scene/touch.h"

namespace eng {
namespace {

// The scale is 640 / 320 = 2, so the window shows 1136 / 2 = 568 content units of height. That is
// 88 more than the content's 480, half of it above, which puts the window's top edge at y = -44.
// Going back, content y 240 becomes (240 + 44) * 2 = 568, the middle of the window.
TEST(Letterbox, TallWindowScalesByWidthAndShowsMarginAboveAndBelow) {
  Letterbox lb;
  lb.window_width = 640;
  lb.window_height = 1136;
  EXPECT_FLOAT_EQ(lb.scale(), 2);
  EXPECT_FLOAT_EQ(lb.screen_origin_x(), 0);
  EXPECT_FLOAT_EQ(lb.screen_origin_y(), -44);
  EXPECT_FLOAT_EQ(lb.actual_height(), 568);
  const Point p = lb.window_to_content(0, 0);
  EXPECT_FLOAT_EQ(p.y, -44);
  const Point back = lb.content_to_window(160, 240);
  EXPECT_FLOAT_EQ(back.x, 320);
  EXPECT_FLOAT_EQ(back.y, 568);
}

// The switch happens at 1.75 and includes it: 1.7499 still takes the plain image.
TEST(Letterbox, HdSuffixFromScaleFactor) {
  EXPECT_STREQ(image_suffix_for(1.75), "-hd");
  EXPECT_STREQ(image_suffix_for(1.7499), "");
  EXPECT_STREQ(image_suffix_for(2.0), "-hd");
  EXPECT_STREQ(image_suffix_for(1.0), "");
}

TEST(Display, ReferencePointsAndTransformsGiveScreenBounds) {
  auto group = Group::create();
  group->x = 100;
  group->y = 50;
  auto img = Image::create("images/a.png", 40, 20);
  img->set_reference_point(RefPoint::TopLeft);
  img->x = 10;
  img->y = 10;
  group->insert(img);
  // Content bounds add the group's offset to the image's own: 100 + 10 = 110 and 50 + 10 = 60,
  // then the 40 x 20 size gives 150 and 80.
  Bounds b = img->content_bounds();
  EXPECT_FLOAT_EQ(b.x_min, 110);
  EXPECT_FLOAT_EQ(b.y_min, 60);
  EXPECT_FLOAT_EQ(b.x_max, 150);
  EXPECT_FLOAT_EQ(b.y_max, 80);
  img->x_scale = -1;  // mirrored: extends to the left of its reference point
  // The local span 0..40 turns into -40..0 around x = 110, giving 70..110. The bounds stay
  // ordered, with x_min the smaller edge even under a negative scale.
  b = img->content_bounds();
  EXPECT_FLOAT_EQ(b.x_min, 70);
  EXPECT_FLOAT_EQ(b.x_max, 110);
  img->x_scale = 1;
  img->set_reference_point(RefPoint::Center);
  img->rotation = 90;
  b = img->content_bounds();
  // A quarter turn swaps the sides of the 40 x 20 box. The tolerance absorbs the rounding of the
  // rotation.
  EXPECT_NEAR(b.width(), 20, 1e-4);
  EXPECT_NEAR(b.height(), 40, 1e-4);
}

TEST(Display, DrawingOrderOperations) {
  auto g = Group::create();
  auto a = Rect::create(1, 1), b = Rect::create(1, 1), c = Rect::create(1, 1);
  g->insert(a);
  g->insert(b);
  // Index 0 is the back and the last index the front. The order runs c a b here, a b c after
  // to_front, then b a c after to_back.
  g->insert(c, 0);
  EXPECT_EQ(g->at(0), c);
  g->to_front(*c);
  EXPECT_EQ(g->at(2), c);
  g->to_back(*b);
  EXPECT_EQ(g->at(0), b);
  auto other = Group::create();
  other->insert(b);  // moving keeps one parent
  EXPECT_EQ(g->size(), 2u);
  EXPECT_EQ(b->parent(), other.get());
  a->remove_self();
  EXPECT_TRUE(a->removed());
  EXPECT_EQ(g->size(), 1u);
}

// The node to move is passed as g->at(0), straight from the list that insert is about to change.
// Whatever the destination, the node must end up in exactly one list, and its parent pointer must
// name the group that has it.
TEST(Display, InsertingAChildHeldByAChildrenListKeepsOneParent) {
  struct Case {
    const char* name;
    bool same_group;
    // With no index the node is appended: box 1 leaves the front of 1 2 3 and the order becomes 2
    // 3 1.
    std::optional<size_t> index;
    std::vector<int> group_after, other_after;  // the boxes, by number
  };
  const Case cases[] = {
      {"to the end of its own group", true, std::nullopt, {2, 3, 1}, {}},
      {"to the front of its own group", true, 0, {1, 2, 3}, {}},
      {"into another group", false, std::nullopt, {2, 3}, {1}},
  };
  for (const Case& c : cases) {
    auto g = Group::create(), other = Group::create();
    std::vector<RectPtr> boxes;
    for (int i = 1; i <= 3; ++i) {
      boxes.push_back(Rect::create(1, 1));
      boxes.back()->name = std::to_string(i);
      g->insert(boxes.back());
    }
    (c.same_group ? g : other)->insert(g->at(0), c.index);
    auto names = [](const Group& group) {
      std::vector<int> out;
      for (const auto& n : group.children()) out.push_back(std::stoi(n->name));
      return out;
    };
    EXPECT_EQ(names(*g), c.group_after) << c.name;
    EXPECT_EQ(names(*other), c.other_after) << c.name;
    for (const auto& b : boxes) {
      const Group* parent = b->parent();
      ASSERT_NE(parent, nullptr) << c.name << ": box " << b->name;
      EXPECT_TRUE(parent->index_of(*b).has_value()) << c.name << ": box " << b->name;
      // Both groups are searched, so a node left behind in the old list (2 holders) fails just as
      // a lost one (0 holders) does.
      const int holders = (g->index_of(*b) ? 1 : 0) + (other->index_of(*b) ? 1 : 0);
      EXPECT_EQ(holders, 1) << c.name << ": box " << b->name;
    }
  }
}

TEST(Display, ABandDrawsAboveLowerBandsWhateverInsertsAndMovesDo) {
  // Children named by band and letter: "1a" is in band 1.
  struct Case {
    const char* name;
    std::function<void(Group&, std::map<std::string, NodePtr>&)> act;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"an insert goes to the front of its band",
       [](Group& g, auto& n) { g.insert(n["0c"]); },
       {"0a", "0b", "0c", "1a", "2a"}},
      {"an insert at the very back stays in its band",
       [](Group& g, auto& n) { g.insert(n["2b"], 0); },
       {"0a", "0b", "1a", "2b", "2a"}},
      {"to_front stays below a higher band", [](Group& g, auto& n) { g.to_front(*n["0a"]); }, {"0b", "0a", "1a", "2a"}},
      {"to_back stays above a lower band", [](Group& g, auto& n) { g.to_back(*n["2a"]); }, {"0a", "0b", "1a", "2a"}},
      {"a new band moves the node to its front",
       [](Group&, auto& n) { n["0a"]->set_layer(1); },
       {"0b", "1a", "0a", "2a"}},
      {"a node out of every band goes back among the others",
       [](Group&, auto& n) { n["2a"]->set_layer(0); },
       {"0a", "0b", "2a", "1a"}},
  };
  for (const Case& c : cases) {
    auto g = Group::create();
    std::map<std::string, NodePtr> nodes;
    // "0c" and "2b" are created with their layers but left out of the group, for the cases that
    // insert them.
    for (const char* name : {"2a", "1a", "0a", "0b", "0c", "2b"}) {
      auto r = Rect::create(1, 1);
      r->name = name;
      r->set_layer(name[0] - '0');
      nodes[name] = r;
    }
    // The highest band goes in first, so the starting order 0a 0b 1a 2a can only come from the
    // layers, not from the order of insertion. An index is likewise held within the band: "2b" at
    // index 0 lands after "1a" and just before "2a".
    for (const char* name : {"2a", "1a", "0a", "0b"}) g->insert(nodes[name]);
    c.act(*g, nodes);
    std::vector<std::string> order;
    for (const auto& child : g->children()) order.push_back(child->name);
    EXPECT_EQ(order, c.after) << c.name;
  }
}

struct TouchFixture : ::testing::Test {
  Touch touch;
  GroupPtr root = Group::create();
  std::vector<std::string> calls;
  // The handler outlives this call, so it copies name and consume and reaches the log through the
  // fixture. Its return value tells the delivery whether to stop at this box. A box at (110, 110)
  // is hit at (105, 105), so x and y are not its top-left corner.
  RectPtr box(const std::string& name, float x, float y, bool consume, Group& parent) {
    auto r = Rect::create(50, 50);
    r->x = x;
    r->y = y;
    r->on_touch = [this, name, consume](const TouchEvent& e) {
      calls.push_back(name + ":" + to_string(e.phase));
      return consume;
    };
    parent.insert(r);
    return r;
  }
  // Delivers at once, without the queue, and returns whether some handler consumed the touch.
  bool send(TouchPhase p, float x, float y, int finger = 1) { return touch.deliver(*root, {finger, p, x, y}); }
};

TEST_F(TouchFixture, TopmostFirstAndUnconsumedGoesBeneath) {
  box("below", 100, 100, true, *root);
  auto above = box("above", 110, 110, false, *root);
  EXPECT_TRUE(send(TouchPhase::Began, 105, 105));
  EXPECT_EQ(calls, (std::vector<std::string>{"above:began", "below:began"}));
  calls.clear();
  above->visible = false;  // hidden objects get nothing, transparent ones do
  above->alpha = 0;
  // Finger 1 was never lifted, so this new touch uses another finger.
  send(TouchPhase::Began, 105, 105, 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"below:began"}));
}

TEST_F(TouchFixture, GroupHandlerSeesChildTouchesAfterTheChildren) {
  auto g = Group::create();
  root->insert(g);
  g->on_touch = [this](const TouchEvent&) {
    calls.push_back("group");
    return true;
  };
  // The child declines the touch, which lets it go on to the group. The group is reached only
  // through a touched child, which is why the touch at (300, 300) leaves the log empty.
  box("child", 100, 100, false, *g);
  send(TouchPhase::Began, 100, 100);
  EXPECT_EQ(calls, (std::vector<std::string>{"child:began", "group"}));
  calls.clear();
  send(TouchPhase::Began, 300, 300, 2);  // touches nothing of the group
  EXPECT_TRUE(calls.empty());
}

TEST_F(TouchFixture, FocusCapturesAFingerUntilItEnds) {
  auto target = box("target", 100, 100, true, *root);
  // This replaces the logging handler that box() installed. The lambda holds a raw pointer because
  // an owning one, stored in the node's own handler, would keep the node alive forever.
  target->on_touch = [this, t = target.get()](const TouchEvent& e) {
    calls.push_back(std::string("target:") + to_string(e.phase));
    if (e.phase == TouchPhase::Began) touch.set_focus(*t, e.finger);
    return true;
  };
  box("other", 250, 250, true, *root);
  send(TouchPhase::Began, 100, 100);
  send(TouchPhase::Moved, 250, 250);     // over another object: still the captured one
  send(TouchPhase::Began, 250, 250, 7);  // a second finger goes its own way
  // The end still goes to the holder, although the finger is over "other", and only then is the
  // focus released.
  send(TouchPhase::Ended, 250, 250);
  EXPECT_EQ(calls, (std::vector<std::string>{"target:began", "target:moved", "other:began", "target:ended"}));
  EXPECT_EQ(touch.focus(1), nullptr);
}

TEST_F(TouchFixture, RemovedFocusIsDroppedNotCalled) {
  auto target = box("target", 100, 100, true, *root);
  target->on_touch = [this, t = target.get()](const TouchEvent& e) {
    calls.push_back("target");
    touch.set_focus(*t, e.finger);
    return true;
  };
  send(TouchPhase::Began, 100, 100);
  // The test's own pointer keeps the node alive, so it is the removal from the tree, not
  // destruction, that drops the focus.
  target->remove_self();
  send(TouchPhase::Moved, 100, 100);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(TouchFixture, CancellingEveryTouchSendsTheCancelPhaseAndDropsWhatFollows) {
  auto held = box("held", 100, 100, true, *root);
  held->on_touch = [this, h = held.get()](const TouchEvent& e) {
    // The logged x tells where a phase was reported: the cancel must carry 300, the last position,
    // not the 100 where the touch began.
    calls.push_back(std::string("held:") + to_string(e.phase) + "@" + std::to_string(static_cast<int>(e.x)));
    if (e.phase == TouchPhase::Began) touch.set_focus(*h, e.finger);
    return true;
  };
  box("free", 250, 250, true, *root);
  send(TouchPhase::Began, 100, 100, 1);
  send(TouchPhase::Moved, 300, 300, 1);  // held: the holder follows it off itself
  send(TouchPhase::Began, 250, 250, 2);  // no holder: the cancel goes where it last was
  // Finger 3 is queued but never delivered, so no handler knows of it and it is dropped without a
  // cancel phase.
  touch.queue({3, TouchPhase::Began, 250, 250});
  calls.clear();
  touch.cancel_all(*root);
  EXPECT_EQ(calls, (std::vector<std::string>{"held:cancelled@300", "free:cancelled"}));
  EXPECT_EQ(touch.active(), 0u);
  EXPECT_FALSE(touch.has_pending()) << "queued touches are dropped";
  calls.clear();
  // The lifted fingers of cancelled touches reach nobody; a new touch of the same finger does.
  EXPECT_FALSE(send(TouchPhase::Moved, 100, 100, 1));
  EXPECT_FALSE(send(TouchPhase::Ended, 100, 100, 1));
  EXPECT_FALSE(send(TouchPhase::Ended, 250, 250, 2));
  EXPECT_TRUE(calls.empty());
  // A fresh began makes finger 1 usable again after its cancelled touch was ignored up to here.
  send(TouchPhase::Began, 100, 100, 1);
  send(TouchPhase::Ended, 100, 100, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"held:began@100", "held:ended@100"}));
}

TEST_F(TouchFixture, ACancelAskedForDuringADeliveryFollowsItAndEndsTheRestOfTheBatch) {
  auto opener = box("opener", 100, 100, true, *root);
  opener->on_touch = [this](const TouchEvent& e) {
    calls.push_back(std::string("opener:") + to_string(e.phase));
    // The guard on the phase matters, since the cancel comes back to this same handler.
    if (e.phase == TouchPhase::Began) touch.cancel_all(*root);
    return true;
  };
  touch.queue({1, TouchPhase::Began, 100, 100});
  // Without the cancel, this end and the second finger's began would also appear in the log. Both
  // are discarded with the rest of the batch.
  touch.queue({1, TouchPhase::Ended, 100, 100});
  touch.queue({2, TouchPhase::Began, 100, 100});
  touch.dispatch(*root);
  EXPECT_EQ(calls, (std::vector<std::string>{"opener:began", "opener:cancelled"}));
  EXPECT_EQ(touch.active(), 0u);
}

// A number may be reused once its touch is up. In the first sequence finger 3 may take the number
// finger 1 gave back, but not the one finger 2 still has.
TEST(FingerNumbers, EachTouchKeepsOneNumberNoTwoTouchesDownShareOne) {
  // Device fingers going down (+) and up (-), in order.
  const std::vector<std::vector<int>> sequences = {
      {+1, +2, -1, +3, -2, -3},
      {+10, +20, +30, -20, +40, +50, -10, -30, +60, -40, -50, -60},
      {+1, -1, +1, -1, +2, +3, +4, -3, +5, -2, -4, -5},
  };
  for (const auto& seq : sequences) {
    FingerNumbers numbers;
    std::map<int64_t, int> down;  // device finger -> number given at its down
    for (int step : seq) {
      const int64_t finger = std::abs(step);
      if (step > 0) {
        const int n = numbers.down(finger);
        EXPECT_GE(n, 1);
        for (const auto& [other, m] : down) EXPECT_NE(m, n) << "finger " << finger << " shares with " << other;
        down[finger] = n;
      } else {
        // The lookup comes before up(), which returns the number and forgets the finger. Zero then
        // means "not down", which is why given numbers start at 1.
        EXPECT_EQ(numbers.find(finger), down[finger]) << "finger " << finger << " kept its number";
        EXPECT_EQ(numbers.up(finger), down[finger]);
        EXPECT_EQ(numbers.find(finger), 0);
        down.erase(finger);
      }
      // Checked after each step, so neither a new touch nor a lifted one may renumber those still
      // down.
      for (const auto& [other, m] : down) EXPECT_EQ(numbers.find(other), m);
    }
  }
}

TEST(Geometry, AnglesDistancesAndBezier) {
  // With y growing downwards, a point below is at 90 degrees. One above gives 270, not -90.
  EXPECT_FLOAT_EQ(angle_between({0, 0}, {0, 10}), 90);  // clockwise on screen
  EXPECT_FLOAT_EQ(angle_between({0, 0}, {0, -10}), 270);
  EXPECT_FLOAT_EQ(distance_between({0, 0}, {3, 4}), 5);
  const Point m = midpoint({0, 0}, {10, 20});
  EXPECT_FLOAT_EQ(m.y, 10);
  const std::vector<Point> curve{{0, 0}, {50, 100}, {100, 0}};
  EXPECT_FLOAT_EQ(bezier_point(curve, 0).x, 0);
  EXPECT_FLOAT_EQ(bezier_point(curve, 1).x, 100);
  // At the halfway point the weights are 1/4, 1/2 and 1/4, so y = 100 / 2 = 50: the curve is drawn
  // towards the middle point without reaching it.
  EXPECT_FLOAT_EQ(bezier_point(curve, 0.5f).y, 50);
}

}  // namespace
}  // namespace eng
