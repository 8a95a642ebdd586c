// The scaling factor's rule and the conversions between the program's pixels and the X
// server's; pure, so no display is needed.
#include "platform/x11/scaling.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/common/picture.h"

namespace {

TEST(Scaling, FactorForDpi) {
  const struct {
    double dpi;
    int factor;
  } cases[] = {{0, 1},   {-5, 1},  {72, 1},  {96, 1},  {143.9, 1}, {144, 2},
               {192, 2}, {239, 2}, {240, 3}, {288, 3}, {336, 4},   {5000, kMaxScale}};
  for (const auto& c : cases) EXPECT_EQ(ScaleForDpi(c.dpi), c.factor) << c.dpi;
}

TEST(Scaling, WhichSourceDecides) {
  const TSize fullHd{1920, 1080};
  // 1920 * 25.4 / 254 = 192.
  const TSize dense{254, 143};  // 1920 x 1080 on 254 x 143 mm: 192 dpi
  const TSize plain{508, 286};  // 96 dpi
  // The sources stand in order of rank: the override, GDK_SCALE, Xft.dpi, then the monitor's size
  // in pixels and millimetres. The first usable one decides, even when it says 1. An unusable one
  // passes the choice on, and a bad override alone leaves an error. GDK_SCALE is cut to the
  // largest factor, while an override beyond it is refused. Some monitor sizes must not be
  // believed: 160 x 90 mm would mean about 305 dpi and a factor of 3, yet 1 is expected.
  const struct {
    const char* what;
    ScaleSources sources;
    int factor;
    bool error;
  } cases[] = {
      {"nothing known", {}, 1, false},
      {"the override", {"2", "3", "288", fullHd, dense}, 2, false},
      {"the override at 1 beats everything", {"1", "2", "192", fullHd, dense}, 1, false},
      {"an empty override is no override", {"", "3", nullptr, fullHd, plain}, 3, false},
      {"a bad override is named and passed over", {"2x", "3", nullptr, fullHd, plain}, 3, true},
      {"an override out of range", {"9", nullptr, nullptr, fullHd, plain}, 1, true},
      {"an override of 0", {"0", nullptr, "192", fullHd, plain}, 2, true},
      {"a negative override", {"-2", nullptr, nullptr, fullHd, dense}, 2, true},
      {"GDK_SCALE", {nullptr, "2", "96", fullHd, plain}, 2, false},
      {"GDK_SCALE beyond the largest factor", {nullptr, "20", nullptr, fullHd, plain}, 8, false},
      {"a bad GDK_SCALE is passed over quietly", {nullptr, "1.5", "192", fullHd, plain}, 2, false},
      {"Xft.dpi", {nullptr, nullptr, "192", fullHd, plain}, 2, false},
      {"Xft.dpi of 96 beats a dense monitor", {nullptr, nullptr, "96", fullHd, dense}, 1, false},
      {"Xft.dpi with a fraction", {nullptr, nullptr, "239.5", fullHd, plain}, 2, false},
      {"a bad Xft.dpi is passed over", {nullptr, nullptr, "high", fullHd, dense}, 2, false},
      {"the monitor's size", {nullptr, nullptr, nullptr, fullHd, dense}, 2, false},
      {"a monitor of 96 dpi", {nullptr, nullptr, nullptr, fullHd, plain}, 1, false},
      {"a monitor that gives no size", {nullptr, nullptr, nullptr, fullHd, {0, 0}}, 1, false},
      {"the same in centimetres", {nullptr, nullptr, nullptr, fullHd, {160, 90}}, 1, false},
      {"a monitor that gives its shape for its size",
       {nullptr, nullptr, nullptr, fullHd, {16, 9}},
       1,
       false},
      {"dense one way only", {nullptr, nullptr, nullptr, fullHd, {254, 286}}, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ScaleChoice choice = ChooseScale(c.sources);
    EXPECT_EQ(choice.Factor, c.factor);
    EXPECT_EQ(!choice.Error.empty(), c.error) << choice.Error;
    if (c.error) {
      // The message has to quote the rejected text. The rows with an error all set an override, so
      // the pointer is not null here.
      EXPECT_NE(choice.Error.find(c.sources.Override), std::string::npos);
    }
  }
}

TEST(Scaling, ScreenPointsBothWays) {
  // To the device a point is multiplied by the factor and then moved by the primary monitor's
  // corner: -5 * 2 + 3840 = 3830 and 7 * 2 + 100 = 114. Points left of or above that monitor are
  // negative for the program.
  const struct {
    TRect primary;
    int factor;
    TPoint program, device;
  } cases[] = {
      {{0, 0, 1024, 768}, 1, {10, 20}, {10, 20}},
      {{1024, 0, 2048, 768}, 1, {10, 20}, {1034, 20}},
      {{1024, 0, 2048, 768}, 1, {-1034, -20}, {-10, -20}},
      {{0, 0, 3840, 2160}, 2, {10, 20}, {20, 40}},
      {{3840, 100, 7680, 2260}, 2, {-5, 7}, {3830, 114}},
      {{0, 0, 3840, 2160}, 3, {-1, -1}, {-3, -3}},
  };
  for (const auto& c : cases) {
    const ScreenMap map(c.primary, c.factor);
    EXPECT_EQ(map.ToDevice(c.program), c.device);
    EXPECT_EQ(map.ToLogical(c.device), c.program);
  }
  // A device pixel between two program pixels belongs to the one it lies in.
  const ScreenMap two({100, 0, 1100, 800}, 2);
  EXPECT_EQ(two.ToLogical(TPoint{103, 5}), (TPoint{1, 2}));
  // 99 - 100 = -1, and half of that rounds down to -1. Rounding towards zero would put it into
  // pixel 0, on the wrong side of the edge.
  EXPECT_EQ(two.ToLogical(TPoint{99, -1}), (TPoint{-1, -1}));
  EXPECT_EQ(two.ToDevice(TRect{0, 0, kPicture.cx, kPicture.cy}),
            (TRect{100, 0, 100 + 2 * kPicture.cx, 2 * kPicture.cy}));
  EXPECT_EQ(two.Size(), (TSize{500, 400}));
  EXPECT_EQ(ScreenMap({0, 0, 1025, 769}, 2).Size(), (TSize{512, 384})) << "no partial pixel";
}

// A conversion stops being exact when a result leaves the 32-bit range and is clamped. With the
// corner at 10, kMax + 10 becomes kMax and comes back as kMax - 10. The same kMax with the corner
// at 0 is exact.
TEST(Scaling, AnExactConversionIsOneThatComesBack) {
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  const struct {
    TRect primary;
    int factor;
    TRect program;
    bool exact;
  } cases[] = {
      {{0, 0, 1024, 768}, 1, {10, 20, 210, 160}, true},
      {{1024, 100, 2048, 868}, 1, {-1034, -20, -10, 5}, true},
      {{3840, 100, 7680, 2260}, 2, {-5, 7, 300, 200}, true},
      {{0, 0, 1024, 768}, 1, {kMax - 100, 0, kMax, 10}, true},
      {{10, 0, 1034, 768}, 1, {kMax - 100, 0, kMax, 10}, false},
      {{-10, 0, 1014, 768}, 1, {kMin, 0, 5, 10}, false},
      {{0, 0, 3840, 2160}, 3, {0, 0, kMax / 2, 10}, false},
  };
  for (const auto& c : cases) {
    const ScreenMap map(c.primary, c.factor);
    TRect device;
    EXPECT_EQ(map.ToDeviceExactly(c.program, device), c.exact);
    // The rectangle is filled in even when the answer is false, with the same clamped values
    // ToDevice gives.
    EXPECT_EQ(device, map.ToDevice(c.program));
    if (c.exact) {
      EXPECT_EQ(map.ToLogical(device), c.program);
    } else {
      EXPECT_NE(map.ToLogical(device), c.program);
    }
  }
}

TEST(Scaling, LengthsAndTheirLimits) {
  const ScreenMap one({0, 0, 800, 600}, 1);
  const ScreenMap three({0, 0, 800, 600}, 3);
  for (int v : {-7, 0, 1, kPicture.cx}) {
    EXPECT_EQ(one.Scale(v), v);
    EXPECT_EQ(one.Unscale(v), v);
    EXPECT_EQ(one.UnscaleUp(v), v);
  }
  EXPECT_EQ(three.Scale(TRect{1, 2, 3, 4}), (TRect{3, 6, 9, 12}));
  // Unscale rounds down and UnscaleUp rounds up, below zero as well: 8 / 3 gives 2 or 3, and -1 /
  // 3 gives -1 or 0.
  EXPECT_EQ(three.Unscale(8), 2);
  EXPECT_EQ(three.UnscaleUp(8), 3) << "measured text gets room for all of it";
  EXPECT_EQ(three.UnscaleUp(9), 3);
  EXPECT_EQ(three.Unscale(-1), -1);
  EXPECT_EQ(three.UnscaleUp(-1), 0);
  EXPECT_EQ(three.Scale(INT32_MAX), INT32_MAX) << "clamped, not wrapped";
  EXPECT_EQ(three.ToDevice(TPoint{INT32_MIN, 0}).X, INT32_MIN);
  // A factor outside the range is pulled to its nearest end and not refused.
  EXPECT_EQ(ScreenMap({0, 0, 10, 10}, 0).Factor(), 1);
  EXPECT_EQ(ScreenMap({0, 0, 10, 10}, 99).Factor(), kMaxScale);
}

// The X protocol carries a position as a signed and a size as an unsigned 16-bit number. Both
// edges are clamped to -32768 to 32767 and the size is taken afterwards, so an edge within the
// range stays put: -40000 to 10 becomes -32768 with a width of 10 + 32768 = 32778. Clamping the
// position but keeping the width of 40010 would move the right edge to 7242. The widest result,
// 32767 + 32768 = 65535, still fits. A rectangle wholly outside, or with its edges swapped, gets
// size 0.
TEST(Scaling, ProtocolRectanglesClampBothEdges) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const struct {
    const char* what;
    TRect device;
    ProtocolRect sent;
  } cases[] = {
      {"inside the range", {10, 20, 30, 60}, {10, 20, 20, 40}},
      {"cut off on the left only", {-40000, 0, 10, 5}, {-32768, 0, 32778, 5}},
      {"cut off at the top only", {0, -40000, 5, 10}, {0, -32768, 5, 32778}},
      {"cut off on the right", {0, 0, 100000, 10}, {0, 0, 32767, 10}},
      {"cut off on both sides", {-40000, -40000, 40000, 40000}, {-32768, -32768, 65535, 65535}},
      {"the whole 32-bit range", {kMin, kMin, kMax, kMax}, {-32768, -32768, 65535, 65535}},
      {"wholly beyond the right", {40000, 0, 50000, 10}, {32767, 0, 0, 10}},
      {"wholly beyond the left", {-50000, 0, -40000, 10}, {-32768, 0, 0, 10}},
      {"edges the wrong way round", {30, 10, 10, 5}, {30, 10, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ToProtocol(c.device), c.sent);
  }
  // Scaled first, as an outline is: a factor of 2 takes -20000 beyond the range.
  const ScreenMap map({0, 0, 1920, 1080}, 2);
  EXPECT_EQ(ToProtocol(map.Scale(TRect{-20000, 0, 5, 5})), (ProtocolRect{-32768, 0, 32778, 10}));
}

}  // namespace
