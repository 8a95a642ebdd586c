// The backend at a scaling factor of 2 (run with FLONKIE_SCALE=2 on a 1024 x 768 screen):
// the program's pixels are 2 x 2 squares on the screen, in and out.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/bitmap.h"
#include "platform/widgetset.h"
#include "tests/common/recording_events.h"
#include "tests/x11/observer.h"
#include "tests/x11/pump.h"

namespace {

// Builds the block ExtCreateRegion takes, laid out like Win32's RGNDATA: eight header words
// (header size 32, type 1, the count, 16 bytes per rectangle, then the bounds) and four words for
// each rectangle. Two rectangles make 8 + 8 = 16 words, or 64 bytes.
std::vector<std::uint8_t> RgnBlock(const std::vector<TRect>& rects) {
  std::vector<std::int32_t> words{32,
                                  1,
                                  static_cast<std::int32_t>(rects.size()),
                                  static_cast<std::int32_t>(rects.size() * 16),
                                  0,
                                  0,
                                  100,
                                  100};
  for (const TRect& r : rects) words.insert(words.end(), {r.Left, r.Top, r.Right, r.Bottom});
  std::vector<std::uint8_t> bytes(words.size() * 4);
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

// Shows one form at 10, 20 of 100 x 60 program pixels, which is 200 x 120 at 20, 40 on the screen.
// The checks below build on these numbers.
class Scaled : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(watch_.display(), nullptr) << "no X display";
    ASSERT_EQ(WS().ScreenSize(), (TSize{512, 384})) << "run with FLONKIE_SCALE=2";
    app_ = WS().CreateAppWindow("Scaled test", nullptr);
    WindowParams params;
    params.ClassName = "TScaledTestForm";
    params.Bounds = {10, 20, 110, 80};
    params.Owner = app_;
    form_ = WS().CreateFormWindow(params, &events_);
  }
  void TearDown() override {
    WS().DestroyWindow(form_);
    WS().DestroyWindow(app_);
    // Lets the destroy requests reach the server before the next test looks for its window by the
    // same role.
    Settle();
  }
  ::Window Shown() {
    WS().ShowWindow(form_, ShowCommand::ShowNoActivate);
    ::Window found = 0;
    PumpUntil([&] {
      for (::Window w : watch_.ByRole("TScaledTestForm"))
        if (watch_.Viewable(w)) found = w;
      return found != 0;
    });
    // Still 0 if no window became viewable before the cap, so callers check it.
    return found;
  }

  Observer watch_;
  RecordingEvents events_;
  WindowHandle app_ = 0, form_ = 0;
};

TEST_F(Scaled, TheWindowAndItsOutlineAreTwiceAsLarge) {
  WS().SetWindowRgn(form_, WS().ExtCreateRegion(RgnBlock({{0, 0, 10, 5}, {2, 5, 8, 9}})), true);
  const ::Window x = Shown();
  ASSERT_NE(x, 0u);
  EXPECT_EQ(watch_.Geometry(x), (TRect{20, 40, 220, 160}));
  std::set<std::pair<int, int>> doubled;
  for (const TRect& r : {TRect{0, 0, 20, 10}, TRect{4, 10, 16, 18}})
    for (int yy = r.Top; yy < r.Bottom; ++yy)
      for (int xx = r.Left; xx < r.Right; ++xx) doubled.insert({xx, yy});
  EXPECT_EQ(watch_.ShapePoints(x, ShapeBounding), doubled);
  EXPECT_EQ(watch_.ShapePoints(x, ShapeInput), doubled);
  WS().PlaceWindow(form_, Placement{TPoint{-3, 5}, TSize{50, 40}});
  // Read before the loop runs again: the move is reported at once and in program pixels, -3 + 50 =
  // 47 and 5 + 40 = 45.
  EXPECT_EQ(events_.Moves.back(), (TRect{-3, 5, 47, 45}));
  Settle();
  EXPECT_EQ(watch_.Geometry(x), (TRect{-6, 10, 94, 90}));
}

TEST_F(Scaled, PicturesAreEnlargedPixelByPixel) {
  DibImage picture{2, 2, {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(12, 34, 56)}};
  events_.OnPaint = [&](Canvas& c) {
    c.FillRect({0, 0, 100, 60}, RGB(250, 240, 230));
    c.DrawBitmap(5, 5, picture);
    c.FillRect({20, 20, 21, 21}, RGB(1, 2, 3));
  };
  ASSERT_NE(Shown(), 0u);
  // The form's corner is at 20, 40 and the picture starts at 2 * 5 = 10 inside it, so it covers 10
  // to 13 both ways. Waiting for 13, 13 means waiting for its last pixel.
  ASSERT_TRUE(PumpUntil([&] { return watch_.ScreenPixel(20 + 13, 40 + 13) == RGB(12, 34, 56); }));
  const TColor want[2][2] = {{RGB(255, 0, 0), RGB(0, 255, 0)}, {RGB(0, 0, 255), RGB(12, 34, 56)}};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      EXPECT_EQ(watch_.ScreenPixel(20 + 10 + x, 40 + 10 + y), want[y / 2][x / 2]) << "no blur";
    }
  // 9 and 14 are the first pixels outside the picture, where the background must be untouched.
  EXPECT_EQ(watch_.ScreenPixel(20 + 9, 40 + 10), RGB(250, 240, 230));
  EXPECT_EQ(watch_.ScreenPixel(20 + 14, 40 + 10), RGB(250, 240, 230));
  for (int y = 40; y < 42; ++y)
    for (int x = 40; x < 42; ++x) EXPECT_EQ(watch_.ScreenPixel(20 + x, 40 + y), RGB(1, 2, 3));
  EXPECT_EQ(watch_.ScreenPixel(20 + 42, 40 + 40), RGB(250, 240, 230));
}

TEST_F(Scaled, ThePointerIsInTheProgramsPixels) {
  ASSERT_NE(Shown(), 0u);
  // Odd numbers on purpose of rounding: 27 / 2 and 49 / 2 go down to 13 and 24. Less the form's
  // corner at 10, 20 that leaves 3, 4 for the click.
  Xdotool({"mousemove", "27", "49"});
  EXPECT_TRUE(PumpUntil([] { return WS().CursorPos() == TPoint{13, 24}; }));
  Xdotool({"click", "1"});
  ASSERT_TRUE(PumpUntil([&] {
    for (const MouseReport& m : events_.Mouse)
      if (m.Kind == MouseReport::Down) return true;
    return false;
  }));
  for (const MouseReport& m : events_.Mouse)
    if (m.Kind == MouseReport::Down) {
      EXPECT_EQ((TPoint{m.X, m.Y}), (TPoint{3, 4}));
    }
}

TEST_F(Scaled, TextIsMeasuredAtItsDrawnSize) {
  TFontSpec font;
  font.Height = -11;
  const TSize size = WS().MeasureText("Flonkie", font);
  // A size left in screen pixels would be about twice as large and break the upper limit.
  EXPECT_GE(size.cy, 11) << "in the program's pixels: about what it is at 1";
  EXPECT_LE(size.cy, 16);
}

}  // namespace
