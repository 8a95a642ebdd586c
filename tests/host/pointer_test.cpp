// The pointer's shape: the cursor of the topmost control under it, else its form's.
#include "platform/pointer.h"
#include "tests/host/program.h"

namespace {

// The last four rows are codes without a stock cursor: -5 is the gap between crIBeam (-4) and
// crSizeNESW (-6), -23 lies one past crSizeAll (-22), and 1 and INT16_MIN are far from both. Each
// must give Default. Several codes share a shape, so the mapping cannot be reversed.
TEST(PointerShapeOf, StockCodesTakeTheirShapeAndUnknownOnesTheWindowsOwn) {
  const struct {
    TCursor code;
    PointerShape shape;
  } cases[] = {
      {crDefault, PointerShape::Default},   {crNone, PointerShape::Hidden},
      {crArrow, PointerShape::Arrow},       {crCross, PointerShape::Cross},
      {crIBeam, PointerShape::IBeam},       {crSizeNESW, PointerShape::SizeNESW},
      {crSizeNS, PointerShape::SizeNS},     {crSizeNWSE, PointerShape::SizeNWSE},
      {crSizeWE, PointerShape::SizeWE},     {crUpArrow, PointerShape::UpArrow},
      {crHourGlass, PointerShape::Wait},    {crDrag, PointerShape::Arrow},
      {crNoDrop, PointerShape::No},         {crHSplit, PointerShape::SizeWE},
      {crVSplit, PointerShape::SizeNS},     {crMultiDrag, PointerShape::Arrow},
      {crSQLWait, PointerShape::Wait},      {crNo, PointerShape::No},
      {crAppStart, PointerShape::AppStart}, {crHelp, PointerShape::Help},
      {crHandPoint, PointerShape::Hand},    {crSizeAll, PointerShape::SizeAll},
      {-5, PointerShape::Default},          {-23, PointerShape::Default},
      {1, PointerShape::Default},           {INT16_MIN, PointerShape::Default},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(PointerShapeOf(c.code), c.shape);
  }
}

// Acts on the About box through its window's events and reads back the shape that window holds.
// The helpers go through F_About and its window, so call them from a step that runs after the box
// has been opened.
class PointerOverAbout : public ProgramTest {
 protected:
  // The pointer moves to a client point of the box, as the window reports it.
  void MoveTo(TPoint client) {
    // The cursor is kept in screen coordinates while the event carries client ones. Both are set
    // from the same point so that they agree whichever of them the program consults.
    h.Cursor = F_About->ClientToScreen(client);
    Events(About()).WsMouseMove({}, client.X, client.Y);
  }
  // Stands still over a client point; no move reaches the window.
  void RestAt(TPoint client) { h.Cursor = F_About->ClientToScreen(client); }
  PointerShape Shown() { return h.Window(About()).Pointer; }
  // This counts every request since the last reset, so a test takes the count before an action and
  // compares it afterwards.
  std::size_t Applied() const { return CountLog("SetPointerShape"); }
  // The result is in the coordinates of the control's parent. The tests pass it on as a client
  // point of the form, which holds for controls placed directly on the form.
  static TPoint Centre(const TControl& c) {
    return {c.Left() + c.Width() / 2, c.Top() + c.Height() / 2};
  }
};

TEST_F(PointerOverAbout, FollowsTheControlUnderThePointer) {
  const struct {
    const char* what;
    // The point is worked out by a function because the table is built before the program runs.
    // The box's sizes can only be read inside the step.
    TPoint (*at)(TF_About&);
    PointerShape shape;
  } cases[] = {
      {"link label", [](TF_About& a) { return Centre(*a.AL_URL); }, PointerShape::Hand},
      {"picture", [](TF_About& a) { return Centre(*a.IMG); }, PointerShape::Hand},
      {"plain label: the form's", [](TF_About& a) { return Centre(*a.L_TITLE); },
       PointerShape::Hand},
      {"disabled memo: the form's", [](TF_About& a) { return Centre(*a.M); }, PointerShape::Hand},
      {"bare background",
       [](TF_About& a) {
         return TPoint{a.ClientWidth() - 2, a.ClientHeight() - 2};
       },
       PointerShape::Hand},
      {"link label's last pixel",
       [](TF_About& a) {
         // Right and bottom edges are exclusive: a label at left 10 with width 50 covers 10 to 59,
         // so its last pixel is left + width - 1.
         return TPoint{a.AL_URL->Left() + a.AL_URL->Width() - 1,
                       a.AL_URL->Top() + a.AL_URL->Height() - 1};
       },
       PointerShape::Hand},
      {"left of the client area",
       [](TF_About&) {
         return TPoint{-1, 10};
       },
       PointerShape::Default},
      {"below the client area",
       [](TF_About& a) {
         // Client rows run from 0 to ClientHeight() - 1, so this is the first row outside.
         return TPoint{10, a.ClientHeight()};
       },
       PointerShape::Default},
  };
  Run({[&] { Choose(ProgramTitle); },
       [&] {
         EXPECT_EQ(Shown(), PointerShape::Default) << "a new window has its own";
         for (const auto& c : cases) {
           SCOPED_TRACE(c.what);
           // Going outside first resets the shape. Six rows in succession expect Hand, and without
           // this a shape left by the row before would let the next one pass.
           MoveTo({-10, -10});
           ASSERT_EQ(Shown(), PointerShape::Default);
           MoveTo(c.at(*F_About));
           EXPECT_EQ(Shown(), c.shape);
         }
         Events(About()).WsCloseRequest();
       }});
}

TEST_F(PointerOverAbout, ACursorWrittenWhileThePointerIsThereShowsAtOnce) {
  Run({[&] { Choose(ProgramTitle); },
       [&] {
         TF_About& a = *F_About;
         MoveTo(Centre(*a.L_TITLE));
         ASSERT_EQ(Shown(), PointerShape::Hand);

         a.SetCursor(crDefault);  // the plain label falls back to the form
         EXPECT_EQ(Shown(), PointerShape::Default);
         // The label's own cursor takes over from the form's, and setting it back to crDefault
         // hands the choice to the form again, which is itself at crDefault by now.
         a.L_TITLE->SetCursor(crIBeam);
         EXPECT_EQ(Shown(), PointerShape::IBeam);
         a.L_TITLE->SetCursor(crDefault);
         EXPECT_EQ(Shown(), PointerShape::Default);

         RestAt(Centre(*a.AL_URL));  // not yet reported as a move
         a.AL_URL->SetCursor(crHelp);
         // The last reported move was over the plain label, which shows Default. Help can
         // therefore come only from looking up where the cursor is now.
         EXPECT_EQ(Shown(), PointerShape::Help) << "the pointer's position, not the last move";

         const std::size_t before = Applied();
         a.IMG->SetCursor(crCross);  // not where the pointer is
         a.SetCursor(crHandPoint);   // the URL's own cursor stays in front
         EXPECT_EQ(Shown(), PointerShape::Help);
         // The shape alone would not reveal a needless request for Help again, so the count is
         // compared as well.
         EXPECT_EQ(Applied(), before);
         Events(About()).WsCloseRequest();
       }});
}

TEST_F(PointerOverAbout, TheSameShapeAgainAsksNothingOfTheWindow) {
  Run({[&] { Choose(ProgramTitle); },
       [&] {
         TF_About& a = *F_About;
         MoveTo(Centre(*a.AL_URL));
         ASSERT_EQ(Shown(), PointerShape::Hand);
         const std::size_t before = Applied();
         // One pixel to the right is still inside the same label, so this move changes neither the
         // control nor the shape.
         MoveTo({Centre(*a.AL_URL).X + 1, Centre(*a.AL_URL).Y});
         MoveTo(Centre(*a.IMG));      // another control, the same shape
         MoveTo(Centre(*a.L_TITLE));  // the form's, the same shape
         a.AL_URL->SetCursor(crHandPoint);
         a.SetCursor(crHandPoint);
         EXPECT_EQ(Applied(), before);
         // Leaving the client area is the one real change here. It must add exactly one request,
         // which also shows that the count does react.
         MoveTo({-5, -5});
         EXPECT_EQ(Applied(), before + 1);
         Events(About()).WsCloseRequest();
       }});
}

TEST_F(PointerOverAbout, NothingIsAskedBeforeTheBoxHasAWindow) {
  Run({[&] {
    // The menu is never chosen in this test, so the box exists as an object but has no window yet.
    ASSERT_FALSE(F_About->HandleAllocated());
    F_About->AL_URL->SetCursor(crIBeam);
    F_About->SetCursor(crDefault);
    EXPECT_FALSE(F_About->HandleAllocated()) << "a cursor makes no window";
    EXPECT_EQ(Applied(), 0u);
  }});
}

using PointerOverMascot = ProgramTest;

TEST_F(PointerOverMascot, KeepsTheWindowsOwnShape) {
  Run({[&] {
    for (TPoint p : {TPoint{100, 100}, TPoint{0, 0}, TPoint{216, 213}, TPoint{-3, 50}})
      Events(Mascot()).WsMouseMove({}, p.X, p.Y);
    EXPECT_EQ(h.Window(Mascot()).Pointer, PointerShape::Default);
    // Stricter than the shape check: Default must be what the window began with, not something
    // that was asked for.
    EXPECT_EQ(CountLog("SetPointerShape"), 0u);
  }});
}

}  // namespace
