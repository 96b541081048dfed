/*
 * Checks that a run's shared state lives and dies with its RunContext. Constructing one makes it
 * what RunContext::get() returns, and Errors::instance() and Lifetimes::instance() then lead to
 * its members; destroying it puts the enclosing context back. The tests therefore open a context
 * in a block, leave the block, and look at what the next context sees. The last test needs no
 * context and follows the order in which a TypeBag destroys its values.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "engine/core/run_context.h"

namespace eng {
namespace {

struct Counter {
  int value = 0;
};

TEST(RunContext, ASecondRunStartsFresh) {
  OwnerId first_owner;
  {
    RunContext first;
    first_owner = first.lifetimes.next_id();
    first.locals.get<Counter>().value = 7;
    // guarded() catches the throw and records it in the current run, which is why first.errors has
    // failed although the lambda does not name first.
    guarded("timer", [] { throw std::runtime_error("boom"); });
    EXPECT_TRUE(first.errors.failed());
  }
  RunContext second;
  EXPECT_EQ(&RunContext::get(), &second);
  EXPECT_TRUE(second.locals.empty());
  EXPECT_EQ(second.locals.get<Counter>().value, 0);
  EXPECT_FALSE(second.errors.failed());
  EXPECT_EQ(second.errors.failure(), "");
  EXPECT_FALSE(second.lifetimes.alive(first_owner)) << "the first run's owner is not this run's";
  const OwnerId second_owner = second.lifetimes.next_id();
  EXPECT_GT(second_owner.value, first_owner.value) << "ids never repeat across runs";
}

TEST(RunContext, ARunMadeInsideAnotherStandsInForItUntilItGoes) {
  RunContext& outer = RunContext::get();
  {
    RunContext inner;
    EXPECT_EQ(&RunContext::get(), &inner);
    EXPECT_EQ(&Errors::instance(), &inner.errors);
    EXPECT_EQ(&Lifetimes::instance(), &inner.lifetimes);
  }
  EXPECT_EQ(&RunContext::get(), &outer);
}

TEST(RunContext, AnOwnerThatOutlivesItsRunRetiresQuietly) {
  // The owner is held outside the block so that its destructor runs while later, not run, is the
  // current context.
  auto owner = std::make_unique<std::unique_ptr<Owner>>();
  OwnerId id;
  {
    RunContext run;
    *owner = std::make_unique<Owner>();
    id = (*owner)->id();
    EXPECT_TRUE(run.lifetimes.alive(id));
  }
  RunContext later;
  int released = 0;
  later.lifetimes.subscribe([&released](OwnerId) { ++released; });
  owner->reset();
  EXPECT_EQ(released, 0) << "nothing of the later run is keyed by an owner of the first";
}

TEST(RunContext, BagValuesGoNewestFirstAndMayStillFindTheOlder) {
  struct Older {
    bool alive = true;
    ~Older() { alive = false; }
  };
  struct Newer {
    TypeBag* bag = nullptr;
    bool* saw_older = nullptr;
    ~Newer() {
      if (bag && saw_older) *saw_older = bag->find<Older>() && bag->find<Older>()->alive;
    }
  };
  bool saw_older = false;
  {
    TypeBag bag;
    bag.get<Older>();
    Newer& newer = bag.get<Newer>();
    newer.bag = &bag;
    newer.saw_older = &saw_older;
  }
  EXPECT_TRUE(saw_older);
}

}  // namespace
}  // namespace eng
