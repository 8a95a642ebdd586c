// The About box from the program's own layout on a real X server: the real pointer
// over its controls shows the cursor each asks for, and the link follows it.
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

// A warp makes no motion of a device: the link sees it by its own poll, at once.
TEST_F(AboutPointer, TheLinkFollowsAWarpWithinTwoPolls) {
  TJotActiveLabel& link = *F_About->AL_URL;
  int polls = 0;
  link.HoverTimer->SetOnTimer({[&](TObject* s) {
                                 ++polls;
                                 link.HoverProc(s);
                               },
                               "CountedHoverProc"});
  const TPoint on = link.ClientToScreen({link.Width() / 2, link.Height() / 2});
  const TLabel& title = *F_About->L_TITLE;
  const TPoint off = title.ClientToScreen({title.Width() / 2, title.Height() / 2});
  const struct {
    const char* what;
    TPoint to;
    TColor colour;
  } cases[] = {
      {"onto the link", on, link.ActiveColor()},
      {"off the link", off, link.NotActiveColor()},
      {"onto it again", on, link.ActiveColor()},
      {"off it again", off, link.NotActiveColor()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(pointer_->WarpTo(c.to.X, c.to.Y));
    polls = 0;
    EXPECT_TRUE(PumpBackendUntil([&] { return link.Font().Color == c.colour; }));
    EXPECT_LE(polls, 2);
  }
}

}  // namespace
