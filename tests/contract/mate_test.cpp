// The animated mate with the whole class library on the backend: the outline and picture
// ShowFrame gives its form, and an outline it must leave alone when the same frame shows
// again. The outlines are the suite's resources AMATE_A and AMATE_B.
#include <gtest/gtest.h>

#include <tuple>

#include "components/C_AMate.h"
#include "platform/forms.h"
#include "tests/contract/fixture.h"

namespace {

const std::vector<TRect> kOutlineA{{0, 0, 60, 20}, {10, 20, 50, 40}};  // AMATE_A
const std::vector<TRect> kOutlineB{{5, 5, 25, 25}};                    // AMATE_B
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
    for (auto [index, w, hgt] : {std::tuple{1, 20, 30}, std::tuple{4, 60, 40}}) {
      auto* c = new TControl(Application);
      c->SetBounds(0, 0, w, hgt);
      mate->FrameControls[static_cast<std::size_t>(index)] = c;
    }
    // Frame 1 shows control 4, so entry 4 names its outline; frame 2 shows control 1.
    mate->Frames[1] = {4, 7, "AMATE_B"};
    mate->Frames[2] = {1, 7, "AMATE_A"};
    mate->Frames[4] = {0, 0, "AMATE_A"};
    picture.Width = 60;
    picture.Height = 40;
    picture.Pixels.assign(60 * 40, static_cast<std::uint32_t>(kInk));
    mate->FrameGraphics[7] = &picture;
    mate->SetFrameCount(5);
  }
  void TearDown() override {
    TComponent::Free(Application);
    Application = nullptr;
    probe::Settle();
  }

  probe::Seen Window() const { return {form->Handle(), "TForm"}; }
  bool BoundsBecome(const TRect& r) const {
    return probe::PumpUntil([&] { return probe::Bounds(Window()) == r; });
  }
  std::set<std::pair<int, int>> Outline() const {
    const auto rects = probe::Outline(Window());
    return rects ? Points(*rects, 60, 40) : std::set<std::pair<int, int>>{};
  }

  TForm* form = nullptr;
  TJOTAnimMate* mate = nullptr;
  DibImage picture;
};

TEST_F(MateWindow, ShowsTheFormCutToTheOutlineOfItsControlsEntry) {
  mate->ShowFrame(100, 50, 1);
  ASSERT_TRUE(form->HandleAllocated());
  ASSERT_TRUE(probe::PumpUntil([&] { return probe::Shown(Window()); }));
  EXPECT_TRUE(BoundsBecome({100, 50, 160, 90}));
  EXPECT_EQ(Outline(), Points(kOutlineA, 60, 40));
  EXPECT_TRUE(probe::PixelBecomes(Window(), 30, 10, kInk))
      << "the frame's picture, not the background";
  EXPECT_TRUE(probe::PixelBecomes(Window(), 15, 35, kInk));
}

TEST_F(MateWindow, SameFrameAgainLeavesTheOutlineAlone) {
  mate->ShowFrame(100, 50, 1);
  ASSERT_TRUE(probe::PumpUntil([&] { return probe::Shown(Window()); }));
  // Through the backend, so that it holds this outline as the form's own from now on.
  const TRect byHand{0, 0, 7, 7};
  WS().SetWindowRgn(form->Handle(), WS().ExtCreateRegion(RgnBlock({byHand}, byHand)), true);
  ASSERT_EQ(Outline(), Points({byHand}, 60, 40));

  mate->ShowFrame(200, 150, 1);
  EXPECT_TRUE(BoundsBecome({200, 150, 260, 190}));
  EXPECT_EQ(Outline(), Points({byHand}, 60, 40));
  mate->SetX(300);
  EXPECT_TRUE(BoundsBecome({300, 0, 360, 40})) << "X moves it with the stored Y";
  EXPECT_EQ(Outline(), Points({byHand}, 60, 40));
  EXPECT_TRUE(probe::Shown(Window()));
}

TEST_F(MateWindow, AnotherFrameTakesItsOwnOutlineAndSize) {
  mate->ShowFrame(100, 50, 1);
  ASSERT_TRUE(probe::PumpUntil([&] { return probe::Shown(Window()); }));
  mate->ShowFrame(10, 20, 2);
  EXPECT_TRUE(BoundsBecome({10, 20, 30, 50}));
  EXPECT_EQ(Outline(), Points(kOutlineB, 60, 40)) << "entry 1's, the control of frame 2";
  mate->ShowFrame(100, 50, 1);
  EXPECT_TRUE(BoundsBecome({100, 50, 160, 90}));
  EXPECT_EQ(Outline(), Points(kOutlineA, 60, 40));
}

}  // namespace
