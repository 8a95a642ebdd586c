// The outside watch on its own connection: our own moves told from others' in one
// look, moves sent there, a window destroyed by another client, the pointer asked there
// for a poll; and, through the backend, a pointer that jumps with no motion of its own (a
// warp) being found again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/widgetset.h"
#include "platform/x11/pending_moves.h"
#include "platform/x11/watch.h"
#include "tests/common/recording_events.h"
#include "tests/x11/observer.h"
#include "tests/x11/pump.h"

namespace {

class WatchAlone : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(other_.display(), nullptr) << "no X display";
    UseToolkit();
  }
  // Another client puts the pointer there: no motion is reported for it.
  void WarpTo(int x, int y) {
    XWarpPointer(other_.display(), 0, other_.Root(), 0, 0, 0, 0, x, y);
    XSync(other_.display(), False);
  }
  // A round trip on the watch's connection: what it selected is in force.
  void RoundTrip() { ASSERT_TRUE(watch_.Sync()); }

  Observer other_;
  OutsideWatch watch_;
  OutsideWatch::Report report_;
};

// Moves of a window made by another client, each either one we asked for (in the
// window's pending ring beforehand) or not, all read in one look.
TEST_F(WatchAlone, OwnMovesComingBackAreTakenOffTheRingAndOnlyOthersAreReported) {
  struct Move {
    TPoint at;
    bool own;
  };
  const struct {
    const char* what;
    std::vector<Move> moves;
    std::vector<TPoint> alsoPending;  // asked for, not made
    bool reported;
    TPoint to;
  } cases[] = {
      {"our own", {{{10, 10}, true}, {{20, 20}, true}}, {}, false, {}},
      {"another's", {{{30, 30}, false}}, {}, true, {30, 30}},
      {"another's, then ours last", {{{30, 40}, false}, {{40, 40}, true}}, {}, false, {}},
      {"ours, then another's last", {{{40, 50}, true}, {{50, 50}, false}}, {}, true, {50, 50}},
      {"ours, one still to come", {{{60, 60}, true}}, {{70, 70}}, false, {}},
  };
  for (const bool stacking : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (stacking ? ", keeping its own stacking" : ""));
      XSetWindowAttributes attr{};
      attr.override_redirect = True;
      const Window w =
          XCreateWindow(other_.display(), other_.Root(), 0, 0, 10, 10, 0, CopyFromParent,
                        InputOutput, CopyFromParent, CWOverrideRedirect, &attr);
      XSync(other_.display(), False);
      PendingMoves ring;
      watch_.Watch(w, stacking, &ring);
      RoundTrip();
      for (const Move& m : c.moves) {
        if (m.own) ring.Push(m.at);
        XMoveWindow(other_.display(), w, m.at.X, m.at.Y);
      }
      for (const TPoint& p : c.alsoPending) ring.Push(p);
      // The server is single-threaded: once a second round trip is answered, what the
      // first made for the watch is in its socket.
      XSync(other_.display(), False);
      XSync(other_.display(), False);
      watch_.Take(report_);
      bool moved = false;
      TPoint to;
      for (const OutsideWatch::Change& change : report_.Changes)
        if (change.Xid == w && change.Moved) moved = true, to = {change.X, change.Y};
      EXPECT_EQ(moved, c.reported);
      if (c.reported) {
        EXPECT_EQ(to, c.to);
      }
      for (const TPoint& p : c.alsoPending) EXPECT_TRUE(ring.DoneUpTo(p)) << "still pending";
      EXPECT_FALSE(ring.DoneUpTo(c.moves.back().at)) << "taken off the ring";
      watch_.Forget(w);
      XDestroyWindow(other_.display(), w);
      XSync(other_.display(), False);
    }
  }
}

