// The animated mate on real windows: the outline and picture ShowFrame gives its form,
// and an outline it must leave alone when the same frame shows again.
#include <gtest/gtest.h>

#include <tuple>

#include "components/C_AMate.h"
#include "platform/forms.h"
#include "tests/win32/amate_probe.h"

namespace {

const std::vector<TRect> kOutlineA{{0, 0, 60, 20}, {10, 20, 50, 40}};  // AMATE_A
const std::vector<TRect> kOutlineB{{5, 5, 25, 25}};                    // AMATE_B
// Serves both as the picture's raw pixel value and as the colour read back, so the two must agree
// on byte order. Its three bytes differ, so swapped red and blue would show.
constexpr TColor kInk = 0x3264C8;

class MateWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Application = new TApplication(nullptr);
    form = new TForm(Application);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetFormStyle(TFormStyle::fsStayOnTop);
    mate = new TJOTAnimMate(Application);
    mate->MateForm = form;
    // Control 4 has the size of the picture and of outline A; control 1 is smaller than the
    // picture, so frame 2 shows that the form's size comes from the control.
    for (auto [index, w, hgt] : {std::tuple{1, 20, 30}, std::tuple{4, 60, 40}}) {
      auto* c = new TControl(Application);
      c->SetBounds(0, 0, w, hgt);
      mate->FrameControls[static_cast<std::size_t>(index)] = c;
    }
    // Frame 1 shows control 4, so entry 4 names its outline; frame 2 shows control 1.
    mate->Frames[1] = {4, 7, "AMATE_B"};
    // Entry 2's own outline name is a decoy: looking it up by frame instead of by control would
    // give outline A.
    mate->Frames[2] = {1, 7, "AMATE_A"};
    mate->Frames[4] = {0, 0, "AMATE_A"};
    picture.Width = 60;
    picture.Height = 40;
    picture.Pixels.assign(60 * 40, static_cast<std::uint32_t>(kInk));
    // Only the address is handed over; the fixture's picture outlives the mate, which goes in
    // TearDown.
    mate->FrameGraphics[7] = &picture;
    mate->SetFrameCount(5);
  }
  void TearDown() override {
    TComponent::Free(Application);
    Application = nullptr;
  }
  TForm* form = nullptr;
  TJOTAnimMate* mate = nullptr;
  DibImage picture;
};

TEST_F(MateWindow, ShowsTheFormCutToTheOutlineOfItsControlsEntry) {
  mate->ShowFrame(100, 50, 1);
  ASSERT_TRUE(form->HandleAllocated());
  const WindowHandle wnd = form->Handle();
  EXPECT_TRUE(WindowShown(wnd));
  EXPECT_EQ(WindowBounds(wnd), (TRect{100, 50, 160, 90}));
  EXPECT_EQ(WindowOutline(wnd), kOutlineA);
  EXPECT_EQ(WindowPixel(wnd, 30, 10), kInk) << "the frame's picture, not the background";
  // One point in each band of outline A: (30, 10) in the upper, (15, 35) in the lower.
  EXPECT_EQ(WindowPixel(wnd, 15, 35), kInk);
}

TEST_F(MateWindow, SameFrameAgainLeavesTheOutlineAlone) {
  mate->ShowFrame(100, 50, 1);
  const WindowHandle wnd = form->Handle();
  const TRect byHand{0, 0, 7, 7};
  // A marker: if ShowFrame set the outline again, this one would be gone.
  SetOutlineByHand(wnd, byHand);
  ASSERT_EQ(WindowOutline(wnd), std::vector<TRect>{byHand});

  mate->ShowFrame(200, 150, 1);
  EXPECT_EQ(WindowBounds(wnd), (TRect{200, 150, 260, 190}));
  EXPECT_EQ(WindowOutline(wnd), std::vector<TRect>{byHand});
  mate->SetX(300);
  EXPECT_EQ(WindowBounds(wnd), (TRect{300, 0, 360, 40})) << "X moves it with the stored Y";
  EXPECT_EQ(WindowOutline(wnd), std::vector<TRect>{byHand});
  EXPECT_TRUE(WindowShown(wnd));
}

TEST_F(MateWindow, AnotherFrameTakesItsOwnOutlineAndSize) {
  mate->ShowFrame(100, 50, 1);
  const WindowHandle wnd = form->Handle();
  mate->ShowFrame(10, 20, 2);
  EXPECT_EQ(WindowBounds(wnd), (TRect{10, 20, 30, 50}));
  EXPECT_EQ(WindowOutline(wnd), kOutlineB) << "entry 1's, the control of frame 2";
  // Going back must set outline A anew, so the comparison is with the frame shown last.
  mate->ShowFrame(100, 50, 1);
  EXPECT_EQ(WindowOutline(wnd), kOutlineA);
}

}  // namespace
