#include <gtest/gtest.h>

#include <string>

#include "engine/scene/node.h"

namespace eng {
namespace {

Text::Measurer fixed(float w) {
  return [w](const std::string&, float size, float, bool) { return Point{w, size}; };
}

TEST(TextMeasurer, AScopeMeasuresWhileItLivesAndGivesTheOldMeasurerBack) {
  const float before = Text::create("abc", 10)->width;
  {
    Text::MeasurerScope outer(fixed(100));
    EXPECT_EQ(Text::create("abc", 10)->width, 100);
    {
      Text::MeasurerScope inner(fixed(7));
      EXPECT_EQ(Text::create("abc", 10)->width, 7);
    }
    EXPECT_EQ(Text::create("abc", 10)->width, 100);
  }
  EXPECT_EQ(Text::create("abc", 10)->width, before);
}

}  // namespace
}  // namespace eng
