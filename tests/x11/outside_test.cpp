// What other clients do to the backend's windows: moves, windows raised over ours,
// destruction. All of it is heard only when a timer ticks.
#include <gtest/gtest.h>

#include "platform/widgetset.h"
#include "tests/common/recording_events.h"
#include "tests/x11/observer.h"
#include "tests/x11/pump.h"

namespace {

class Outside : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(watch_.display(), nullptr) << "no X display";
    app_ = WS().CreateAppWindow("Outside test", nullptr);
  }
  void TearDown() override {
    if (timer_) WS().StopTimer(timer_);
    for (WindowHandle w : windows_) WS().DestroyWindow(w);
    WS().DestroyWindow(app_);
    Settle();
  }

  // A mascot-like window: frameless and topmost, shown.
  WindowHandle Mascot(RecordingEvents& events, WindowParams p = {}) {
    if (p.ClassName.empty()) {
      p.ClassName = "TOutsideForm";
      p.Topmost = true;
    }
    p.Bounds = {100, 120, 300, 260};
    p.Owner = app_;
    const WindowHandle w = WS().CreateFormWindow(p, &events);
    windows_.push_back(w);
    WS().ShowWindow(w, ShowCommand::ShowNoActivate);
    return w;
  }
  Window Shown(const std::string& role = "TOutsideForm") {
    Window found = 0;
    PumpUntil([&] {
      found = 0;
      for (Window w : watch_.ByRole(role))
        if (watch_.Viewable(w)) found = w;
      return found != 0;
    });
    return found;
  }
  void StartTicking() { timer_ = WS().StartTimer(20, &ticks_); }
  // Lets a few ticks pass, for what must not happen.
  void SomeTicks(int n = 5) {
    const int until = ticks_.Count + n;
    PumpUntil([&] { return ticks_.Count >= until; });
  }
  void OutsideMove(Window x, int left, int top) {
    XMoveWindow(watch_.display(), x, left, top);
    XSync(watch_.display(), False);
  }
  // The child of the root that `w` is in, and its place from the bottom.
  int StackIndex(Window w) {
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    XQueryTree(watch_.display(), watch_.Root(), &rootReturn, &parent, &children, &n);
    int at = -1;
    for (unsigned i = 0; i < n; ++i)
      if (children[i] == w) at = static_cast<int>(i);
    if (children) XFree(children);
    return at;
  }

  Observer watch_;
  RecordingTicks ticks_;
  TimerHandle timer_ = 0;
  WindowHandle app_ = 0;
  std::vector<WindowHandle> windows_;
};

TEST_F(Outside, AMoveByAnotherClientIsReportedAtTheNextTickAndOwnMovesAreNot) {
  RecordingEvents events;
  const WindowHandle w = Mascot(events);
  const Window x = Shown();
  ASSERT_NE(x, 0u);
  StartTicking();
  // Our own moves, each reported once when made, as on Windows.
  for (int i = 1; i <= 5; ++i)
    WS().PlaceWindow(w, Placement{TPoint{100 + 3 * i, 120 - 3 * i}, TSize{200, 140}});
  const std::size_t ownReports = events.Moves.size();
  SomeTicks();
  EXPECT_EQ(events.Moves.size(), ownReports) << "our own moves came back as others'";

  OutsideMove(x, 321, 234);
  ASSERT_TRUE(PumpUntil([&] {
    return events.Moves.size() > ownReports && events.Moves.back() == TRect{321, 234, 521, 374};
  })) << events.Moves.back().Left
      << "," << events.Moves.back().Top;
  // The next own move starts from there: it is where the window is now.
  WS().PlaceWindow(w, Placement{TPoint{324, 231}, TSize{200, 140}});
  Settle();
  EXPECT_EQ(watch_.Geometry(x), (TRect{324, 231, 524, 371}));
  const std::size_t reports = events.Moves.size();
  SomeTicks();
  EXPECT_EQ(events.Moves.size(), reports);
}

TEST_F(Outside, NothingIsHeardBetweenTicks) {
  RecordingEvents events;
  Mascot(events);
  const Window x = Shown();
  ASSERT_NE(x, 0u);
  OutsideMove(x, 400, 300);
  PumpAWhile();
  EXPECT_TRUE(events.Moves.empty()) << "no timer runs, so nothing may wake the loop for it";
  StartTicking();
  EXPECT_TRUE(PumpUntil([&] { return !events.Moves.empty(); }));
}

