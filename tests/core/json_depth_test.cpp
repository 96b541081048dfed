// JSON from a server or a saved file is read with a nesting limit, on any stack: the reader
// itself never recurses, and nothing deeper than the limit reaches code that does.
#include "engine/core/json_text.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/support/small_stack.h"

namespace {

using nlohmann::json;
using tavimo::testing::on_small_stack;

// Far past the limit, so a reader that spent one stack frame per bracket would need 70000 of them,
// which the small stack is there to expose.
constexpr int kDeep = 70000;

// arrays(3) gives "[[[]]]"; the innermost array is empty, so the depth is exactly the number of
// opening brackets.
std::string arrays(int depth) {
  return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

// objects(2) gives {"a":{"a":1}}. The number at the bottom adds no level of its own:
// objects(kJsonMaxDepth) is still accepted.
std::string objects(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "{\"a\":";
  text += "1";
  text += std::string(static_cast<size_t>(depth), '}');
  return text;
}

struct DepthCase {
  const char* name;
  std::string text;
  bool accepted;
};

class JsonDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(JsonDepth, DeeperThanTheLimitIsRefused) {
  const DepthCase& c = GetParam();
  bool accepted = false;
  // The parsed value is made and destroyed inside the lambda, so freeing a nested tree also
  // happens on the small stack; just the flag comes back.
  on_small_stack([&] { accepted = eng::parse_json_bounded(c.text).has_value(); });
  EXPECT_EQ(accepted, c.accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonDepth,
    ::testing::Values(DepthCase{"Scalar", "7", true}, DepthCase{"ArraysAtTheLimit", arrays(eng::kJsonMaxDepth), true},
                      DepthCase{"ArraysOneTooDeep", arrays(eng::kJsonMaxDepth + 1), false},
                      DepthCase{"ObjectsAtTheLimit", objects(eng::kJsonMaxDepth), true},
                      DepthCase{"ObjectsOneTooDeep", objects(eng::kJsonMaxDepth + 1), false},
                      DepthCase{"DeepArrays", arrays(kDeep), false}, DepthCase{"DeepObjects", objects(kDeep), false},
                      DepthCase{"DeepButUnclosed", std::string(kDeep, '['), false},
                      DepthCase{"DeepInsideAValidRecord",
                                R"({"a": "tavimo", "s": {"play": {}}, "x": )" + arrays(kDeep) + "}", false},
                      DepthCase{"Invalid", "{\"a\": }", false}, DepthCase{"TrailingText", "{} {}", false},
                      DepthCase{"Empty", "", false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(JsonDepth, AnAcceptedTextKeepsItsValue) {
  const std::string text = R"({"a": [1, 2.5, "three", null, true], "b": {"c": {"d": []}}})";
  const auto v = eng::parse_json_bounded(text);
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, json::parse(text));
  // The second argument replaces the default limit. "[[1]]" is two arrays deep, so a limit of 1
  // refuses it and 2, equal to its depth, lets it through.
  EXPECT_EQ(eng::parse_json_bounded("[[1]]", 1), std::nullopt);
  EXPECT_EQ(eng::parse_json_bounded("[[1]]", 2), json::parse("[[1]]"));
}

}  // namespace
