// Each test is a run of its own: a bare run context (errors, owners, bag) lives from before the
// test's fixture is made until after it has gone, so a service or node a test makes alone has a
// run to belong to and nothing of one test reaches the next. A test that makes an engine makes a
// run inside it, current until the engine goes.
#include <memory>

#include <gtest/gtest.h>

#include "engine/core/run_context.h"

namespace {

class EachTestARun : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { run_ = std::make_unique<eng::RunContext>(); }
  void OnTestEnd(const ::testing::TestInfo&) override { run_.reset(); }

  std::unique_ptr<eng::RunContext> run_;
};

[[maybe_unused]] const bool kListening =
    (::testing::UnitTest::GetInstance()->listeners().Append(new EachTestARun), true);

}  // namespace
