// JSON from a server or a saved file is read with a nesting limit, on any stack: the reader
// itself never recurses, and nothing deeper than the limit reaches code that does.
#include "engine/core/json_text.h"

#include <pthread.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "shell/settings.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// About what a phone gives a worker thread; a recursive copy of a deep value overflows it.
constexpr size_t kSmallStack = 256 << 10;
constexpr int kDeep = 70000;

// Runs fn to its end on a thread with the given stack size.
void on_small_stack(const std::function<void()>& fn) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, kSmallStack), 0);
  pthread_t thread;
  auto* job = new std::function<void()>(fn);
  const int made = pthread_create(
      &thread, &attr,
      [](void* p) -> void* {
        auto* f = static_cast<std::function<void()>*>(p);
        (*f)();
        delete f;
        return nullptr;
      },
      job);
  pthread_attr_destroy(&attr);
  ASSERT_EQ(made, 0);
  pthread_join(thread, nullptr);
}

std::string arrays(int depth) {
  return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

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
  EXPECT_EQ(eng::parse_json_bounded("[[1]]", 1), std::nullopt);
  EXPECT_EQ(eng::parse_json_bounded("[[1]]", 2), json::parse("[[1]]"));
}

// The build's settings file with one deep key: the file is refused and the defaults are kept,
// on a small stack.
TEST(JsonDepth, ADeepSettingsFileLeavesTheDefaults) {
  const fs::path dir = fs::temp_directory_path() / ("tavimo-json-depth-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "settings.json") << R"({"app_version": "deep", "notes": )" << objects(kDeep) << "}";
  tavimo::Settings loaded;
  on_small_stack([&] { loaded = tavimo::load_settings(dir.string()); });
  fs::remove_all(dir);
  EXPECT_EQ(loaded.app_version, tavimo::Settings().app_version);
  EXPECT_TRUE(loaded.extra.empty());
}

}  // namespace
