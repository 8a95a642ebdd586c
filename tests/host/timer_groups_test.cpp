// Timers of one interval on one system timer: who runs at which tick, and when the
// system timer is started and stopped.
#include "platform/timer_groups.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Fixture : TimerGroups::Clock {
  std::vector<std::string> Log;  // system timer calls and timer runs, in order
  bool ArmWorks = true;
  TimerGroups Groups{*this};

  bool Arm(std::uint32_t ms) override {
    Log.push_back("arm " + std::to_string(ms));
    return ArmWorks;
  }
  void Disarm(std::uint32_t ms) override { Log.push_back("disarm " + std::to_string(ms)); }

  struct Named : TimerEvents {
    Fixture* Owner;
    std::string Name;
    std::function<void()> OnTick;
    Named(Fixture* owner, std::string name) : Owner(owner), Name(std::move(name)) {}
    void WsTimer() override {
      Owner->Log.push_back(Name);
      if (OnTick) OnTick();
    }
  };
  std::vector<std::string> Take() { return std::exchange(Log, {}); }
};

using Log = std::vector<std::string>;

TEST(TimerGroups, OneSystemTimerPerIntervalRunsItsTimersInStartOrder) {
  Fixture f;
  Fixture::Named label(&f, "label"), mascot(&f, "mascot"), other(&f, "other");
  const TimerHandle a = f.Groups.Start(100, &label, 0);
  const TimerHandle b = f.Groups.Start(100, &mascot, 5);
  const TimerHandle c = f.Groups.Start(250, &other, 5);
  EXPECT_EQ(f.Take(), (Log{"arm 100", "arm 250"}));
  EXPECT_TRUE(a && b && c && a != b && b != c);
  f.Groups.Tick(100, 100);
  f.Groups.Tick(250, 255);
  f.Groups.Tick(100, 200);
  EXPECT_EQ(f.Take(), (Log{"label", "mascot", "other", "label", "mascot"}));
  f.Groups.Stop(a);
  f.Groups.Stop(a);  // twice does nothing more
  EXPECT_EQ(f.Take(), Log{});
  f.Groups.Stop(b);
  f.Groups.Stop(c);
  EXPECT_EQ(f.Take(), (Log{"disarm 100", "disarm 250"}));
  f.Groups.Tick(100, 300);  // a tick queued before the stop reaches nobody
  EXPECT_EQ(f.Take(), Log{});
}

TEST(TimerGroups, ALateJoinerNeverTicksMuchSoonerThanAWholeInterval) {
  struct Case {
    const char* Name;
    std::uint64_t JoinAtMs;  // the group started at 0 and is next due at 100
    Log Expected;            // over the group's ticks at 100 and 200
  };
  const Case cases[] = {
      {"half an interval or more before the tick: joins it",
       50,
       {"first", "late", "first", "late"}},
      {"less than half an interval before it: the one after", 51, {"first", "first", "late"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Fixture f;
    Fixture::Named first(&f, "first"), late(&f, "late");
    f.Groups.Start(100, &first, 0);
    f.Groups.Start(100, &late, c.JoinAtMs);
    f.Take();
    f.Groups.Tick(100, 100);
    f.Groups.Tick(100, 200);
    EXPECT_EQ(f.Take(), c.Expected);
  }
}

TEST(TimerGroups, StartsAndStopsDuringATickTakeEffectSafely) {
  Fixture f;
  Fixture::Named a(&f, "a"), b(&f, "b"), c(&f, "c"), started(&f, "started");
  TimerHandle hb = 0, hc = 0, hs = 0;
  f.Groups.Start(100, &a, 0);
  hb = f.Groups.Start(100, &b, 0);
  hc = f.Groups.Start(100, &c, 0);
  // a stops c before c's turn, b stops itself and starts another.
  a.OnTick = [&] { f.Groups.Stop(hc); };
  b.OnTick = [&] {
    f.Groups.Stop(hb);
    hs = f.Groups.Start(100, &started, 100);  // a whole interval before the next
  };
  f.Take();
  f.Groups.Tick(100, 100);
  EXPECT_EQ(f.Take(), (Log{"a", "b"})) << "the one started waits for a later tick";
  a.OnTick = nullptr;
  f.Groups.Tick(100, 200);
  f.Groups.Tick(100, 300);
  EXPECT_EQ(f.Take(), (Log{"a", "started", "a", "started"}));
  EXPECT_NE(hs, 0u);
}

TEST(TimerGroups, ANestedLoopInsideATickKeepsTheGroupUntilTheOuterTickEnds) {
  Fixture f;
  Fixture::Named modal(&f, "modal"), poll(&f, "poll"), after(&f, "after");
  TimerHandle hm = 0, hp = 0;
  hm = f.Groups.Start(100, &modal, 0);
  hp = f.Groups.Start(100, &poll, 0);
  // The first timer's handler runs a modal loop: ticks go on inside it, and everything
  // stops there; a new timer started after that arms the system timer afresh.
  bool nested = false;
  modal.OnTick = [&] {
    if (std::exchange(nested, true)) return;
    f.Groups.Tick(100, 200);
    f.Groups.Stop(hm);
    f.Groups.Stop(hp);
    f.Groups.Start(100, &after, 250);
  };
  f.Take();
  f.Groups.Tick(100, 100);
  EXPECT_EQ(f.Take(), (Log{"modal", "modal", "poll", "arm 100"}))
      << "the outer tick's poll was stopped in the nested loop and does not run";
  f.Groups.Tick(100, 350);
  EXPECT_EQ(f.Take(), (Log{"after"}));
}

TEST(TimerGroups, ASystemTimerThatCannotStartGivesNoTimer) {
  Fixture f;
  Fixture::Named t(&f, "t");
  f.ArmWorks = false;
  EXPECT_EQ(f.Groups.Start(100, &t, 0), 0u);
  f.Groups.Tick(100, 100);
  f.ArmWorks = true;
  EXPECT_NE(f.Groups.Start(100, &t, 100), 0u);
  f.Groups.Tick(100, 200);
  EXPECT_EQ(f.Take(), (Log{"arm 100", "disarm 100", "arm 100", "t"}));
}

}  // namespace
