/*
 * Checks that error state lasts as long as one Engine: Errors::instance() gives the living
 * engine's errors, and the object from before once that engine is destroyed. The tests raise a
 * failure inside guarded, which keeps the exception from escaping, then look for leftovers in the
 * next engine.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "engine/context/engine.h"
#include "engine/core/errors.h"

namespace eng {
namespace {

void fail_once() {
  guarded("timer", [] { throw std::runtime_error("boom"); });
}

TEST(RunErrors, AFailedRunLeavesTheNextOneClean) {
  auto first = std::make_unique<Engine>(EngineOptions{});
  fail_once();
  EXPECT_TRUE(Errors::instance().failed());
  EXPECT_TRUE(first->errors.failed());
  EXPECT_EQ(first->errors.failure(), "boom");
  // The first engine has to go before the second is built, since two alive at once throw.
  first.reset();

  Engine second{EngineOptions{}};
  EXPECT_FALSE(Errors::instance().failed());
  EXPECT_EQ(Errors::instance().failure(), "");
  EXPECT_EQ(&Errors::instance(), &second.errors);
}

TEST(RunErrors, AHandlerGoesWithItsRun) {
  int handled = 0;
  {
    Engine run{EngineOptions{}};
    // Returning true marks the error as handled, so failed() stays false in this run.
    Errors::instance().set_handler([&handled](const RuntimeError&) { return ++handled > 0; });
    fail_once();
    EXPECT_EQ(handled, 1);
    EXPECT_FALSE(run.errors.failed());
  }
  Engine next{EngineOptions{}};
  fail_once();
  EXPECT_EQ(handled, 1) << "the last run's handler is gone";
  EXPECT_TRUE(next.errors.failed());
}

TEST(RunErrors, AnEngineIsARunOfItsOwnUntilItGoes) {
  Errors& before = Errors::instance();
  {
    Engine run{EngineOptions{}};
    EXPECT_EQ(&Errors::instance(), &run.errors);
    EXPECT_NE(&Errors::instance(), &before);
    EXPECT_TRUE(run.locals.empty()) << "nothing of the run around it";
  }
  EXPECT_EQ(&Errors::instance(), &before);
}

TEST(RunErrors, OneEngineAtATime) {
  Engine run{EngineOptions{}};
  EXPECT_THROW(Engine{EngineOptions{}}, std::logic_error);
  EXPECT_EQ(&Engine::get(), &run);
}

}  // namespace
}  // namespace eng
