// The pointer over the About box on real windows: the real pointer is moved over its
// controls and the system's cursor is read back.
#include <gtest/gtest.h>

#include "about/AboutBox.h"
#include "platform/win32/win32_widgetset.h"
#include "tests/win32/pointer_probe.h"

namespace {

class AboutPointer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Never destroyed, as in the program.
    static Win32Widgetset* backend = new Win32Widgetset;
    // Selected before the application and the form are created, so that both are built on this
    // backend.
    UseWidgetset(*backend);
    Application = new TApplication(nullptr);
    Application->CreateForm(F_About);
    F_About->Show();
  }
  void TearDown() override {
    TComponent::Free(Application);
    Application = nullptr;
    F_About = nullptr;
  }
  static TPoint Over(const TControl& c) {
    // The middle in the control's own coordinates, mapped to the screen: a 100 x 20 control gives
    // (50, 10) before mapping.
    return c.ClientToScreen({c.Width() / 2, c.Height() / 2});
  }
};

// The rows share one form and run in order. The last one depends on the row before it having left
// the pointer on the memo, so that only the form's cursor changes.
TEST_F(AboutPointer, TheRealPointerTakesTheShapeOfTheControlUnderIt) {
  TF_About& a = *F_About;
  const struct {
    const char* what;
    const TControl* over;
    TCursor formCursor;
    PointerShape shape;
  } cases[] = {
      {"link label", a.AL_URL, crHandPoint, PointerShape::Hand},
      {"plain label over a form with the arrow", a.L_TITLE, crDefault, PointerShape::Default},
      {"link label over a form with the arrow", a.AL_URL, crDefault, PointerShape::Hand},
      {"plain label again", a.L_AUTHOR, crDefault, PointerShape::Default},
      {"picture", a.IMG, crDefault, PointerShape::Hand},
      {"disabled memo: the form's arrow", a.M, crDefault, PointerShape::Default},
      {"the form's hand, written while the pointer is on the memo", a.M, crHandPoint,
       PointerShape::Hand},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Set before the pointer moves, so in the last row the new cursor is given while the pointer
    // is already there.
    a.SetCursor(c.formCursor);
    PutPointer(Over(*c.over));
    EXPECT_TRUE(PointerBecomes(c.shape));
  }
}

}  // namespace