TEST_F(Outside, AMoveReadInWhileThePointerIsAskedForIsStillReportedAtTheNextTick) {
  RecordingEvents events;
  Mascot(events);
  const Window x = Shown();
  ASSERT_NE(x, 0u);
  Xdotool({"mousemove", "40", "50"});
  ASSERT_TRUE(PumpUntil([] { return WS().CursorPos() == TPoint{40, 50}; }));
  // No timer runs: the move waits in the socket until the pointer is asked for again,
  // and that question reads it in.
  OutsideMove(x, 410, 310);
  Xdotool({"mousemove", "60", "70"});
  ASSERT_TRUE(PumpUntil([] { return WS().CursorPos() == TPoint{60, 70}; }));
  EXPECT_TRUE(events.Moves.empty());
  StartTicking();
  EXPECT_TRUE(PumpUntil([&] {
    return !events.Moves.empty() && events.Moves.back() == TRect{410, 310, 610, 450};
  }));
}

TEST_F(Outside, AMoveBehindAFloodOfOtherWindowsEventsIsStillReportedAtTheNextTick) {
  RecordingEvents events;
  Mascot(events);
  const Window x = Shown();
  ASSERT_NE(x, 0u);
  // Far more than one read of the socket takes, all before the first tick.
  Display* d = watch_.display();
  const Window other = XCreateSimpleWindow(d, watch_.Root(), 0, 0, 10, 10, 0, 0, 0);
  for (int i = 0; i < 1000; ++i) XMoveWindow(d, other, i % 500, i / 500);
  OutsideMove(x, 420, 320);
  StartTicking();
  ASSERT_TRUE(PumpUntil([&] {
    return !events.Moves.empty() && events.Moves.back() == TRect{420, 320, 620, 460};
  }));
  // The first tick takes it, or the second should the server be slow to send it.
  EXPECT_LE(ticks_.Count, 2);
  XDestroyWindow(d, other);
  XSync(d, False);
}

TEST_F(Outside, ItIsRaisedAboveAWindowAnotherClientPutsOverIt) {
  RecordingEvents events;
  Mascot(events);
  const Window x = Shown();
  ASSERT_NE(x, 0u);
  XWindowAttributes a{};
  XGetWindowAttributes(watch_.display(), x, &a);
  EXPECT_TRUE(a.override_redirect) << "no window manager holds or minimises it";
  StartTicking();
  Display* d = watch_.display();
  const Window other = XCreateSimpleWindow(d, watch_.Root(), 50, 50, 400, 400, 0, 0, 0);
  XMapRaised(d, other);
  XSync(d, False);
  EXPECT_TRUE(PumpUntil([&] { return StackIndex(x) > StackIndex(other); }));
  XRaiseWindow(d, other);
  XSync(d, False);
  EXPECT_TRUE(PumpUntil([&] { return StackIndex(x) > StackIndex(other); }));
  XDestroyWindow(d, other);
  XSync(d, False);
}

TEST_F(Outside, ADestroyByAnotherClientIsTheWindowClosingAndAShowMakesANewOne) {
  WindowParams framed;
  framed.ClassName = "TOutsideTool";
  framed.Frame = framed.ToolWindow = framed.SystemMenu = true;
  const struct {
    const char* what;
    WindowParams params;
    std::string role;
  } cases[] = {{"frameless and topmost", {}, "TOutsideForm"},
               {"a framed tool window", framed, "TOutsideTool"}};
  StartTicking();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingEvents events;
    const WindowHandle w = Mascot(events, c.params);
    const Window x = Shown(c.role);
    ASSERT_NE(x, 0u);
    // With no tick to read the watch, the toolkit hears of the destroy first.
    WS().StopTimer(timer_);
    XDestroyWindow(watch_.display(), x);
    XSync(watch_.display(), False);
    Settle();
    StartTicking();
    ASSERT_TRUE(PumpUntil([&] { return events.Destructions == 1; }));
    // Painting and hiding a window that is gone raise no X error that ends the process.
    WS().Invalidate(w);
    SomeTicks();
    EXPECT_EQ(events.Destructions, 1);
    EXPECT_EQ(events.CloseRequests, 0) << "the toolkit's own close on a destroy is no request";
    for (Window left : watch_.ByRole(c.role))
      EXPECT_FALSE(watch_.Viewable(left)) << "nothing makes the window again by itself";
    WS().ShowWindow(w, ShowCommand::ShowNoActivate);
    const Window again = Shown(c.role);
    EXPECT_NE(again, 0u);
    EXPECT_NE(again, x);
  }
}

// Only a click gives the keyboard to a window that keeps its own stacking; it then holds
// it against the window managers' own grabs.
TEST_F(Outside, AltF4AfterAClickIsACloseRequest) {
  RecordingEvents events;
  Mascot(events);
  const Window x = Shown();
  ASSERT_NE(x, 0u);
  ASSERT_EQ(Xdotool({"mousemove", "--window", std::to_string(x), "50", "50", "click", "1"}), 0);
  Settle();
  ASSERT_EQ(Xdotool({"key", "alt+F4"}), 0);
  EXPECT_TRUE(PumpUntil([&] { return events.CloseRequests == 1; }));
  EXPECT_TRUE(watch_.Viewable(x)) << "the form decides";
}

}  // namespace
