// The animated mate on real X windows: the shape ShowFrame gives its form, seen from a
// connection of the test's own, and a shape it must leave alone when the same frame
// shows again.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <tuple>
#include <vector>

#include "components/C_AMate.h"
#include "platform/bitmap.h"
#include "platform/forms.h"
#include "platform/widgetset.h"
// Xlib's Screen type under another name, next to the units' global Screen.
#define Screen XlibScreen
#include "tests/x11/observer.h"
#include "tests/x11/pump.h"
#undef Screen

namespace {

// The outlines of tests/x11/amate_resources.cpp.
const std::vector<TRect> kOutlineA{{0, 0, 60, 20}, {10, 20, 50, 40}};  // AMATE_A
const std::vector<TRect> kOutlineB{{5, 5, 25, 25}};                    // AMATE_B
constexpr TColor kInk = 0x3264C8;

std::set<std::pair<int, int>> Points(const std::vector<TRect>& rects) {
  std::set<std::pair<int, int>> points;
  for (const TRect& r : rects)
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) points.insert({x, y});
  return points;
}

// An RGNDATA image of one rectangle, for a shape set behind the mate's back.
std::vector<std::uint8_t> RectBlock(const TRect& r) {
  const std::int32_t words[] = {32,      1,        1,      16,    r.Left,  r.Top,
                                r.Right, r.Bottom, r.Left, r.Top, r.Right, r.Bottom};
  std::vector<std::uint8_t> bytes(sizeof words);
  std::memcpy(bytes.data(), words, sizeof words);
  return bytes;
}

class MateWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(watch.display(), nullptr) << "no X display";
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
    Settle();
  }

  // The X window of the mate's form, once it is mapped.
  Window Shown() {
    Window found = 0;
    PumpUntil([&] {
      for (Window w : watch.ByRole("TForm"))
        if (watch.Viewable(w)) found = w;
      return found != 0;
    });
    return found;
  }

  std::set<std::pair<int, int>> Shape(Window x) {
    Settle();
    return watch.ShapePoints(x, ShapeBounding);
  }

  Observer watch;
  TForm* form = nullptr;
  TJOTAnimMate* mate = nullptr;
  DibImage picture;
};

TEST_F(MateWindow, ShowsTheFormCutToTheOutlineOfItsControlsEntry) {
  mate->ShowFrame(100, 50, 1);
  ASSERT_TRUE(form->HandleAllocated());
  const Window x = Shown();
  ASSERT_NE(x, 0u) << "the form is never mapped";
  EXPECT_TRUE(watch.Shaped(x));
  EXPECT_EQ(watch.Geometry(x), (TRect{100, 50, 160, 90}));
  EXPECT_EQ(Shape(x), Points(kOutlineA));
  EXPECT_TRUE(PumpUntil([&] { return watch.ScreenPixel(100 + 30, 50 + 10) == kInk; }))
      << "the frame's picture, not the background";
  EXPECT_TRUE(PumpUntil([&] { return watch.ScreenPixel(100 + 15, 50 + 35) == kInk; }));
}

TEST_F(MateWindow, SameFrameAgainLeavesTheOutlineAlone) {
  mate->ShowFrame(100, 50, 1);
  const Window x = Shown();
  ASSERT_NE(x, 0u);
  ASSERT_EQ(Shape(x), Points(kOutlineA));
  // Through the backend, so that it holds this shape as the form's own from now on.
  const TRect byHand{0, 0, 7, 7};
  WS().SetWindowRgn(form->Handle(), WS().ExtCreateRegion(RectBlock(byHand)), true);
  ASSERT_EQ(Shape(x), Points({byHand}));

  mate->ShowFrame(200, 150, 1);
  EXPECT_TRUE(PumpUntil([&] {
    return watch.Geometry(x) == TRect{200, 150, 260, 190};
  })) << "moved: "
      << watch.Geometry(x).Left << "," << watch.Geometry(x).Top;
  EXPECT_EQ(Shape(x), Points({byHand}));
  mate->SetX(300);
  EXPECT_TRUE(PumpUntil([&] {
    return watch.Geometry(x) == TRect{300, 0, 360, 40};
  })) << "X moves it with the stored Y";
  EXPECT_EQ(Shape(x), Points({byHand}));
  EXPECT_TRUE(watch.Viewable(x));
}

TEST_F(MateWindow, AnotherFrameTakesItsOwnOutlineAndSize) {
  mate->ShowFrame(100, 50, 1);
  const Window x = Shown();
  ASSERT_NE(x, 0u);
  mate->ShowFrame(10, 20, 2);
  EXPECT_TRUE(PumpUntil([&] { return watch.Geometry(x) == TRect{10, 20, 30, 50}; }));
  EXPECT_EQ(Shape(x), Points(kOutlineB)) << "entry 1's, the control of frame 2";
  mate->ShowFrame(100, 50, 1);
  EXPECT_TRUE(PumpUntil([&] { return watch.Geometry(x) == TRect{100, 50, 160, 90}; }));
  EXPECT_EQ(Shape(x), Points(kOutlineA));
}

}  // namespace
