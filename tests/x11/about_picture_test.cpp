// The About box's picture on a real X server: the picture stays on the server, so it is
// painted again, right, after the program let its own decoded copy go.
#include <gtest/gtest.h>

#include <optional>

#include "about/AboutBox.h"
#include "platform/bitmap.h"
#include "tests/x11/pointer_watch.h"

namespace {

class AboutPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(watch_.Available()) << "no X display with XFIXES";
    const auto bytes = WS().ResourceData("ABOUT", "BMP");
    ASSERT_TRUE(bytes);
    expected_ = DecodeBmp(*bytes);
    ASSERT_TRUE(expected_);
    Application = new TApplication(nullptr);
    Application->CreateForm(F_About);
  }
  void TearDown() override {
    TComponent::Free(Application);
    Application = nullptr;
    F_About = nullptr;
    SettleBackend();
  }
  // Every 7th pixel of the picture, and its last row and column, as they are on the screen.
  bool OnScreen() const {
    const TPoint at = F_About->IMG->ClientToScreen({0, 0});
    for (std::int32_t y = 0; y < expected_->Height; y += y + 7 < expected_->Height ? 7 : 1)
      for (std::int32_t x = 0; x < expected_->Width; x += x + 7 < expected_->Width ? 7 : 1)
        if (watch_.ScreenPixel(at.X + x, at.Y + y) != expected_->Pixel(x, y)) return false;
    return true;
  }

  PointerWatch watch_;
  std::optional<DibImage> expected_;
};

TEST_F(AboutPicture, IsPaintedAgainFromTheServersCopyAndStillReadsTheSame) {
  F_About->Show();
  ASSERT_TRUE(PumpBackendUntil([&] { return OnScreen(); })) << "first showing";
  // Unmapped, the window loses what it showed; mapped again, it is painted anew.
  F_About->Hide();
  PumpBackendUntil([&] { return !OnScreen(); });
  F_About->Show();
  EXPECT_TRUE(PumpBackendUntil([&] { return OnScreen(); })) << "second showing";
  // What the program reads of its picture is the picture, painted or not.
  EXPECT_EQ(F_About->IMG->Pixel(1, 1), RGB(227, 229, 212));
  const DibImage* bitmap = F_About->IMG->Bitmap();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Pixels, expected_->Pixels);
}

}  // namespace
