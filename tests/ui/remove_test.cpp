/*
 * Checks both forms of ui::remove_object: one takes a pointer holder and sets it to null, the
 * other takes a table and a name and erases that entry. A node that was found also leaves the
 * stage.
 */
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "tests/ui/ui_test_support.h"
#include "ui/remove.h"

namespace tavimo::testing {
namespace {

class RemoveObject : public UiTest {};

TEST_F(RemoveObject, AHeldNodeLeavesTheDisplayWithItsMotionAndTheHolderLetsGo) {
  auto node = eng::Image::create("button_back_11.png", 40, 20);
  e->stage->insert(node);
  node->on_touch = [](const eng::TouchEvent&) { return true; };
  e->tweens.to(node, {.x = 200.0f}, {.time_ms = 1000});
  eng::NodePtr holder = node;  // `node` stays to look at it afterwards

  ui::remove_object(holder);
  EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(e->stage->size(), 0u);
  EXPECT_TRUE(node->removed());
  EXPECT_FALSE(node->on_touch);
  // Runs past the tween's 1000 ms. No frame ran before the removal, so x still being 0 shows the
  // tween never moved the node.
  run_ms(1100);
  EXPECT_EQ(node->x, 0.0f) << "its tween went with it";

  ui::remove_object(holder);  // an empty holder stays empty
  EXPECT_EQ(holder, nullptr);
}

TEST_F(RemoveObject, ANamedEntryLeavesTheDisplayAndTheTable) {
  struct Case {
    const char* name;
    size_t left_in_table, left_on_stage;
  };
  // The table starts with three entries and the stage with two images. Removing "pot" lowers both
  // counts, the null "empty" entry lowers only the table, and an absent name changes neither.
  for (const Case& c : {Case{"pot", 2, 1}, Case{"empty", 2, 2}, Case{"absent", 3, 2}}) {
    SCOPED_TRACE(c.name);
    e->stage->clear();
    std::map<std::string, eng::NodePtr> objects;
    for (const char* name : {"pot", "lid"}) {
      objects[name] = eng::Image::create("button_back_11.png", 40, 20);
      e->stage->insert(objects[name]);
    }
    objects["empty"] = nullptr;
    auto pot = objects["pot"];

    ui::remove_object(objects, c.name);
    EXPECT_EQ(objects.size(), c.left_in_table);
    EXPECT_FALSE(objects.count(c.name));
    EXPECT_EQ(e->stage->size(), c.left_on_stage);
    EXPECT_EQ(pot->removed(), std::string(c.name) == "pot");
  }
}

}  // namespace
}  // namespace tavimo::testing
