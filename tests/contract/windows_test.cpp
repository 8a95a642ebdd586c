// Windows on every backend: bounds and the position flags, showing, hiding and
// activation, outlines, the pointer's shape and text measuring.
#include <climits>

#include "platform/winapi.h"
#include "tests/contract/fixture.h"

namespace {

// Through the facade: its flags decoded into a placement, which each backend applies.
TEST_F(ContractWindows, SetWindowPosHonoursItsFlags) {
  using namespace Windows;
  // The start is 200 by 120 at (100, 80). The expected bounds are edges, not sizes: moving to
  // (150, 90) with 120 by 60 gives right 270 and bottom 150, while NoMove with that size gives 220
  // and 140.
  const TRect start{100, 80, 300, 200};
  // Keeps stacking and activation out of the rows that are not about them. Only the last row drops
  // it, and it is the only one that expects an activation.
  constexpr DWORD kQuiet = SWP_NOZORDER | SWP_NOACTIVATE;
  const struct {
    const char* what;
    bool shownBefore;
    std::int32_t x, y, cx, cy;
    std::uint32_t flags;
    TRect bounds;
    bool shown, activated;
  } cases[] = {
      {"move and size", true, 150, 90, 120, 60, kQuiet, {150, 90, 270, 150}, true, false},
      {"NoMove keeps the place",
       true,
       5,
       5,
       120,
       60,
       kQuiet | SWP_NOMOVE,
       {100, 80, 220, 140},
       true,
       false},
      {"NoSize keeps the size",
       true,
       20,
       30,
       1,
       1,
       kQuiet | SWP_NOSIZE,
       {20, 30, 220, 150},
       true,
       false},
      {"NoMove and NoSize change neither", true, 1, 2, 3, 4, kQuiet | SWP_NOMOVE | SWP_NOSIZE,
       start, true, false},
      {"off the screen's left and top",
       true,
       -50,
       -40,
       200,
       120,
       kQuiet,
       {-50, -40, 150, 80},
       true,
       false},
      {"HideWindow hides", true, 0, 0, 0, 0, kQuiet | SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW,
       start, false, false},
      {"ShowWindow shows at the new place",
       false,
       40,
       50,
       90,
       70,
       SWP_SHOWWINDOW | kQuiet,
       {40, 50, 130, 120},
       true,
       false},
      {"both show and hide: a shown window hides", true, 0, 0, 0, 0,
       kQuiet | SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_HIDEWINDOW, start, false, false},
      {"both show and hide: a hidden window shows", false, 0, 0, 0, 0,
       kQuiet | SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_HIDEWINDOW, start, true, false},
      {"without NoActivate it activates", true, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE, start, true,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingEvents& events = Heard();
    const probe::Seen w = Form(start, &events);
    if (c.shownBefore) {
      // Shown without activation, because the checks below take any activation as the work of
      // SetWindowPos.
      WS().ShowWindow(w.Handle, ShowCommand::ShowNoActivate);
      ASSERT_TRUE(probe::PumpUntil([&] { return probe::Shown(w); }));
    }
    // Drops reports from creating and showing the window, so those left come from the call under
    // test.
    events.Moves.clear();
    ASSERT_TRUE(SetWindowPos(w.Handle, HWND_TOP, c.x, c.y, c.cx, c.cy, c.flags));
    // Reported at once when the bounds change; Win32 stays quiet when they do not.
    if (c.bounds != start) {
      ASSERT_FALSE(events.Moves.empty()) << "reported at once";
    }
    // A report is optional when the bounds stay the same, but if there is one, the last must carry
    // the final bounds.
    if (!events.Moves.empty()) {
      EXPECT_EQ(events.Moves.back(), c.bounds);
    }
    EXPECT_EQ(events.Activations > 0, c.activated);
    EXPECT_EQ(WS().ActiveWindow() == w.Handle, c.activated);
    // A window system may show or hide with a delay, so the state is awaited and not read once.
    EXPECT_EQ(probe::PumpUntil([&] { return probe::Shown(w) == c.shown; }), true);
    // Bounds are compared only for a shown window, because a probe may find no window to measure
    // while it is hidden.
    if (c.shown) {
      EXPECT_EQ(probe::Bounds(w), c.bounds);
    }
  }
}

TEST_F(ContractWindows, ShowHideAndActivate) {
  // A recorder of its own for b keeps its activations apart from those of a, which are read from
  // events_.
  RecordingEvents& second = Heard();
  const probe::Seen a = Form({100, 80, 200, 180});
  const probe::Seen b = Form({300, 80, 400, 180}, &second);
  EXPECT_FALSE(probe::Shown(a)) << "hidden until shown";

  WS().ShowWindow(a.Handle, ShowCommand::ShowNoActivate);
  EXPECT_TRUE(probe::PumpUntil([&] { return probe::Shown(a); }));
  EXPECT_EQ(events_.Activations, 0);
  EXPECT_NE(WS().ActiveWindow(), a.Handle);

  WS().ShowWindow(a.Handle, ShowCommand::Hide);
  EXPECT_TRUE(probe::PumpUntil([&] { return !probe::Shown(a); }));
  WS().ShowWindow(a.Handle, ShowCommand::Show);
  EXPECT_TRUE(probe::PumpUntil([&] { return probe::Shown(a); }));
  // At least one, not exactly one, since a backend may report an activation more than once.
  EXPECT_GE(events_.Activations, 1);
  EXPECT_EQ(WS().ActiveWindow(), a.Handle);

  WS().ShowWindow(b.Handle, ShowCommand::ShowNormal);
  EXPECT_TRUE(probe::PumpUntil([&] { return probe::Shown(b); }));
  EXPECT_GE(second.Activations, 1);
  EXPECT_EQ(WS().ActiveWindow(), b.Handle);

  // Showing a has already raised the count, so only growth from here proves that Activate reported
  // something. The window b is active at this point, so a has to take over from it.
  const int before = events_.Activations;
  WS().Activate(a.Handle);
  EXPECT_GT(events_.Activations, before);
  EXPECT_EQ(WS().ActiveWindow(), a.Handle);

  WS().ShowWindow(a.Handle, ShowCommand::Hide);
  EXPECT_TRUE(probe::PumpUntil([&] { return !probe::Shown(a); }));
  EXPECT_NE(WS().ActiveWindow(), a.Handle) << "a hidden window is not the active one";
  EXPECT_TRUE(probe::Shown(b));
}

TEST_F(ContractWindows, OutlinesCutTheWindow) {
  constexpr int kW = 80, kH = 40;
  // The bound is the box written into the region's header, and rects are what the window must be
  // cut to. Only the part inside 80 by 40 can be seen: {-40000, 0, 10, 5} leaves columns 0 to 9 of
  // rows 0 to 4, and the widest case leaves rows 20 and 21 plus columns 5 and 6. Cut to 16 bits,
  // -40000 would wrap to 25536 and land outside the window.
  const struct {
    const char* what;
    std::vector<TRect> rects;
    TRect bound;
  } cases[] = {
      {"a block in banded order",
       {{10, 0, 40, 10}, {0, 10, 60, 30}, {0, 30, 20, 40}, {30, 30, 60, 40}},
       {0, 0, 60, 40}},
      {"rectangles out of order make their union",
       {{0, 20, 30, 30}, {0, 0, 10, 25}, {20, 0, 30, 10}},
       {0, 0, 30, 30}},
      {"an empty one shows nothing", {}, {0, 0, 0, 0}},
      {"from far off the left to inside", {{-40000, 0, 10, 5}}, {-40000, 0, 10, 5}},
      {"beyond 16 bits on both sides", {{-70000, 10, 70000, 12}}, {-70000, 10, 70000, 12}},
      {"the widest there is",
       {{INT_MIN, 20, INT_MAX, 22}, {5, INT_MIN, 7, INT_MAX}},
       {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const probe::Seen w = Form({100, 80, 100 + kW, 80 + kH});
    const RegionHandle rgn = WS().ExtCreateRegion(RgnBlock(c.rects, c.bound));
    ASSERT_NE(rgn, 0u);
    // The outline is set while the window is still hidden, so it must survive being shown. In
    // user32 a successful SetWindowRgn takes ownership of the region, so the test does not delete
    // it afterwards.
    WS().SetWindowRgn(w.Handle, rgn, true);
    WS().ShowWindow(w.Handle, ShowCommand::ShowNoActivate);
    ASSERT_TRUE(probe::PumpUntil([&] { return probe::Shown(w); }));
    const std::optional<std::vector<TRect>> outline = probe::Outline(w);
    // The empty case depends on this difference: an outline with no rectangles shows nothing,
    // while no outline means the whole window.
    ASSERT_TRUE(outline.has_value()) << "no outline at all";
    // The rectangles are not compared directly, because a window system may split, merge or
    // reorder them and still describe the same area.
    EXPECT_EQ(Points(*outline, kW, kH), Points(c.rects, kW, kH));

    WS().SetWindowRgn(w.Handle, 0, true);
    probe::Settle();
    EXPECT_FALSE(probe::Outline(w).has_value()) << "none: the whole window again";
  }
}

TEST_F(ContractWindows, MalformedRegionDataMakesNoRegion) {
  // The unchanged block must be accepted first, so that each refusal below can be put down to the
  // one change made to it.
  const std::vector<std::uint8_t> block = RgnBlock({{0, 0, 10, 10}}, {0, 0, 10, 10});
  const RegionHandle good = WS().ExtCreateRegion(block);
  EXPECT_NE(good, 0u);
  WS().DeleteRegion(good);
  // Each row overwrites one byte and then sets the length. A count of 2 needs 32 + 2 * 16 = 64
  // bytes while the block has data for one rectangle. The last row writes the 32 that dwSize
  // already holds, so only its length of 31, one byte short of the header, is at fault.
  const struct {
    const char* what;
    std::size_t at;
    std::uint8_t byte;
    std::size_t size;
  } cases[] = {{"dwSize 33", 0, 33, block.size()},
               {"iType 2", 4, 2, block.size()},
               {"more rectangles than bytes", 8, 2, block.size()},
               {"cut short", 0, 32, 31}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bad = block;
    bad[c.at] = c.byte;
    bad.resize(c.size);
    EXPECT_EQ(WS().ExtCreateRegion(bad), 0u);
  }
}

TEST_F(ContractWindows, PointerShapeShowsOverTheWindow) {
  const probe::Seen w = Form({200, 200, 400, 300});
  WS().ShowWindow(w.Handle, ShowCommand::ShowNoActivate);
  ASSERT_TRUE(probe::PumpUntil([&] { return probe::Shown(w); }));
  using P = PointerShape;
  // One window goes through all the shapes, so each must replace the one before. Default follows
  // Hidden, which checks that the pointer comes back. The point (100, 50) is the middle of the 200
  // by 100 window.
  for (const P shape : {P::Hand, P::IBeam, P::Cross, P::SizeAll, P::Arrow, P::Hidden, P::Default}) {
    SCOPED_TRACE(static_cast<int>(shape));
    WS().SetPointerShape(w.Handle, shape);
    EXPECT_TRUE(probe::PointerBecomes(w, {100, 50}, shape));
  }
}

TEST(ContractText, MeasuringIsNonZeroAndGrowsWithTheText) {
  for (const bool bold : {false, true}) {
    SCOPED_TRACE(bold ? "bold" : "plain");
    TFontSpec font;
    font.Bold = bold;
    // The text mixes letters, digits, a dot and spaces, and every prefix of it is measured. The
    // eighth prefix ends in a space, so trailing spaces must count towards the width.
    const std::string text = "Flonkie v1.05 W";
    const TSize one = WS().MeasureText(text.substr(0, 1), font);
    EXPECT_GT(one.cx, 0);
    EXPECT_GT(one.cy, 0);
    // Starting from 0 puts the first character under the same rule: each prefix must be strictly
    // wider than the last.
    std::int32_t last = 0;
    for (std::size_t n = 1; n <= text.size(); ++n) {
      const TSize size = WS().MeasureText(text.substr(0, n), font);
      EXPECT_GT(size.cx, last) << "longer by " << text[n - 1];
      // The height must be that of the line and not of the glyphs, so every prefix matches the
      // first letter's.
      EXPECT_EQ(size.cy, one.cy) << "one line";
      last = size.cx;
    }
    // Only the width of an empty text is fixed, at 0; its height is left to the backend.
    EXPECT_EQ(WS().MeasureText("", font).cx, 0);
  }
}

}  // namespace
