// Timers, popup menus, message boxes and the end of the loop, on a real X display.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>

#include "platform/widgetset.h"
#include "tests/x11/observer.h"
#include "tests/x11/pump.h"

namespace {

// The tests run the backend behind WS() in its real event loop. Ticks counts timer calls and can
// start or stop timers from inside one, while PumpUntil turns the loop until a condition holds.
// TrackPopupMenu and ShowMessageBox return only once closed, so a Later must be set up before the
// call to send the keys that close them. The replaced operator new counts allocations for the
// whole process, and the tick test compares two readings of it.
std::atomic<long> allocations{0};

}  // namespace

// Counts every allocation of the test process, to see what a tick costs.
void* operator new(std::size_t size) {
  ++allocations;
  // malloc(0) may return null, which would look like a failure here, so a size of 0 asks for one
  // byte.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so both forms of delete must hand it to
// free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

class Ticks : public TimerEvents {
 public:
  int Count = 0;
  std::function<void()> OnTick;
  void WsTimer() override {
    ++Count;
    // Called after the count goes up, so OnTick sees the number of the tick it runs in. Calling an
    // empty std::function would throw.
    if (OnTick) OnTick();
  }
};

TEST(Timers, TickUntilStoppedEvenFromTheirOwnTick) {
  Ticks a, b;
  const TimerHandle ta = WS().StartTimer(20, &a);
  TimerHandle tb = WS().StartTimer(20, &b);
  b.OnTick = [&] {
    if (b.Count == 3) WS().StopTimer(tb);
  };
  ASSERT_TRUE(PumpUntil([&] { return a.Count >= 10; }));
  EXPECT_EQ(b.Count, 3);
  WS().StopTimer(ta);
  const int stoppedAt = a.Count;
  Ticks watch;
  // A third timer serves as the clock: during its five ticks a running `a` of the same period
  // would have counted on.
  const TimerHandle tw = WS().StartTimer(20, &watch);
  ASSERT_TRUE(PumpUntil([&] { return watch.Count >= 5; }));
  EXPECT_EQ(a.Count, stoppedAt);
  WS().StopTimer(tw);
}

TEST(Timers, OneStoppedByAnotherInTheSameTickDoesNotRunAfterwards) {
  Ticks first, second;
  TimerHandle t2 = 0;
  const TimerHandle t1 = WS().StartTimer(25, &first);
  t2 = WS().StartTimer(25, &second);
  first.OnTick = [&] {
    if (first.Count == 4) WS().StopTimer(t2);
  };
  ASSERT_TRUE(PumpUntil([&] { return first.Count >= 8; }));
  // Either timer may go first in a round: second has 4 ticks if it ran before first's fourth,
  // otherwise 3.
  EXPECT_LE(second.Count, 4);
  const int seen = second.Count;
  ASSERT_TRUE(PumpUntil([&] { return first.Count >= 12; }));
  EXPECT_EQ(second.Count, seen);
  WS().StopTimer(t1);
}

TEST(Timers, OneStartedInATickWaitsForALaterTick) {
  Ticks outer, inner;
  TimerHandle ti = 0;
  int innerAtStart = -1;
  outer.OnTick = [&] {
    // Without this, each later tick would start one more inner timer and lose the handle of the
    // one before.
    if (outer.Count != 2) return;
    ti = WS().StartTimer(30, &inner);
    innerAtStart = inner.Count;
  };
  const TimerHandle to = WS().StartTimer(30, &outer);
  ASSERT_TRUE(PumpUntil([&] { return inner.Count >= 3; }));
  EXPECT_EQ(innerAtStart, 0);
  // Outer has 2 ticks when inner starts with the same period, so at inner's third it must have at
  // least 4.
  EXPECT_GE(outer.Count, inner.Count + 1);
  WS().StopTimer(to);
  WS().StopTimer(ti);
}

TEST(Timers, TickingAllocatesNothing) {
  Ticks t;
  const TimerHandle h = WS().StartTimer(10, &t);
  ASSERT_TRUE(PumpUntil([&] { return t.Count >= 3; }));
  // Read after three ticks, so that allocations made once at the start stay out of the count.
  const long before = allocations;
  const int from = t.Count;
  while (t.Count < from + 10) Fl::wait(1.0);
  EXPECT_EQ(allocations - before, 0);
  WS().StopTimer(h);
}

// Runs `command` a moment after the loop has gone into a modal wait, and reaps it.
class Later {
 public:
  explicit Later(std::vector<std::string> command) : command_(std::move(command)) {
    // The timeout keeps a bare pointer to this object, so the object must stay in place until the
    // timeout fires or is removed.
    Fl::add_timeout(0.3, Fire, this);
  }
  ~Later() {
    Fl::remove_timeout(Fire, this);
    // pid_ stays 0 if nothing was started. Otherwise this blocks until the command ends, so its
    // keys are sent before the next case begins.
    if (pid_) waitpid(pid_, nullptr, 0);
  }

 private:
  static void Fire(void* self) {
    auto* later = static_cast<Later*>(self);
    std::vector<char*> argv;
    for (std::string& a : later->command_) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Does not wait for the command: this runs inside the loop that has to handle the keys it
    // sends.
    posix_spawnp(&later->pid_, argv[0], nullptr, nullptr, argv.data(), environ);
  }
  std::vector<std::string> command_;
  pid_t pid_ = 0;
};

class Anchor : public WindowEvents {
 public:
  void WsPaint(Canvas&) override {}
  void WsMouseDown(TMouseButton, TShiftState, std::int32_t, std::int32_t) override {}
  void WsMouseMove(TShiftState, std::int32_t, std::int32_t) override {}
  void WsMouseUp(TMouseButton, TShiftState, std::int32_t, std::int32_t) override {}
  void WsActivate() override {}
  void WsMoved(const TRect&) override {}
  bool WsCloseRequest() override { return false; }
  void WsDestroyed() override {}
  bool WsQueryEndSession() override { return true; }
};

// A form on the screen, as there is when the user right-clicks one.
class Shown {
 public:
  Shown() {
    WindowParams p;
    p.ClassName = "TMenuOwner";
    p.Bounds = {250, 250, 350, 350};
    handle_ = WS().CreateFormWindow(p, &events_);
    WS().ShowWindow(handle_, ShowCommand::Show);
    Settle();
  }
  // The window goes before events_, which it was given a pointer to.
  ~Shown() { WS().DestroyWindow(handle_); }
  WindowHandle Handle() const { return handle_; }

 private:
  Anchor events_;
  WindowHandle handle_;
};

TEST(PopupMenu, KeysPickAnEntryPastSeparatorsAndDisabledOnes) {
  const Shown owner;
  const std::vector<MenuEntry> entries{{"&About", false, false, true},
                                       {"-", true, false, true},
                                       {"Load at log-in", false, true, true},
                                       {"Greyed", false, false, false},
                                       {"E&xit", false, false, true}};
  const struct {
    const char* what;
    std::vector<std::string> keys;
    // An index into all entries, separators and disabled ones included: three Downs stop at 0, 2
    // and 4. Escape gives -1.
    int chosen;
  } cases[] = {
      {"the first", {"Down", "Return"}, 0},
      {"after the separator, checked", {"Down", "Down", "Return"}, 2},
      {"past the disabled one", {"Down", "Down", "Down", "Return"}, 4},
      {"by its access key", {"x"}, 4},
      {"none", {"Escape"}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> command{"xdotool", "key", "--delay", "40"};
    command.insert(command.end(), c.keys.begin(), c.keys.end());
    Later typing(command);
    EXPECT_EQ(WS().TrackPopupMenu(entries, {300, 300}, owner.Handle()), c.chosen);
  }
}

TEST(MessageBox, WaitsUntilClosedWhileTimersGoOn) {
  Ticks t;
  const TimerHandle h = WS().StartTimer(20, &t);
  int ticksWhileOpen = 0;
  // With --sync xdotool waits for a window of that title, so the box may appear later than the
  // command starts.
  Later closing(
      {"xdotool", "search", "--sync", "--name", "^Box title$", "key", "--window", "%1", "Return"});
  const int before = t.Count;
  WS().ShowMessageBox(0, "Something went wrong", "Box title", MessageIcon::Error);
  ticksWhileOpen = t.Count - before;
  EXPECT_GT(ticksWhileOpen, 0);
  WS().StopTimer(h);
}

TEST(Loop, StaysEndedOnceToldToQuit) {
  // Nothing here takes this back, so the ended state stays for whatever runs later in the same
  // process.
  WS().PostQuit();
  EXPECT_FALSE(WS().HandleMessage());
  EXPECT_FALSE(WS().HandleMessage());
}

}  // namespace
