// The drag label: the drag step as a table, and real mouse input through a form.
#include <gtest/gtest.h>

#include <climits>

#include "components/C_MovLab.h"
#include "platform/forms.h"
#include "platform/headless/headless.h"
#include "tests/common/picture.h"

namespace {

// The target is form plus cursor minus press point on each axis: 100 + 35 - 30 = 105 and 200 + 30
// - 40 = 190. The last case expects INT_MAX + 1 to give INT_MIN, which plain signed addition does
// not guarantee in C++.
TEST(DragTarget, Table) {
  const struct {
    const char* what;
    TPoint form, cursor, down, to;
  } cases[] = {
      {"cursor at the press point keeps the place", {100, 200}, {30, 40}, {30, 40}, {100, 200}},
      {"moves by the cursor's offset", {100, 200}, {35, 30}, {30, 40}, {105, 190}},
      {"negative client coordinates", {100, 200}, {-20, -5}, {30, 40}, {50, 155}},
      {"off the left of the screen", {-10, 0}, {0, 0}, {30, 40}, {-40, -40}},
      {"32-bit wrap-around", {INT_MAX, 0}, {1, 0}, {0, 0}, {INT_MIN, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DragTarget(c.form, c.cursor, c.down), c.to);
  }
}

// Mouse input enters through Win as the window's own events, reaches the label and comes out
// twice: as names in events, and as window placements in the headless PosCalls. The tests compare
// both lists in full, so an extra call fails as surely as a missing one.
class Drag : public ::testing::Test {
 protected:
  HeadlessWidgetset& h = (ResetHeadless(), Headless());
  void SetUp() override {
    Application = new TApplication(nullptr);
    form = new TForm(Application);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetBounds(100, 200, kPicture.cx, kPicture.cy);
    label = new TJotScootle(form);
    label->SetParent(form);
    // The label fills the form, so every point in the window falls on it and its coordinates are
    // those of the window.
    label->SetAlign(TAlign::alClient);
    label->OnMouseDown.Fn = [&](TObject*, TMouseButton, TShiftState, std::int32_t, std::int32_t) {
      events.push_back("down");
    };
    label->OnMouseMove.Fn = [&](TObject*, TShiftState, std::int32_t, std::int32_t) {
      events.push_back("move");
    };
    label->OnMouseUp.Fn = [&](TObject*, TMouseButton, TShiftState, std::int32_t, std::int32_t) {
      events.push_back("up");
    };
    form->Show();
    // The handle is taken once the form is shown; Win and Pos both depend on it.
    wnd = form->Handle();
    // Drops the placements made while the form was set up and shown.
    h.PosCalls.clear();
  }
  void TearDown() override {
    TComponent::Free(Application);
    Application = nullptr;
  }
  WindowEvents& Win() { return *h.Window(wnd).Events; }
  const std::vector<PosCall>& Moves() const { return h.PosCalls; }
  // A drag step: position and size together, shown, raised and activated.
  PosCall Pos(int x, int y, int w = kPicture.cx, int hgt = kPicture.cy) const {
    return {wnd, {TPoint{x, y}, TSize{w, hgt}, ZOrder::Top, 0, Visibility::Show, true}};
  }

  TForm* form = nullptr;
  TJotScootle* label = nullptr;
  WindowHandle wnd = 0;
  std::vector<std::string> events;
};

TEST_F(Drag, LeftDragKeepsThePressPointUnderTheCursor) {
  Win().WsMouseDown(TMouseButton::mbLeft, {ssLeft}, 50, 60);
  EXPECT_TRUE(Moves().empty()) << "the press itself never moves the window";
  Win().WsMouseMove({ssLeft}, 60, 65);
  // The first step goes to 100 + 60 - 50 = 110 and 200 + 65 - 60 = 205. This one starts from
  // there: 110 + 55 - 50 = 115 and 205 + 65 - 60 = 210.
  Win().WsMouseMove({ssLeft}, 55, 65);  // relative to the window, which moved
  Win().WsMouseUp(TMouseButton::mbLeft, {}, 55, 65);
  // After the release a move still fires its event but places nothing, hence five events against
  // two placements.
  Win().WsMouseMove({}, 10, 10);
  EXPECT_EQ(Moves(), (std::vector<PosCall>{Pos(110, 205), Pos(115, 210)}));
  EXPECT_EQ(form->Left(), 115);
  EXPECT_EQ(events, (std::vector<std::string>{"down", "move", "move", "up", "move"}));
}

TEST_F(Drag, MoveAtThePressPointStillCallsSetWindowPos) {
  Win().WsMouseDown(TMouseButton::mbLeft, {ssLeft}, 50, 60);
  Win().WsMouseMove({ssLeft}, 50, 60);
  // A zero offset is not optimised away: the form is placed again where it already stands.
  EXPECT_EQ(Moves(), (std::vector<PosCall>{Pos(100, 200)}));
}

TEST_F(Drag, RightAndMiddleButtonsDragTooWithoutCapture) {
  for (TMouseButton b : {TMouseButton::mbRight, TMouseButton::mbMiddle}) {
    // The press starts a drag even with an empty shift state, so it is the button event that
    // counts, not the state passed with it.
    Win().WsMouseDown(b, {}, 10, 10);
    EXPECT_EQ(h.Captured, 0u);
    EXPECT_TRUE(label->IsMoving());
    Win().WsMouseUp(b, {}, 10, 10);
    EXPECT_FALSE(label->IsMoving());
  }
}

TEST_F(Drag, LeftPressCapturesUntilRelease) {
  Win().WsMouseDown(TMouseButton::mbLeft, {ssLeft}, 10, 10);
  EXPECT_EQ(h.Captured, wnd);
  Win().WsMouseMove({ssLeft}, -300, 900);  // far outside: still delivered to the label
  // 100 - 300 - 10 = -210 and 200 + 900 - 10 = 1090; the target is not clamped to the screen.
  EXPECT_EQ(Moves(), (std::vector<PosCall>{Pos(-210, 1090)}));
  Win().WsMouseUp(TMouseButton::mbLeft, {}, -300, 900);
  EXPECT_EQ(h.Captured, 0u);
}

TEST_F(Drag, MoveOrReleaseWithoutPressOnlyFireEvents) {
  Win().WsMouseMove({}, 10, 10);
  Win().WsMouseUp(TMouseButton::mbLeft, {}, 10, 10);
  EXPECT_TRUE(Moves().empty());
  EXPECT_EQ(events, (std::vector<std::string>{"move", "up"}));
}

TEST_F(Drag, DriftDuringDragAndResizeAreUndoneByTheNextStep) {
  Win().WsMouseDown(TMouseButton::mbLeft, {ssLeft}, 50, 60);
  form->SetBounds(103, 197, 300, 300);  // the drift moved it; someone resized it
  // SetBounds makes a placement of its own, which must not be taken for the drag step.
  h.PosCalls.clear();
  Win().WsMouseMove({ssLeft}, 50, 60);
  // The step starts from the form's present place, 103, 197, but uses the size recorded at the
  // press.
  EXPECT_EQ(Moves(), (std::vector<PosCall>{Pos(103, 197)})) << "size back to the press's";
}

TEST_F(Drag, SecondPressDuringADragRecordsItsPointAndTheSizeAgain) {
  Win().WsMouseDown(TMouseButton::mbLeft, {ssLeft}, 50, 60);
  Win().WsMouseMove({ssLeft}, 60, 65);  // the form is now at 110, 205
  form->SetBounds(110, 205, 300, 250);
  Win().WsMouseDown(TMouseButton::mbRight, {ssLeft | ssRight}, 10, 20);
  h.PosCalls.clear();
  Win().WsMouseMove({ssLeft | ssRight}, 15, 30);
  // Measured from the second press: 110 + 15 - 10 = 115 and 205 + 30 - 20 = 215. The first press
  // point would have given 75 and 175. The size is the one the form had at the second press.
  EXPECT_EQ(Moves(), (std::vector<PosCall>{Pos(115, 215, 300, 250)}));
}

TEST_F(Drag, AboutShowsTheMessageAndStaysNull) {
  label->SetAbout(nullptr);
  label->SetAbout(nullptr);
  // Setting null over null shows the box each time. The count is asserted because the first box is
  // indexed next.
  ASSERT_EQ(h.Boxes.size(), 2u);
  // The literal is split after \x1E because a hex escape takes every hex digit that follows, and
  // the b of "by" is one.
  EXPECT_EQ(h.Boxes[0].Text,
            "Scootle v1.1\x1E"
            "by the Flonkie developers");
  EXPECT_EQ(label->About(), nullptr);
}

}  // namespace
