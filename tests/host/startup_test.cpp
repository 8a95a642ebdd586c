// The whole program on the headless backend: start-up, the guard, the drift and every way out.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

#include "app/Flonk_U.h"
#include "platform/bitmap.h"
#include "platform/headless/headless.h"
#include "platform/rgndata.h"
#include "tests/common/picture.h"
#include "tests/host/program.h"

namespace {

// The result still has its four-byte length in front, which must be skipped before parsing.
std::vector<std::uint8_t> ShippedBlock() {
  std::ifstream in(FLONKIE_SOURCE_DIR "/resources/FLONKREGION.rgn", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

using Startup = ProgramTest;

// The window of the picture's size with its corner at (x, y).
TRect PictureAt(std::int32_t x, std::int32_t y) { return {x, y, x + kPicture.cx, y + kPicture.cy}; }

TEST_F(Startup, ShowsShapedTopmostWindowAtRandomPlaceAndHidesTaskbarButton) {
  // The window is copied inside the step because all windows are gone by the time Run returns.
  HeadlessWindow seen;
  bool appWindowVisible = true;
  const int code = Run({[&] {
    seen = h.Window(Mascot());
    appWindowVisible = h.Window(Application->Handle()).Visible;
  }});
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(seen.Visible);
  EXPECT_TRUE(seen.Params.Topmost);
  EXPECT_FALSE(seen.Params.Frame);
  EXPECT_EQ(seen.Params.Owner, 1u);  // the application window, created first
  EXPECT_EQ(seen.Text, "Flonkie");
  EXPECT_FALSE(appWindowVisible) << "activation must hide the application window";
  EXPECT_EQ(seen.Bounds.Width(), kPicture.cx);
  EXPECT_EQ(seen.Bounds.Height(), kPicture.cy);
  EXPECT_GE(seen.Bounds.Left, 0);
  // The bound is exclusive: the left edge is drawn from 0 up to one less than the free width.
  EXPECT_LT(seen.Bounds.Left, 1024 - kPicture.cx);
  EXPECT_GE(seen.Bounds.Top, 0);
  EXPECT_LT(seen.Bounds.Top, 768 - kPicture.cy);
  ASSERT_TRUE(seen.RegionSet);
  ASSERT_TRUE(seen.Region.has_value());
  const std::vector<std::uint8_t> block = ShippedBlock();
  const auto expected = ParseRgnData(std::span(block).subspan(4));
  ASSERT_TRUE(expected);
  EXPECT_EQ(seen.Region->Rects, expected->Rects);
  EXPECT_TRUE(Speed == 2 || Speed == 3);
}

TEST_F(Startup, OrderOfStartUpSteps) {
  Run({});
  // Gives the index of the first log line with that prefix. A step that was never logged gives the
  // log's size, so it cannot come before anything.
  const auto at = [&](std::string_view prefix) {
    return std::find_if(h.Log.begin(), h.Log.end(),
                        [&](auto& l) { return l.rfind(prefix, 0) == 0; }) -
           h.Log.begin();
  };
  // The outline is read before the window exists, the timer runs before both,
  // and the window is shown only by the message loop.
  EXPECT_LT(at("StartTimer 100"), at("ExtCreateRegion"));
  EXPECT_LT(at("ExtCreateRegion"), at("CreateFormWindow TF_Flonkie"));
  EXPECT_LT(at("CreateFormWindow TF_Flonkie"), at("SetWindowRgn"));
  EXPECT_LT(at("SetWindowRgn"), at("ShowWindow"));
  EXPECT_EQ(CountLog("ExtCreateRegion"), 1u) << "the outline is built once per run";
}

TEST_F(Startup, EachTickMovesUpRightBySpeedWithOneBoundsCallAndNothingElse) {
  std::vector<TRect> positions;
  std::size_t logBefore = 0, logAfter = 0;
  WindowHandle mascot = 0;
  std::vector<std::function<void()>> steps;
  for (int i = 0; i < 5; ++i)
    steps.push_back([&] {
      mascot = Mascot();
      // Each position is taken before its own tick, so five steps give four differences. The
      // effect of the fifth tick is checked through the last placement call below.
      positions.push_back(h.Window(Mascot()).Bounds);
      // Both log sizes are overwritten at every step, so the check after the run is about the last
      // tick.
      logBefore = h.Log.size();
      Tick();
      logAfter = h.Log.size();
    });
  Run(steps);
  ASSERT_EQ(positions.size(), 5u);
  for (std::size_t i = 1; i < positions.size(); ++i) {
    EXPECT_EQ(positions[i].Left - positions[i - 1].Left, Speed);
    // Screen y grows downwards, so moving up takes Speed away.
    EXPECT_EQ(positions[i].Top - positions[i - 1].Top, -Speed);
  }
  EXPECT_EQ(logAfter - logBefore, 1u) << "a tick is one placement";
  ASSERT_FALSE(h.PosCalls.empty());
  const PosCall& last = h.PosCalls.back();
  const TPoint next{positions.back().Left + Speed, positions.back().Top - Speed};
  // The placement carries the picture's size as well as the new corner.
  EXPECT_EQ(last, (PosCall{mascot, {next, kPicture}}));
}

// The About box is made at start-up and stays hidden; its link polls all the same and
// switches its colours, unseen, as the cursor crosses where it would be.
TEST_F(Startup, TheHiddenAboutBoxsLinkSwitchesAsTheCursorPasses) {
  struct Seen {
    bool aboutShown;
    TColor font, back;
  };
  std::vector<Seen> seen;
  Run({[&] {
    TJotActiveLabel& link = *F_About->AL_URL;
    const TPoint on = link.ClientToScreen({link.Width() / 2, link.Height() / 2});
    // Just under the label, so the pointer is outside by height only.
    const TPoint below = link.ClientToScreen({link.Width() / 2, link.Height() + 1});
    for (const TPoint at : {on, below, on, TPoint{0, 0}}) {
      h.Cursor = at;
      // Moving the cursor sends no event to the link. Advancing the virtual clock is what gives
      // its polling a chance to notice.
      h.Advance(100);
      seen.push_back({F_About->Visible(), link.Font().Color, link.Color()});
    }
  }});
  ASSERT_EQ(seen.size(), 4u);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    // The points alternate: indexes 0 and 2 are on the link, 1 and 3 are off it. Coming back to it
    // shows that the switch works repeatedly.
    const bool over = i % 2 == 0;
    EXPECT_FALSE(seen[i].aboutShown);
    EXPECT_EQ(seen[i].font, over ? clBlue : clWindowText);
    EXPECT_EQ(seen[i].back, over ? clBlack : clBtnFace);
  }
}

TEST_F(Startup, EachTickGivesTheWindowThePicturesSizeAgain) {
  TRect after;
  Run({[&] {
    // This makes the window 300 by 350.
    h.Window(Mascot()).Events->WsMoved({100, 300, 400, 650});  // resized from outside
    Tick();
    after = h.Window(Mascot()).Bounds;
  }});
  EXPECT_EQ(after.Width(), kPicture.cx);
  EXPECT_EQ(after.Height(), kPicture.cy);
}

TEST_F(Startup, MascotWindowShowsExactlyThePictureFromItsCorner) {
  HeadlessPicture shown;
  // Rendering has to happen while the program runs, since its windows are destroyed at the end.
  Run({[&] { shown = h.Render(Mascot()); }});
  const auto bytes = h.ResourceData("FLONKIE", "BMP");
  ASSERT_TRUE(bytes);
  const std::optional<DibImage> picture = DecodeBmp(*bytes);
  ASSERT_TRUE(picture);
  ASSERT_EQ(shown.Width, picture->Width);
  ASSERT_EQ(shown.Height, picture->Height);
  // Anything else on top (the drag label's text, the form's colour) shows as a difference.
  std::size_t differing = 0;
  // Differences are counted so that a wrong picture gives one failure with a total, not one for
  // every pixel.
  for (std::int32_t y = 0; y < shown.Height; ++y)
    for (std::int32_t x = 0; x < shown.Width; ++x)
      if (shown.At(x, y) != picture->Pixel(x, y)) ++differing;
  EXPECT_EQ(differing, 0u);
}

// Each start is seeded from the clock: a start's place and speed follow from its seed alone.
TEST_F(Startup, EveryStartDrawsItsSpeedAndPlaceFromTheClock) {
  struct Start {
    std::int32_t left, top, speed;
    bool operator==(const Start&) const = default;
  };
  // Runs the whole program once for each seed. The reset comes first because it would otherwise
  // carry over the state of the run before, and the screen and seed are set after it.
  const auto start = [&](std::uint64_t seed) {
    ResetHeadless();
    h.Screen = {1024, 300};  // room for far more left edges than top edges
    h.Seed = seed;
    Start s{};
    Run({[&] {
      const TRect before = h.Window(Mascot()).Bounds;
      Tick();
      const TRect after = h.Window(Mascot()).Bounds;
      // The speed is measured from the movement itself and not read from the program's variable.
      s = {before.Left, before.Top, after.Left - before.Left};
      EXPECT_EQ(after.Top - before.Top, -s.speed) << "the same step on both axes";
    }});
    return s;
  };
  std::vector<Start> starts;
  for (std::uint64_t seed = 1; seed <= 40; ++seed)
    starts.push_back(start(seed * 0x9E3779B97F4A7C15u));
  std::set<std::int32_t> speeds, lefts, tops;
  bool leftBeyondTopRange = false, ordersDisagree = false, ordersAgree = false;
  for (const Start& s : starts) {
    speeds.insert(s.speed);
    lefts.insert(s.left);
    tops.insert(s.top);
    EXPECT_GE(s.left, 0);
    EXPECT_LE(s.left, 1024 - kPicture.cx - 1);
    EXPECT_GE(s.top, 0);
    EXPECT_LE(s.top, 300 - kPicture.cy - 1);
    // The largest top edge is 300 - height - 1, so a left edge at or above 300 - height could not
    // have been drawn from the height.
    leftBeyondTopRange |= s.left >= 300 - kPicture.cy;
    for (const Start& o : starts) {
      // If both edges came from one draw, a start further left would never be lower down. Finding
      // pairs ordered both ways rules out a fixed link in either direction.
      ordersDisagree |= s.left < o.left && s.top > o.top;
      ordersAgree |= s.left < o.left && s.top < o.top;
    }
  }
  std::set<std::int32_t> range;
  for (std::int32_t s = MinSpeed; s <= MaxSpeed; ++s) range.insert(s);
  EXPECT_EQ(speeds, range) << "every speed of the range, and only those";
  EXPECT_GT(lefts.size(), 20u) << "the left edge varies from start to start";
  EXPECT_GT(tops.size(), 20u) << "so does the top edge";
  EXPECT_TRUE(leftBeyondTopRange) << "the left edge is drawn from the width";
  EXPECT_TRUE(ordersDisagree && ordersAgree) << "left and top are drawn independently";
  EXPECT_EQ(start(1 * 0x9E3779B97F4A7C15u), starts[0]) << "the same clock gives the same start";
}

TEST(TestSeed, ParsesDecimalDigitsOnly) {
  const struct {
    const char* text;
    // The largest accepted number is 2^64 - 1, and one more gives nothing instead of wrapping to
    // 0. A sign, a leading blank, a trailing letter or a hex prefix rejects the whole text.
    std::optional<std::uint64_t> seed;
  } cases[] = {{"0", 0},   {"17", 17}, {"18446744073709551615", UINT64_MAX},
               {"", {}},   {"-1", {}}, {"18446744073709551616", {}},
               {"7x", {}}, {" 7", {}}, {"0x10", {}}};
  for (const auto& c : cases) EXPECT_EQ(ParseSeed(c.text), c.seed) << '"' << c.text << '"';
}

// FLONKIE_TEST_SEED stands in for the clock: the same seed, the same start, whatever the
// clock says; a value that is no number leaves the clock in charge.
TEST_F(Startup, TestSeedStandsInForTheClock) {
  const auto start = [&](std::uint64_t clock) {
    ResetHeadless();
    h.Seed = clock;
    std::pair<TRect, std::uint8_t> s;
    Run({[&] { s = {h.Window(Mascot()).Bounds, Speed}; }});
    return s;
  };
  const auto byClock = start(1), otherClock = start(2);
  // If clocks 1 and 2 gave the same start, the comparisons below would prove nothing. This also
  // stands before setenv, so that stopping here leaves no variable behind.
  ASSERT_NE(byClock, otherClock);
  setenv("FLONKIE_TEST_SEED", "1", 1);
  EXPECT_EQ(start(2), byClock);
  EXPECT_EQ(start(3), byClock);
  setenv("FLONKIE_TEST_SEED", "one", 1);
  // Clock 2 is in charge again, since "one" is not a number.
  EXPECT_EQ(start(2), otherClock);
  // The environment belongs to the whole process, so a seed left set would fix the start of later
  // tests.
  unsetenv("FLONKIE_TEST_SEED");
}

TEST_F(Startup, SecondInstanceEndsWithOneBeforeShowingAnything) {
  // The name is already held, as if another copy were running.
  h.Guards.insert("Flonkie");
  // A normal run ends with 1 too, so it is the empty counts below that tell an early end from a
  // full run.
  EXPECT_EQ(Run({}), 1);
  EXPECT_EQ(CountLog("ShowWindow"), 0u);
  EXPECT_EQ(CountLog("StartTimer"), 0u);
  EXPECT_EQ(CountLog("ExtCreateRegion"), 0u);
  EXPECT_TRUE(h.Boxes.empty());
}

TEST_F(Startup, NameTakenByAnotherKindOfObjectEndsTheProgramSilently) {
  // Here the name exists but does not belong to a guard, and the program must still end without
  // telling the user.
  h.OtherObjects.insert("Flonkie");
  EXPECT_EQ(Run({}), 1);
  EXPECT_EQ(CountLog("ShowWindow"), 0u);
  EXPECT_TRUE(h.Boxes.empty());
}

TEST_F(Startup, GuardOutlivesTheRunUnderTheProgramsOwnName) {
  Run({});
  // The guard is still held after the message loop has ended and the run has returned.
  EXPECT_TRUE(h.Guards.count("Flonkie"));
  EXPECT_FALSE(h.Guards.count("FLONKIE")) << "object names are case-sensitive";
}

TEST_F(Startup, QuitMessageEndsWithOneAndDestroysEverything) {
  EXPECT_EQ(Run({[&] { h.PostQuit(); }}), 1);
  EXPECT_TRUE(h.Windows.empty());
  EXPECT_EQ(h.RunningTimers(), 0u);
  // Nothing may be logged after the end of the process, so all clearing up comes before it.
  EXPECT_EQ(h.Log.back(), "EndProcess 1");
}

TEST_F(Startup, CloseRequestWithoutMenuEndsTheLoopWithOne) {
  EXPECT_EQ(Run({[&] { h.Window(Mascot()).Events->WsCloseRequest(); }}), 1);
}

TEST_F(Startup, ScreenNoLargerThanWindowPlacesAtZero) {
  // The free width is exactly 0 and the free height is negative. Both must place the window at 0
  // without a random draw from an empty range.
  h.Screen = {kPicture.cx, kPicture.cy / 2};  // as wide as the window, lower
  TRect bounds;
  Run({[&] { bounds = h.Window(Mascot()).Bounds; }});
  EXPECT_EQ(bounds.Left, 0);
  EXPECT_EQ(bounds.Top, 0);
}

TEST_F(Startup, ScreenSizeIsReadAfreshAtEveryTick) {
  TRect after;
  Run({[&] {
    h.Window(Mascot()).Events->WsMoved(PictureAt(1000, 300));
    // At 1000 the window is still on a screen 1024 wide, but beyond one 640 wide. Only a width
    // read at this tick makes it wrap, to just outside the left edge.
    h.Screen = {640, 480};
    Tick();
    after = h.Window(Mascot()).Bounds;
  }});
  EXPECT_EQ(after.Left, -kPicture.cx) << "past the new right edge: wraps at once";
}

TEST_F(Startup, DragMovesWindowWhileDriftGoesOn) {
  TRect afterDrag, afterTick;
  Run({[&] {
    HeadlessWindow& w = h.Window(Mascot());
    w.Events->WsMoved(PictureAt(100, 300));
    // The window is grabbed at (50, 60) in its own coordinates, and this point is meant to stay
    // under the cursor.
    w.Events->WsMouseDown(TMouseButton::mbLeft, {ssLeft}, 50, 60);
    EXPECT_EQ(h.Captured, Mascot());
    w.Events->WsMouseMove({ssLeft}, 70, 40);  // cursor moved by (+20, -20) relative to the window
    afterDrag = w.Bounds;
    // The button is still down at this tick, so the drift adds to the dragged position: 120
    // becomes 120 + Speed.
    Tick();
    afterTick = w.Bounds;
    w.Events->WsMouseUp(TMouseButton::mbLeft, {}, 70, 40);
    EXPECT_EQ(h.Captured, 0u);
  }});
  EXPECT_EQ(afterDrag, PictureAt(120, 280));
  EXPECT_EQ(afterTick.Left - afterDrag.Left, Speed);
}

}  // namespace
