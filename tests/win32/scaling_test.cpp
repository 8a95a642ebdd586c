// The factor's rule on Windows and a frame's conversions between the program's pixels and
// the screen's; pure, so nothing is drawn.
#include "platform/win32/scaling.h"

#include <gtest/gtest.h>

namespace {

TEST(Scaling, FactorFromTheOverrideElseTheSystemsDpi) {
  const struct {
    const char* override;
    int dpi;
    int factor;
    bool error;
  } cases[] = {
      {nullptr, 96, 1, false},  {nullptr, 120, 1, false}, {nullptr, 144, 2, false},
      {nullptr, 192, 2, false}, {nullptr, 240, 3, false}, {nullptr, 0, 1, false},
      {"", 192, 2, false},      {"1", 192, 1, false},     {"3", 96, 3, false},
      {"2x", 192, 2, true},     {"9", 96, 1, true},       {"0", 144, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.override ? c.override : "(unset)") + " at " + std::to_string(c.dpi));
    const ScaleChoice choice = ChooseScale(c.override, c.dpi);
    EXPECT_EQ(choice.Factor, c.factor);
    EXPECT_EQ(!choice.Error.empty(), c.error) << choice.Error;
  }
}

TEST(Scaling, AFrameIsTheScreensAroundAScaledClientArea) {
  const TRect caption{3, 22, 3, 3};  // a tool window's frame on the screen
  const struct {
    const char* what;
    int factor;
    TRect native;
    TRect outer;     // in the program's pixels
    TRect insets;    // what the form is told
    TRect expected;  // on the screen
  } cases[] = {
      {"no frame at 1", 1, {}, {10, 20, 227, 234}, {}, {10, 20, 227, 234}},
      {"no frame at 2", 2, {}, {10, -20, 227, 194}, {}, {20, -40, 454, 388}},
      {"a frame at 1", 1, caption, {0, 0, 200, 100}, caption, {0, 0, 200, 100}},
      // The client area 196 x 87 becomes 392 x 174; the frame stays the system's own.
      {"a frame at 2", 2, caption, {0, 0, 200, 100}, {2, 11, 2, 2}, {1, 0, 399, 199}},
      {"a frame at 3", 3, caption, {-5, 4, 95, 54}, {1, 8, 1, 1}, {-15, 14, 285, 162}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ScreenMap map(TRect{}, c.factor);
    const TRect insets = LogicalInsets(map, c.native);
    EXPECT_EQ(insets, c.insets);
    const FrameScale frame{map, insets, c.native};
    const TPoint at = frame.DevicePosition(TPoint{c.outer.Left, c.outer.Top});
    const TSize size = frame.DeviceSize(TSize{c.outer.Width(), c.outer.Height()});
    const TRect device{at.X, at.Y, at.X + size.cx, at.Y + size.cy};
    EXPECT_EQ(device, c.expected);
    EXPECT_EQ(frame.LogicalOuter(device), c.outer) << "and back";
  }
}

TEST(Scaling, AFrameTooSmallForItsInsetsGetsNoClientArea) {
  const ScreenMap map(TRect{}, 2);
  const TRect native{3, 22, 3, 3};
  const FrameScale frame{map, LogicalInsets(map, native), native};
  EXPECT_EQ(frame.DeviceSize(TSize{2, 5}), (TSize{6, 25}));
}

}  // namespace
