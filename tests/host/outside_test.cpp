// What other programs do to the program's windows, as the backend reports it: a move
// between two ticks, and a window destroyed.
#include "tests/common/picture.h"
#include "tests/host/program.h"

namespace {

using Outside = ProgramTest;

TEST_F(Outside, AMoveBetweenTwoTicksIsWhereTheNextTickDriftsFrom) {
  const struct {
    const char* what;
    TPoint to;
    TPoint next;  // for speed 2; speed 3 is one more on each axis
  } cases[] = {
      {"anywhere on the screen", {300, 500}, {302, 498}},
      {"past the right edge: wraps at once", {1100, 400}, {-kPicture.cx, 398}},
      {"above the top: wraps below", {200, -300}, {202, 768 + kPicture.cy}},
  };
  std::vector<TRect> after;
  Run({[&] {
    Tick();
    for (const auto& c : cases) {
      HeadlessWindow& w = h.Window(Mascot());
      // A move from outside shows up as new bounds followed by the event. The next tick has to
      // start from there, not from a place the program remembered from its own last step.
      w.Bounds = {c.to.X, c.to.Y, c.to.X + w.Bounds.Width(), c.to.Y + w.Bounds.Height()};
      w.Events->WsMoved(w.Bounds);
      Tick();
      after.push_back(h.Window(Mascot()).Bounds);
    }
  }});
  ASSERT_EQ(after.size(), std::size(cases));
  for (std::size_t i = 0; i < after.size(); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.what);
    const int extra = Speed - 2;
    const TPoint wrapped{-kPicture.cx, 768 + kPicture.cy};
    // The table is written for speed 2. At speed 3 extra is 1, so 302, 498 becomes 303, 497. A
    // wrapped coordinate is a fixed place just outside the screen, so the speed does not shift it.
    const TPoint want{c.next.X == wrapped.X ? wrapped.X : c.next.X + extra,
                      c.next.Y == wrapped.Y ? wrapped.Y : c.next.Y - extra};
    EXPECT_EQ((TPoint{after[i].Left, after[i].Top}), want);
    EXPECT_EQ(after[i].Width(), kPicture.cx);
  }
}

TEST_F(Outside, TheAboutBoxDestroyedClosesItAndTheDriftResumes) {
  TRect before, after;
  bool aboutVisible = true;
  const int code = Run({[&] {
                          before = h.Window(Mascot()).Bounds;
                          Choose(ProgramTitle);
                        },
                        [&] { Events(About()).WsDestroyed(); },
                        [&] {
                          // That this step runs with the mascot drifting again shows that the
                          // modal loop ended, although no close request was made.
                          aboutVisible = h.Window(About()).Visible;
                          Tick();
                          after = h.Window(Mascot()).Bounds;
                        }});
  EXPECT_FALSE(aboutVisible);
  EXPECT_EQ(after.Left, before.Left + Speed);
  EXPECT_EQ(after.Top, before.Top - Speed);
  EXPECT_EQ(code, 1) << "the script's end quits the loop";
}

TEST_F(Outside, TheMascotDestroyedEndsTheProgramWithOneAndNoAboutBox) {
  bool stillRunning = false;
  // The second step is there to be left out: if the loop went on without its main window, it would
  // set the flag.
  const int code = Run({[&] { Events(Mascot()).WsDestroyed(); }, [&] { stillRunning = true; }});
  EXPECT_EQ(code, 1);
  EXPECT_FALSE(stillRunning) << "the loop ended at once";
  // A close request would bring up the About box before the end; with the mascot's window already
  // gone, that part is left out.
  EXPECT_EQ(CountLog("ShowWindow " + std::to_string(About()) + " show"), 0u);
}

}  // namespace
