/*
 * Checks, for the most part at compile time, that an id handed out by one service cannot be given
 * to another or swapped with a plain number. The static_asserts hold those rules, so breaking one
 * stops the build instead of failing a run. The two tests then check at run time that ids from the
 * same service differ and that cancelling by one id leaves the other entry alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "engine/audio/audio.h"
#include "engine/core/clock.h"
#include "engine/core/id.h"
#include "engine/core/lifetime.h"
#include "engine/core/listeners.h"
#include "engine/net/http.h"
#include "engine/physics/physics.h"
#include "engine/platform/alerts.h"
#include "engine/scene/relayout.h"
#include "engine/scene/timers.h"
#include "engine/scene/tweens.h"

namespace eng {
namespace {

// A cancel call that does not compile makes the concept false instead of raising an error, which
// is what lets the refusals below be asserted. Implicit conversions count as accepted.
template <class Service, class Arg>
concept Cancels = requires(Service& s, Arg id) {
  s.cancel(id);
};

// An id of one kind handed to a service of another kind does not compile.
static_assert(Cancels<Timers, TimerId>);
static_assert(!Cancels<Timers, TweenId>);
static_assert(!Cancels<Timers, uint64_t>);
static_assert(!Cancels<Tweens, TimerId>);
static_assert(Cancels<Http, RequestId>);
static_assert(!Cancels<Http, TimerId>);
static_assert(std::is_invocable_v<decltype(&Physics::remove_body), Physics&, BodyId>);
static_assert(!std::is_invocable_v<decltype(&Physics::remove_body), Physics&, OwnerId>);
static_assert(!std::is_invocable_v<decltype(&Lifetimes::release), Lifetimes&, BodyId>);
static_assert(!std::is_invocable_v<decltype(&Audio::release), Audio&, OwnerId>);
static_assert(!std::is_invocable_v<decltype(&Relayout::remove), Relayout&, ListenerId>);
static_assert(!std::is_invocable_v<decltype(&Listeners<double>::remove), Listeners<double>&, PlacementId>);
static_assert(Cancels<Alerts, AlertId>);
static_assert(!Cancels<Alerts, TimerId>);
static_assert(!Cancels<Alerts, int>);
static_assert(!Cancels<Timers, AlertId>);
// The call is unevaluated, so no alert is shown; just its return type is compared.
static_assert(std::is_same_v<decltype(std::declval<Alerts&>().show(0, "", "", {}, {})), AlertId>);
// Nor does it pass for a number, or a number for it.
static_assert(!std::is_convertible_v<TimerId, uint64_t>);
static_assert(!std::is_convertible_v<uint64_t, TimerId>);
// is_convertible looks at implicit conversions, so an explicit operator bool would not trip this.
static_assert(!std::is_convertible_v<TimerId, bool>);
static_assert(!std::is_convertible_v<AlertId, int>);
static_assert(!std::is_convertible_v<int, AlertId>);

TEST(Ids, TheDefaultNamesNothingAndEachStartGetsItsOwn) {
  Clock clock;
  Timers timers(clock);
  const TimerId first = timers.after(10, [] {});
  const TimerId second = timers.after(10, [] {});
  EXPECT_FALSE(TimerId{}.valid());
  EXPECT_TRUE(first.valid());
  EXPECT_NE(first, second);
  // first goes in twice, so a size of 2 shows that hashing and equality agree.
  const std::unordered_set<TimerId> both{first, second, first};
  EXPECT_EQ(both.size(), 2u);
  timers.cancel(first);
  EXPECT_FALSE(timers.active(first));
  EXPECT_TRUE(timers.active(second));
}

TEST(Ids, EachAlertGetsItsOwnAndCancellingOneLeavesTheOther) {
  Alerts alerts;
  int answered = -1;
  const AlertId first = alerts.show(0, "a", "", {"OK"}, [&](int b) { answered = b; });
  const AlertId second = alerts.show(0, "b", "", {"OK"}, {});
  EXPECT_TRUE(first.valid());
  EXPECT_NE(first, second);
  alerts.cancel(second);
  ASSERT_NE(alerts.top(), nullptr);
  EXPECT_EQ(alerts.top()->id, first);
  // With second cancelled, the answer reaches first's callback, replaces the -1 and closes the
  // last alert.
  EXPECT_TRUE(alerts.answer(1));
  EXPECT_EQ(answered, 1);
  EXPECT_FALSE(alerts.is_open());
}

}  // namespace
}  // namespace eng
