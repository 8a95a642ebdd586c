// The pointer question the backend sends without waiting, on the watch's own
// connection, and the answer taken later; and, through the backend, a pointer that
// jumps with no motion of its own (a warp) being found again.
#include <gtest/gtest.h>

#include "platform/widgetset.h"
#include "platform/x11/watch.h"
#include "tests/x11/observer.h"
#include "tests/x11/pump.h"

namespace {

struct Ticks : TimerEvents {
  int Count = 0;
  void WsTimer() override { ++Count; }
};

class PointerQuestion : public ::testing::Test {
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
  // Looks until the answer is no longer on its way; with `ticks`, each look first reads
  // in what a tick would.
  OutsideWatch::Answer Answer(bool ticks, TPoint& at) {
    OutsideWatch::Answer answer = OutsideWatch::Answer::Waiting;
    PumpUntil([&] {
      if (ticks) watch_.Take(report_);
      answer = watch_.PointerAnswer(at.X, at.Y);
      return answer != OutsideWatch::Answer::Waiting;
    });
    return answer;
  }

  Observer other_;
  OutsideWatch watch_;
  OutsideWatch::Report report_;
};

TEST_F(PointerQuestion, TheAnswerComesOnceWhetherATickReadsItInOrItIsLookedFor) {
  const struct {
    const char* what;
    bool ticks;
    TPoint at;
  } cases[] = {
      {"looked for", false, {12, 34}},
      {"read in by ticks", true, {567, 89}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WarpTo(c.at.X, c.at.Y);
    ASSERT_TRUE(watch_.AskPointer());
    EXPECT_TRUE(watch_.PointerAsked());
    TPoint at;
    ASSERT_EQ(Answer(c.ticks, at), OutsideWatch::Answer::Came);
    EXPECT_EQ(at, c.at);
    EXPECT_FALSE(watch_.PointerAsked());
    EXPECT_EQ(watch_.PointerAnswer(at.X, at.Y), OutsideWatch::Answer::Unasked);
  }
}

TEST_F(PointerQuestion, AskingAgainBeforeTheAnswerSendsNoSecondQuestion) {
  WarpTo(100, 200);
  ASSERT_TRUE(watch_.AskPointer());
  ASSERT_TRUE(watch_.AskPointer());
  TPoint at;
  ASSERT_EQ(Answer(true, at), OutsideWatch::Answer::Came);
  EXPECT_EQ(at, (TPoint{100, 200}));
  EXPECT_EQ(watch_.PointerAnswer(at.X, at.Y), OutsideWatch::Answer::Unasked);
}

TEST_F(PointerQuestion, AQuestionWaitedForDropsTheOneStillOutAndItsOlderAnswer) {
  WarpTo(10, 10);
  ASSERT_TRUE(watch_.AskPointer());
  WarpTo(300, 400);
  int x = 0, y = 0;
  ASSERT_TRUE(watch_.QueryPointer(x, y));
  EXPECT_EQ((TPoint{x, y}), (TPoint{300, 400}));
  EXPECT_FALSE(watch_.PointerAsked());
  // Nothing stale later either, however many ticks read the connection.
  for (int i = 0; i < 5; ++i) {
    watch_.Take(report_);
    Settle();
  }
  TPoint at;
  EXPECT_EQ(watch_.PointerAnswer(at.X, at.Y), OutsideWatch::Answer::Unasked);
}

TEST_F(PointerQuestion, AWatchedWindowDestroyedBeforeTheAnswerIsReportedAndTheAnswerStillComes) {
  XSetWindowAttributes attr{};
  const Window w = XCreateWindow(other_.display(), other_.Root(), 0, 0, 10, 10, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, 0, &attr);
  XSync(other_.display(), False);
  watch_.Watch(w, false);
  WarpTo(222, 111);
  ASSERT_TRUE(watch_.AskPointer());
  XDestroyWindow(other_.display(), w);
  XSync(other_.display(), False);
  bool destroyed = false;
  OutsideWatch::Answer answer = OutsideWatch::Answer::Waiting;
  TPoint at;
  EXPECT_TRUE(PumpUntil([&] {
    watch_.Take(report_);
    for (const OutsideWatch::Change& c : report_.Changes) destroyed |= c.Xid == w && c.Destroyed;
    if (answer == OutsideWatch::Answer::Waiting) answer = watch_.PointerAnswer(at.X, at.Y);
    return destroyed && answer != OutsideWatch::Answer::Waiting;
  }));
  EXPECT_TRUE(destroyed);
  ASSERT_EQ(answer, OutsideWatch::Answer::Came);
  EXPECT_EQ(at, (TPoint{222, 111}));
}

// Through the backend, asked over and over as the hover check does, with or without
// a timer ticking: a pointer that only jumps is found again, from a question renewed
// now and then whose answer no call waits for.
TEST_F(PointerQuestion, APointerWarpedWithoutMotionIsFoundAgain) {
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
    Ticks ticks;
    const TimerHandle timer = c.ticking ? WS().StartTimer(20, &ticks) : 0;
    Xdotool({"mousemove", "500", "400"});
    ASSERT_TRUE(PumpUntil([] { return WS().CursorPos() == TPoint{500, 400}; }));
    WarpTo(c.to.X, c.to.Y);
    EXPECT_TRUE(PumpUntil([&] { return WS().CursorPos() == c.to; }));
    if (timer) {
      EXPECT_GT(ticks.Count, 0);
      WS().StopTimer(timer);
    }
  }
}

}  // namespace
