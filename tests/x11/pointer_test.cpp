// The pointer shape of the backend's windows, as the X server shows it: the cursor
// image under the real pointer, compared with the same font cursor on a window of
// the test's own.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/widgetset.h"
#include "tests/common/recording_events.h"
#include "tests/x11/pointer_watch.h"
#include "tests/x11/pump.h"
// After GoogleTest: Xlib's macros would rename its names.
#include <X11/cursorfont.h>

namespace {

// Checks that a pointer shape set on a backend window becomes the cursor the X server displays.
// Forms are made and given shapes through WS(), while PointerWatch moves the pointer and supplies
// the cursor images to compare. A test first takes its reference pictures, then shows a form,
// waits until it is mapped, puts the pointer over it and waits for the expected picture. The
// fixture keeps the handles, so windows go away even when a test stops early.
class PointerTest : public ::testing::Test {
 protected:
  // A failed assertion here skips the test body, but GoogleTest still runs TearDown.
  void SetUp() override {
    pointer_ = std::make_unique<PointerWatch>();
    ASSERT_TRUE(pointer_->Available()) << "no X display with XFIXES";
    app_ = WS().CreateAppWindow("Pointer test", nullptr);
  }
  void TearDown() override {
    // The forms name app_ as their owner, so they go before it.
    for (WindowHandle w : forms_) WS().DestroyWindow(w);
    WS().DestroyWindow(app_);
    pointer_.reset();
    Settle();
  }

  // The form is created but not shown, so a test can set its shape first.
  WindowHandle Form(const TRect& bounds) {
    WindowParams params;
    params.ClassName = "TPointerTestForm";
    params.Bounds = bounds;
    params.Owner = app_;
    forms_.push_back(WS().CreateFormWindow(params, &events_));
    return forms_.back();
  }
  bool Mapped(std::size_t count) { return pointer_->Mapped("TPointerTestForm", count); }

  CursorImage Shown() { return pointer_->Shown(); }
  // ASSERT_TRUE leaves only this helper: after a failed move the test records the failure and
  // carries on.
  void PointerTo(int x, int y) { ASSERT_TRUE(pointer_->PointerTo(x, y)); }
  CursorImage FontCursorPicture(unsigned glyph) { return pointer_->FontCursorPicture(glyph); }
  bool Becomes(const CursorImage& picture) { return pointer_->Becomes(picture); }

  std::unique_ptr<PointerWatch> pointer_;
  RecordingEvents events_;
  WindowHandle app_ = 0;
  std::vector<WindowHandle> forms_;
};

TEST_F(PointerTest, EachShapeShowsItsCursorWhileThePointerRestsOverTheWindow) {
  using P = PointerShape;
  const struct {
    PointerShape Shape;
    unsigned Glyph;
  } cases[] = {
      {P::Hand, XC_hand2},
      {P::Arrow, XC_left_ptr},
      {P::IBeam, XC_xterm},
      {P::Cross, XC_crosshair},
      {P::Wait, XC_watch},
      {P::AppStart, XC_watch},
      {P::Help, XC_question_arrow},
      {P::No, XC_circle},
      {P::SizeAll, XC_fleur},
      {P::SizeNS, XC_sb_v_double_arrow},
      {P::SizeWE, XC_sb_h_double_arrow},
      {P::SizeNWSE, XC_bottom_right_corner},
      {P::SizeNESW, XC_bottom_left_corner},
      {P::UpArrow, XC_sb_up_arrow},
  };
  // Kept in the order of cases, so pictures[i] belongs to cases[i].
  std::vector<CursorImage> pictures;
  for (const auto& c : cases) pictures.push_back(FontCursorPicture(c.Glyph));
  PointerTo(1010, 750);
  const CursorImage plain = Shown();  // the root's
  // If the root already showed the hand, the first case could pass without any shape being set.
  ASSERT_FALSE(plain.SamePicture(pictures[0]));

  const WindowHandle form = Form({100, 80, 300, 200});
  WS().ShowWindow(form, ShowCommand::ShowNoActivate);
  ASSERT_TRUE(Mapped(1));
  // The middle of the form: (100 + 300) / 2 = 200 and (80 + 200) / 2 = 140.
  PointerTo(200, 140);
  EXPECT_TRUE(Becomes(plain)) << "a new window shows its parent's";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(static_cast<int>(cases[i].Shape));
    WS().SetPointerShape(form, cases[i].Shape);
    EXPECT_TRUE(Becomes(pictures[i]));
  }
  WS().SetPointerShape(form, P::Hidden);
  // Hidden has no glyph to compare with, so the image itself must be invisible.
  EXPECT_TRUE(PumpUntil([&] { return Shown().Invisible(); }));
  WS().SetPointerShape(form, P::Default);
  EXPECT_TRUE(Becomes(plain));
}

TEST_F(PointerTest, AShapeGivenBeforeTheWindowShowsIsThereWhenThePointerComes) {
  const CursorImage hand = FontCursorPicture(XC_hand2);
  const CursorImage beam = FontCursorPicture(XC_xterm);
  const WindowHandle a = Form({100, 80, 300, 200});
  const WindowHandle b = Form({350, 80, 550, 200});
  WS().SetPointerShape(a, PointerShape::Hand);
  WS().SetPointerShape(b, PointerShape::IBeam);
  WS().ShowWindow(a, ShowCommand::ShowNoActivate);
  WS().ShowWindow(b, ShowCommand::ShowNoActivate);
  ASSERT_TRUE(Mapped(2));
  PointerTo(200, 140);
  EXPECT_TRUE(Becomes(hand));
  // Read only after the hand has appeared, so the serial is the hand's.
  const unsigned long handCursor = Shown().Serial;
  PointerTo(450, 140);
  EXPECT_TRUE(Becomes(beam));

  // The hand is made once and kept: the same server cursor on another window and later.
  WS().SetPointerShape(b, PointerShape::Default);
  WS().SetPointerShape(b, PointerShape::Hand);
  EXPECT_TRUE(Becomes(hand));
  // An equal picture could come from a second cursor; the serial tells them apart.
  EXPECT_EQ(Shown().Serial, handCursor);

  // Hidden and shown again: the window keeps its shape.
  WS().ShowWindow(b, ShowCommand::Hide);
  // Waiting for the hide keeps the later wait for two windows from succeeding on the old state.
  ASSERT_TRUE(Mapped(1));
  WS().ShowWindow(b, ShowCommand::ShowNoActivate);
  ASSERT_TRUE(Mapped(2));
  PointerTo(460, 150);
  EXPECT_TRUE(Becomes(hand));
}

}  // namespace
