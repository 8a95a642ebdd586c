// Timers, popup menus and message boxes on every backend.
#include <functional>

#include "tests/contract/fixture.h"

namespace {

// Counts before calling OnTick, so a callback that tests Count sees the current tick included.
class Ticks : public TimerEvents {
 public:
  int Count = 0;
  std::function<void()> OnTick;
  void WsTimer() override {
    ++Count;
    if (OnTick) OnTick();
  }
};

TEST(ContractTimers, TickUntilStopped) {
  Ticks a, b;
  const TimerHandle ta = WS().StartTimer(20, &a);
  const TimerHandle tb = WS().StartTimer(20, &b);
  ASSERT_NE(ta, 0u);
  ASSERT_NE(tb, ta);
  ASSERT_TRUE(probe::PumpUntil([&] { return a.Count >= 3 && b.Count >= 3; }))
      << "both timers of one interval tick";
  WS().StopTimer(tb);
  const int stoppedAt = b.Count;
  // The running timer serves as the clock: if b stopped at 3, a has to reach 8, which leaves b
  // several intervals in which to show a stray tick.
  ASSERT_TRUE(probe::PumpUntil([&] { return a.Count >= stoppedAt + 5; }));
  EXPECT_EQ(b.Count, stoppedAt) << "no tick after the stop";
  WS().StopTimer(ta);
}

// Covers a timer stopped by its own callback and one stopped from another timer's callback, while
// a third keeps running to measure the time.
TEST(ContractTimers, StoppedFromInsideATick) {
  Ticks self, other, pacer;
  TimerHandle tSelf = 0, tOther = 0;
  tSelf = WS().StartTimer(20, &self);
  tOther = WS().StartTimer(20, &other);
  const TimerHandle tPacer = WS().StartTimer(20, &pacer);
  // Captures by reference, and OnTick is set after the timers start, so the handle is already
  // known when the callback runs.
  self.OnTick = [&] {
    if (self.Count == 3) WS().StopTimer(tSelf);
  };
  pacer.OnTick = [&] {
    if (pacer.Count == 4) WS().StopTimer(tOther);
  };
  ASSERT_TRUE(probe::PumpUntil([&] { return pacer.Count >= 12; }));
  EXPECT_EQ(self.Count, 3) << "a timer that stops itself";
  // All three share one interval, so the other timer should be near 4 when the pacer's fourth tick
  // stops it; the bound leaves room for one tick more, as the order within a round is not fixed.
  EXPECT_LE(other.Count, 5) << "one stopped by another in its tick";
  const int otherAt = other.Count;
  ASSERT_TRUE(probe::PumpUntil([&] { return pacer.Count >= 16; }));
  EXPECT_EQ(other.Count, otherAt);
  WS().StopTimer(tPacer);
}

// Adds a visible owner window, since menus and boxes are opened on behalf of one; the wait in
// SetUp makes sure it is on screen first.
class ContractModal : public ContractWindows {
 protected:
  void SetUp() override {
    ContractWindows::SetUp();
    owner_ = Form({250, 250, 350, 350});
    WS().ShowWindow(owner_.Handle, ShowCommand::Show);
    ASSERT_TRUE(probe::PumpUntil([&] { return probe::Shown(owner_); }));
  }
  probe::Seen owner_;
};

// Indices count every entry, the separator too, so "&Load at log-in" is 2 and "E&xit" is 4. A
// backend that skipped separators or disabled entries in its numbering would fail here.
TEST_F(ContractModal, PopupMenuReturnsTheChosenIndexOrNone) {
  const std::vector<MenuEntry> entries{{"&About", false, false, true},
                                       {"-", true, false, true},
                                       {"&Load at log-in", false, true, true},
                                       {"&Greyed", false, false, false},
                                       {"E&xit", false, false, true}};
  const struct {
    const char* what;
    int index;
  } cases[] = {{"the first", 0},
               {"after the separator, checked", 2},
               {"after a disabled one", 4},
               {"none: cancelled", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Set up before the call because TrackPopupMenu returns only with a result, and held in a
    // variable so that the user lives until it has.
    const auto user = probe::PicksFromNextMenu(entries, c.index);
    EXPECT_EQ(WS().TrackPopupMenu(entries, {300, 300}, owner_.Handle), c.index);
  }
}

TEST_F(ContractModal, MessageBoxReturnsOnceTheUserClosesIt) {
  for (const MessageIcon icon : {MessageIcon::Error, MessageIcon::Plain}) {
    SCOPED_TRACE(static_cast<int>(icon));
    // A new user for each icon, made before the box opens: the in-memory one notes how many boxes
    // there were by then.
    const auto user = probe::ClosesNextBox("Contract box");
    WS().ShowMessageBox(owner_.Handle, "Something to say", "Contract box", icon);
    if (kBackend.BoxTextVisible) {
      EXPECT_TRUE(user->SawBox("Contract box", "Something to say"));
    } else {
      // The X11 box is found by its title; its text is drawn, not readable from outside.
      EXPECT_TRUE(user->SawBox("Contract box", ""));
    }
  }
}

}  // namespace
