// The drift step and the start position, as tables.
#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "app/Flonk_U.h"
#include "app/VarConst.h"
#include "platform/headless/headless.h"
#include "platform/sysutils.h"
#include "tests/common/picture.h"

namespace {

struct DriftCase {
  const char* what;
  TPoint from;
  std::uint8_t speed;
  TPoint to;
  int heightReads;  // the height is read when the top wraps, and only then
};

// A window of the picture's size on a 1024 x 768 screen.
constexpr std::int32_t kW = kPicture.cx, kH = kPicture.cy;
constexpr TSize kScreen{1024, 768};

// One step on a screen of the given size, counting the reads of its height.
TPoint Step(TPoint from, std::uint8_t speed, TSize screen, int& heightReads) {
  return DriftStep(from, speed, kPicture, screen.cx, [&] {
    ++heightReads;
    return screen.cy;
  });
}

TEST(DriftStep, Table) {
  const DriftCase cases[] = {
      {"plain step up and right", {100, 300}, 2, {102, 298}, 0},
      {"speed 3 on both axes", {100, 300}, 3, {103, 297}, 0},
      {"reaching the right edge exactly does not wrap", {1022, 300}, 2, {1024, 298}, 0},
      {"passing it wraps to minus the width, no step added", {1024, 300}, 2, {-kW, 298}, 0},
      {"dropped far right wraps at the next tick", {5000, 300}, 3, {-kW, 297}, 0},
      {"reaching minus the height exactly does not wrap", {100, 2 - kH}, 2, {102, -kH}, 0},
      {"passing it wraps one height below the bottom", {100, -kH}, 2, {102, 768 + kH}, 1},
      {"dropped far above the screen wraps at once", {100, -5000}, 3, {103, 768 + kH}, 1},
      {"both wraps in one tick, independently", {1024, -kH}, 2, {-kW, 768 + kH}, 1},
      {"left of the screen drifts on without wrapping", {-900, 300}, 2, {-898, 298}, 0},
      {"below the screen drifts on without wrapping", {100, 5000}, 2, {102, 4998}, 0},
      {"32-bit wrap-around instead of overflow", {INT_MAX, 300}, 2, {INT_MIN + 1, 298}, 0},
  };
  for (const DriftCase& c : cases) {
    SCOPED_TRACE(c.what);
    int reads = 0;
    EXPECT_EQ(Step(c.from, c.speed, kScreen, reads), c.to);
    EXPECT_EQ(reads, c.heightReads);
  }
}

TEST(DriftStep, UsesTheScreenSizeItIsGiven) {
  int reads = 0;
  EXPECT_EQ(Step({700, 300}, 2, {640, 480}, reads), (TPoint{-kW, 298}));
  EXPECT_EQ(Step({100, -kH - 1}, 2, {640, 480}, reads), (TPoint{102, 480 + kH}));
}

TEST(RandomPlace, StaysInRangeAndUsesZeroWithoutRoom) {
  ResetHeadless();
  Randomize();
  for (int i = 0; i < 200; ++i) {
    const std::int32_t v = RandomPlace(807);
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 807);
  }
  EXPECT_EQ(RandomPlace(0), 0);
  EXPECT_EQ(RandomPlace(-50), 0);
  EXPECT_EQ(RandomPlace(1), 0);
}

// The range is the one the program promises: 2 or 3 pixels a tick. Everything else,
// here and in the black boxes, takes it from the program.
TEST(RandomSpeed, DrawsEachSpeedOfTheRangeAndNoOther) {
  EXPECT_EQ(MinSpeed, 2);
  EXPECT_EQ(MaxSpeed, 3);
  ResetHeadless();
  Randomize();
  std::map<std::int32_t, int> seen;
  for (int i = 0; i < 400; ++i) ++seen[RandomSpeed()];
  ASSERT_EQ(seen.size(), std::size_t{MaxSpeed - MinSpeed + 1u});
  EXPECT_EQ(seen.begin()->first, MinSpeed);
  EXPECT_EQ(seen.rbegin()->first, MaxSpeed);
  const int share = 400 / static_cast<int>(seen.size());
  for (const auto& [speed, count] : seen) EXPECT_GT(count, share / 2) << speed;
}

}  // namespace
