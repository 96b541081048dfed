#include <gtest/gtest.h>

#include <string>

#include "engine/core/run_context.h"
#include "engine/scene/node.h"

namespace eng {
namespace {

Text::Measurer fixed(float w) {
  return [w](const std::string&, float size, float, bool) { return Point{w, size}; };
}

// A run's measurer goes with the run: a run inside it measures with its own or, with none, the
// outer run's; the next run starts with the estimate again.
TEST(TextMeasurer, BelongsToItsRun) {
  float estimate = 0;
  {
    RunContext first;
    estimate = Text::create("abc", 10)->width;
    Text::set_measurer(fixed(100));
    EXPECT_EQ(Text::create("abc", 10)->width, 100);
    {
      RunContext inner;
      EXPECT_EQ(Text::create("abc", 10)->width, 100);
      Text::set_measurer(fixed(7));
      EXPECT_EQ(Text::create("abc", 10)->width, 7);
    }
    EXPECT_EQ(Text::create("abc", 10)->width, 100);
  }
  RunContext next;
  EXPECT_NE(estimate, 100);
  EXPECT_EQ(Text::create("abc", 10)->width, estimate);
}

}  // namespace
}  // namespace eng