// Moves sent on the watch's own connection: done in order, in place once a round trip
// there is answered, and each coming back as our own.
TEST_F(WatchAlone, MovesSentHereAreDoneInOrderAndComeBackAsOurOwn) {
  XSetWindowAttributes attr{};
  attr.override_redirect = True;
  const Window w = XCreateWindow(other_.display(), other_.Root(), 0, 0, 10, 10, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWOverrideRedirect, &attr);
  XSync(other_.display(), False);
  PendingMoves ring;
  watch_.Watch(w, false, &ring);
  for (int i = 1; i <= 50; ++i) {
    ring.Push({i, 2 * i});
    ASSERT_TRUE(watch_.Move(w, i, 2 * i));
  }
  ASSERT_TRUE(watch_.Sync());
  EXPECT_EQ(other_.Geometry(w), (TRect{50, 100, 60, 110}));
  watch_.Take(report_);
  for (const OutsideWatch::Change& change : report_.Changes) EXPECT_FALSE(change.Moved);
  EXPECT_FALSE(ring.DoneUpTo({50, 100})) << "every move came back and was taken off";
  watch_.Forget(w);
  XDestroyWindow(other_.display(), w);
  XSync(other_.display(), False);
}

TEST_F(WatchAlone, AWatchedWindowDestroyedByAnotherIsReported) {
  XSetWindowAttributes attr{};
  const Window w = XCreateWindow(other_.display(), other_.Root(), 0, 0, 10, 10, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, 0, &attr);
  XSync(other_.display(), False);
  watch_.Watch(w, false);
  RoundTrip();
  XDestroyWindow(other_.display(), w);
  XSync(other_.display(), False);
  bool destroyed = false;
  EXPECT_TRUE(PumpUntil([&] {
    watch_.Take(report_);
    for (const OutsideWatch::Change& c : report_.Changes) destroyed |= c.Xid == w && c.Destroyed;
    return destroyed;
  }));
}

// Through the backend, asked over and over as the hover check does, with or without
// a timer ticking: a pointer that only jumps is found again.
TEST_F(WatchAlone, APointerWarpedWithoutMotionIsFoundAgain) {
  const struct {
    const char* what;
    bool ticking;
    TPoint to;
  } cases[] = {
      {"no timer", false, {41, 42}},
      {"a timer ticking", true, {901, 702}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingTicks ticks;
    const TimerHandle timer = c.ticking ? WS().StartTimer(20, &ticks) : 0;
    Xdotool({"mousemove", "500", "400"});
    ASSERT_TRUE(PumpUntil([] { return WS().CursorPos() == TPoint{500, 400}; }));
    if (timer) {
      ASSERT_TRUE(PumpUntil([&] { return ticks.Count > 0; })) << "ticks read the watch";
    }
    WarpTo(c.to.X, c.to.Y);
    EXPECT_TRUE(PumpUntil([&] { return WS().CursorPos() == c.to; }));
    WarpTo(c.to.X + 1, c.to.Y);
    EXPECT_TRUE(PumpUntil([&] {
      return WS().PolledCursorPos() == TPoint{c.to.X + 1, c.to.Y};
    })) << "asked as a poll";
    if (timer) WS().StopTimer(timer);
  }
}

// Asked at every tick, the pointer is the answer to the previous question: a warp shows
// from the second question after it on. The first question is answered at once.
TEST_F(WatchAlone, APolledPointerIsAtMostOneQuestionOld) {
  const auto polled = [&] {
    TPoint p{-1, -1};
    EXPECT_TRUE(watch_.PolledPointer(p.X, p.Y));
    return p;
  };
  WarpTo(100, 200);
  EXPECT_EQ(polled(), (TPoint{100, 200})) << "the first";
  RoundTrip();  // the question it left is answered before the next warp
  WarpTo(300, 400);
  EXPECT_EQ(polled(), (TPoint{100, 200})) << "asked before the warp";
  EXPECT_EQ(polled(), (TPoint{300, 400})) << "asked after it";
  EXPECT_EQ(polled(), (TPoint{300, 400}));
}

}  // namespace
