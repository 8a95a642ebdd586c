// The About box from the program's own layout on a real X server: the real pointer
// over its controls shows the cursor each asks for.
#include <gtest/gtest.h>

#include <memory>

#include "about/AboutBox.h"
#include "tests/x11/pointer_watch.h"
// Only the glyph numbers; no Xlib.
#include <X11/cursorfont.h>

namespace {

class AboutPointer : public ::testing::Test {
 protected:
  void SetUp() override {
    pointer_ = std::make_unique<PointerWatch>();
    ASSERT_TRUE(pointer_->Available()) << "no X display with XFIXES";
    Application = new TApplication(nullptr);
    Application->CreateForm(F_About);
    F_About->Show();
    ASSERT_TRUE(pointer_->Mapped("TF_About", 1));
  }
  void TearDown() override {
    TComponent::Free(Application);
    Application = nullptr;
    F_About = nullptr;
    pointer_.reset();
    SettleBackend();
  }
  bool PointerOver(const TControl& c) {
    const TPoint p = c.ClientToScreen({c.Width() / 2, c.Height() / 2});
    return pointer_->PointerTo(p.X, p.Y);
  }

  std::unique_ptr<PointerWatch> pointer_;
};

TEST_F(AboutPointer, TheRealPointerTakesTheShapeOfTheControlUnderIt) {
  const CursorImage hand = pointer_->FontCursorPicture(XC_hand2);
  ASSERT_TRUE(pointer_->PointerTo(1010, 750));  // bare root: the screen's own cursor
  const CursorImage plain = pointer_->Shown();
  ASSERT_FALSE(plain.SamePicture(hand));

  TF_About& a = *F_About;
  const struct {
    const char* what;
    const TControl* over;
    TCursor formCursor;
    const CursorImage& shows;
  } cases[] = {
      {"link label", a.AL_URL, crHandPoint, hand},
      {"plain label over a form with the plain cursor", a.L_TITLE, crDefault, plain},
      {"link label over a form with the plain cursor", a.AL_URL, crDefault, hand},
      {"plain label again", a.L_AUTHOR, crDefault, plain},
      {"picture", a.IMG, crDefault, hand},
      {"disabled memo: the form's", a.M, crDefault, plain},
      {"the form's hand, written while the pointer is on the memo", a.M, crHandPoint, hand},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    a.SetCursor(c.formCursor);
    ASSERT_TRUE(PointerOver(*c.over));
    EXPECT_TRUE(pointer_->Becomes(c.shows));
  }
}

}  // namespace
