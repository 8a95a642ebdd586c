// The X11 backend's windows, as the X server and other clients see them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "platform/bitmap.h"
#include "platform/widgetset.h"
#include "platform/x11/canvas.h"
#include "platform/x11/x11.h"
#include "platform/x11/x11_widgetset.h"
#include "tests/common/recording_events.h"
#include "tests/x11/observer.h"
#include "tests/x11/pump.h"

namespace {

// An RGNDATA image: the header with its bounds, then the rectangles.
std::vector<std::uint8_t> RgnBlock(const std::vector<TRect>& rects) {
  // The bounds start inside out, so the first rectangle replaces all four sides. An empty list
  // would leave them that way, which is why each caller passes at least one rectangle.
  TRect bound{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (const TRect& r : rects)
    bound = {std::min(bound.Left, r.Left), std::min(bound.Top, r.Top),
             std::max(bound.Right, r.Right), std::max(bound.Bottom, r.Bottom)};
  // The header is eight 32-bit words: its own size of 32 bytes, the type 1 for rectangles, the
  // count, the bytes the rectangles take at 16 each, then the bounds. Four rectangles give a count
  // of 4 and a size of 64, and the whole block is 32 + 64 = 96 bytes.
  std::vector<std::int32_t> words{32,
                                  1,
                                  static_cast<std::int32_t>(rects.size()),
                                  static_cast<std::int32_t>(rects.size() * 16),
                                  bound.Left,
                                  bound.Top,
                                  bound.Right,
                                  bound.Bottom};
  for (const TRect& r : rects) words.insert(words.end(), {r.Left, r.Top, r.Right, r.Bottom});
  // Copied word for word, so the numbers keep the machine's own byte order.
  std::vector<std::uint8_t> bytes(words.size() * 4);
  std::memcpy(bytes.data(), words.data(), bytes.size());
  return bytes;
}

// Turns rectangles into the set of pixels they cover, so two regions compare equal however each is
// cut up. Right and bottom are excluded: {5, 5, 15, 15} gives 100 points. A pixel covered twice is
// in the set once, and an empty rectangle adds nothing.
std::set<std::pair<int, int>> Points(const std::vector<TRect>& rects) {
  std::set<std::pair<int, int>> points;
  for (const TRect& r : rects)
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) points.insert({x, y});
  return points;
}

// Gives each test an application window and a way to make forms that it owns. A test drives the
// forms through their handles and then checks two sides: what the backend reported to the
// RecordingEvents, and what the X server holds according to watch_.
class FormTest : public ::testing::Test {
 protected:
  // When this assertion fails the test body is skipped, but TearDown still runs, with app_ still 0
  // and no forms listed.
  void SetUp() override {
    ASSERT_NE(watch_.display(), nullptr) << "no X display";
    app_ = WS().CreateAppWindow("Backend test", nullptr);
  }
  // Forms go before the application window, because it is their owner. A test that destroys a form
  // itself has to take it out of windows_ first, or it would be destroyed a second time here.
  void TearDown() override {
    for (WindowHandle w : windows_) WS().DestroyWindow(w);
    WS().DestroyWindow(app_);
    Settle();
  }

  // Fills in only what the caller left at its default: an empty class name, and bounds that are
  // all zero, which become a 200 by 120 window at 100, 80. The owner is set to app_ whatever the
  // caller gave. Forms without a recorder of their own share events_, so their counts add up.
  WindowHandle Form(WindowParams params = {}, RecordingEvents* events = nullptr) {
    if (params.ClassName.empty()) params.ClassName = "TBackendTestForm";
    if (params.Bounds == TRect{}) params.Bounds = {100, 80, 300, 200};
    params.Owner = app_;
    const WindowHandle w = WS().CreateFormWindow(params, events ? events : &events_);
    windows_.push_back(w);
    return w;
  }

  // The X window of the only mapped form of this class.
  Window Shown(const std::string& role = "TBackendTestForm") {
    // Stays 0 when the wait ends without a viewable window, so callers assert on the result before
    // they use it. Were several forms of the class mapped, the last one listed would win, so tests
    // that loop destroy each form before they make the next.
    Window found = 0;
    PumpUntil([&] {
      for (Window w : watch_.ByRole(role))
        if (watch_.Viewable(w)) found = w;
      return found != 0;
    });
    return found;
  }

  Observer watch_;
  // Collects for every form made without its own recorder, over the whole test; the counts are not
  // reset in between.
  RecordingEvents events_;
  WindowHandle app_ = 0;
  // What TearDown still has to destroy, in the order it was made.
  std::vector<WindowHandle> windows_;
};

TEST_F(FormTest, NothingIsMappedUntilShownAndTheApplicationWindowNeverIs) {
  const WindowHandle form = Form();
  Settle();
  EXPECT_TRUE(watch_.ByRole("TBackendTestForm").empty()) << "no X window before it shows";
  EXPECT_TRUE(watch_.ByRole("TApplication").empty()) << "a title alone needs no window";
  // Showing the application window must not even create an X window for it, let alone map one: the
  // lookup by role below would find an unmapped one too.
  WS().ShowWindow(app_, ShowCommand::Show);
  Settle();
  EXPECT_TRUE(watch_.ByRole("TApplication").empty());

  WS().ShowWindow(form, ShowCommand::Show);
  const Window x = Shown();
  ASSERT_NE(x, 0u);
  // Showing the first form is what brings the application's X window into being. It stays unmapped
  // and serves only as the leader that the form's WM_CLIENT_LEADER points to.
  const std::vector<Window> apps = watch_.ByRole("TApplication");
  ASSERT_EQ(apps.size(), 1u) << "the form's group leader";
  EXPECT_FALSE(watch_.Viewable(apps[0]));
  EXPECT_EQ(watch_.Text(apps[0], "WM_NAME"), "Backend test");
  EXPECT_EQ(watch_.Longs(x, "WM_CLIENT_LEADER"), std::vector<long>{static_cast<long>(apps[0])});
  // Renamed after the X window exists, so the new title has to reach a live property and not just
  // wait for the window to be made.
  WS().SetCaption(app_, "Renamed");
  Settle();
  EXPECT_EQ(watch_.Text(apps[0], "_NET_WM_NAME"), "Renamed");
}

TEST_F(FormTest, HintsAreOnTheWindowWhenItIsMapped) {
  const struct {
    const char* what;
    bool topmost, frame, tool;
    std::set<std::string> states;
  } cases[] = {
      {"topmost, frameless",
       true,
       false,
       false,
       {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}},
      {"a tool window",
       false,
       true,
       true,
       {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}},
  };
  // Both cases use the class THintForm, so the form of one round must be gone before Shown looks
  // for that of the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WindowParams p;
    p.ClassName = "THintForm";
    p.Caption = "Caf\xE9";  // Windows-1252
    p.Topmost = c.topmost;
    p.Frame = c.frame;
    p.ToolWindow = c.tool;
    const WindowHandle w = Form(p);
    WS().ShowWindow(w, ShowCommand::ShowNoActivate);
    const Window x = Shown("THintForm");
    ASSERT_NE(x, 0u);
    // Compared as a whole set, so a state too many fails just like a missing one. The frameless
    // window is no tool window, yet it too is expected to stay out of the taskbar and the pager.
    EXPECT_EQ(watch_.AtomNames(x, "_NET_WM_STATE"), c.states);
    // The caption goes in as Windows-1252 and must come out as UTF-8: the single byte E9 becomes
    // the pair C3 A9.
    EXPECT_EQ(watch_.Text(x, "_NET_WM_NAME"), "Caf\xC3\xA9");
    EXPECT_EQ(watch_.AtomNames(x, "WM_PROTOCOLS"), std::set<std::string>{"WM_DELETE_WINDOW"});
    const std::vector<long> motif = watch_.Longs(x, "_MOTIF_WM_HINTS");
    ASSERT_EQ(motif.size(), 5u);
    // Bit 2 of the first word says that the decorations word, the third, counts; a zero there asks
    // for no decorations. Both together must hold exactly when the form has no frame. With a
    // frame, either the bit is clear or the word is not zero.
    EXPECT_EQ((motif[0] & 2) != 0 && motif[2] == 0, !c.frame) << "decorations only with a frame";
    Window owner = 0;
    // The call returns zero when the hint is not set, so this also checks that the window without
    // the tool flag is transient for nothing.
    EXPECT_EQ(XGetTransientForHint(watch_.display(), x, &owner) != 0, c.tool);
    EXPECT_EQ(watch_.AtomNames(x, "_NET_WM_WINDOW_TYPE").count("_NET_WM_WINDOW_TYPE_UTILITY"),
              c.tool ? 1u : 0u);
    WS().DestroyWindow(w);
    // Already destroyed, so it leaves the list that TearDown walks.
    windows_.pop_back();
    Settle();
  }
}

TEST_F(FormTest, PlaceWindowTable) {
  const TRect start{100, 80, 300, 200};
  // A part of the placement that is not given keeps its old value. From the start of 200 by 120 at
  // 100, 80, a size of 120 by 60 alone ends at 100 + 120 = 220 and 80 + 60 = 140, and a move to
  // 20, 30 alone ends at 220, 150. A size of 0 by 0 becomes 1 by 1, hence {20, 30, 21, 31}.
  const struct {
    const char* what;
    Placement place;
    TRect bounds;
    bool shown, activated;
  } cases[] = {
      {"move and size", {TPoint{150, 90}, TSize{120, 60}}, {150, 90, 270, 150}, true, false},
      {"size only", {std::nullopt, TSize{120, 60}}, {100, 80, 220, 140}, true, false},
      {"move only, raised",
       {TPoint{20, 30}, std::nullopt, ZOrder::Top},
       {20, 30, 220, 150},
       true,
       false},
      {"off the screen's left and top",
       {TPoint{-50, -40}, TSize{200, 120}},
       {-50, -40, 150, 80},
       true,
       false},
      {"no room for a client: it keeps one pixel",
       {TPoint{20, 30}, TSize{0, 0}},
       {20, 30, 21, 31},
       true,
       false},
      {"hides", {{}, {}, ZOrder::Keep, 0, Visibility::Hide}, start, false, false},
      {"activates", {{}, {}, ZOrder::Keep, 0, Visibility::Keep, true}, start, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingEvents events;
    WindowParams p;
    p.Bounds = start;
    const WindowHandle w = Form(p, &events);
    // Shown without activation, so the count of activations is still 0 when the placement is made
    // and a 1 can only come from the placement.
    WS().ShowWindow(w, ShowCommand::ShowNoActivate);
    ASSERT_NE(Shown(), 0u);
    WS().PlaceWindow(w, c.place);
    // Checked before anything is pumped: the report must come from within PlaceWindow and not wait
    // for the server's answer. It is expected even where the bounds do not change, as when hiding
    // or activating.
    ASSERT_FALSE(events.Moves.empty()) << "reported at once, as Windows does";
    EXPECT_EQ(events.Moves.back(), c.bounds);
    EXPECT_EQ(events.Activations, c.activated ? 1 : 0);
    EXPECT_EQ(WS().ActiveWindow() == w, c.activated);
    Settle();
    // Looked up by role and not through Shown, because a hidden form must have lost its X window
    // altogether, not merely be unmapped.
    const std::vector<Window> xs = watch_.ByRole("TBackendTestForm");
    if (c.shown) {
      ASSERT_EQ(xs.size(), 1u);
      EXPECT_EQ(watch_.Geometry(xs[0]), c.bounds);
    } else {
      EXPECT_TRUE(xs.empty()) << "a hidden form has no X window";
    }
    // Destroyed in each round while its local recorder still exists, and so that the next round
    // finds one window of this class.
    WS().DestroyWindow(w);
    windows_.pop_back();
    Settle();
  }
}

// A frameless window's plain moves and its moves with a new size go out on different
// connections, which the server may take in either order: each waits for the other, so
// the last place asked for is where the window ends, and none comes back as another's.
TEST_F(FormTest, PlainMovesAndResizesInAnyMixEndAtTheLastPlace) {
  // Each last place follows from the parts given before it. In the third case the size 90 by 90
  // stays when the last move goes to 210, 110, so the window ends at 300, 200.
  const struct {
    const char* what;
    std::vector<Placement> places;
    TRect last;
  } cases[] = {
      {"moves, then a resize",
       {{TPoint{110, 90}}, {TPoint{120, 95}}, {TPoint{10, 20}, TSize{150, 90}}},
       {10, 20, 160, 110}},
      {"a resize, then moves",
       {{TPoint{30, 40}, TSize{120, 70}}, {TPoint{33, 43}}, {TPoint{36, 46}}},
       {36, 46, 156, 116}},
      {"a size alone between moves",
       {{TPoint{200, 100}}, {std::nullopt, TSize{90, 90}}, {TPoint{210, 110}}},
       {210, 110, 300, 200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingEvents events;
    const WindowHandle w = Form({}, &events);
    WS().ShowWindow(w, ShowCommand::ShowNoActivate);
    const Window x = Shown();
    ASSERT_NE(x, 0u);
    // Nothing is pumped between the calls, so moves and resizes pile up against each other.
    // Repeating the list also puts its last entry right before its first, which adds an order that
    // the list alone does not have.
    for (int round = 0; round < 20; ++round)
      for (const Placement& place : c.places) WS().PlaceWindow(w, place);
    Settle();
    EXPECT_EQ(watch_.Geometry(x), c.last);
    // Counted once all has settled. Another report after LookOutside would mean that the place
    // read back from the server was not recognised as the one last asked for.
    const std::size_t reported = events.Moves.size();
    X11().LookOutside();  // what a tick reads of the outside
    EXPECT_EQ(events.Moves.size(), reported) << "an own move taken for another's";
    WS().DestroyWindow(w);
    windows_.pop_back();
    Settle();
  }
}

TEST_F(FormTest, ShownByPlacementItMapsAtTheNewPlace) {
  const WindowHandle w = Form();
  // The form has never been shown, so its X window is made by this call and has to start at the
  // new bounds: 40 + 90 = 130 and 50 + 70 = 120. Visibility::Show alone must not activate, which
  // the count of 0 below checks.
  WS().PlaceWindow(w, {TPoint{40, 50}, TSize{90, 70}, ZOrder::Keep, 0, Visibility::Show});
  const Window x = Shown();
  ASSERT_NE(x, 0u);
  EXPECT_EQ(watch_.Geometry(x), (TRect{40, 50, 130, 120}));
  EXPECT_EQ(events_.Activations, 0);
}

TEST_F(FormTest, TheOutlineCutsBothThePictureAndTheInput) {
  // Three bands, the last one in two pieces with a gap from x 20 to 30. An outline reduced to its
  // bounding box would fail the comparison.
  const std::vector<TRect> first{
      {10, 0, 40, 10}, {0, 10, 60, 30}, {0, 30, 20, 40}, {30, 30, 60, 40}};
  const std::vector<TRect> second{{5, 5, 15, 15}};
  const WindowHandle w = Form();
  // Before the window exists: kept until it is mapped.
  WS().SetWindowRgn(w, WS().ExtCreateRegion(RgnBlock(first)), true);
  WS().ShowWindow(w, ShowCommand::Show);
  Window x = Shown();
  ASSERT_NE(x, 0u);
  // The bounding shape cuts what is seen and the input shape decides where the pointer hits. They
  // are separate in the server, so each is compared on its own.
  EXPECT_EQ(watch_.ShapePoints(x, ShapeBounding), Points(first));
  EXPECT_EQ(watch_.ShapePoints(x, ShapeInput), Points(first));

  WS().SetWindowRgn(w, WS().ExtCreateRegion(RgnBlock(second)), true);
  Settle();
  EXPECT_EQ(watch_.ShapePoints(x, ShapeBounding), Points(second));
  EXPECT_EQ(watch_.ShapePoints(x, ShapeInput), Points(second));

  // A new X window for the same form gets the outline the form has.
  WS().ShowWindow(w, ShowCommand::Hide);
  // Hiding gave up the X window, so this makes another one. The old id in x is of no use any more
  // and is looked up again.
  WS().ShowWindow(w, ShowCommand::Show);
  x = Shown();
  ASSERT_NE(x, 0u);
  EXPECT_EQ(watch_.ShapePoints(x, ShapeInput), Points(second));

  // A region of 0 takes the outline away, after which the window must count as unshaped and not as
  // having an empty shape.
  WS().SetWindowRgn(w, 0, true);
  Settle();
  EXPECT_FALSE(watch_.Shaped(x));
}

TEST_F(FormTest, RectanglesOutOfBandedOrderStillMakeTheirUnion) {
  // The lowest rectangle comes first, and it overlaps the second in x 0 to 10, y 20 to 25. The
  // areas 300, 250 and 100 less those 50 shared pixels leave 600, so code that relied on sorted,
  // separate rectangles would end with another set.
  const std::vector<TRect> unsorted{{0, 20, 30, 30}, {0, 0, 10, 25}, {20, 0, 30, 10}};
  const WindowHandle w = Form();
  WS().SetWindowRgn(w, WS().ExtCreateRegion(RgnBlock(unsorted)), true);
  WS().ShowWindow(w, ShowCommand::Show);
  const Window x = Shown();
  ASSERT_NE(x, 0u);
  EXPECT_EQ(watch_.ShapePoints(x, ShapeBounding), Points(unsorted));
}

// This display has no window manager: nobody draws a frame, so there is none to leave
// room for (the managed tests see a real one).
TEST_F(FormTest, AFramedWindowsClientIsItsBoundsWhenNoWindowManagerDrawsAFrame) {
  WindowParams p;
  p.Frame = true;
  p.ToolWindow = true;
  p.Bounds = {200, 150, 400, 300};
  // Asked with the parameters alone, before any window exists.
  const TRect in = WS().FrameInsets(p);
  EXPECT_EQ(in, TRect{});
  EXPECT_EQ(WS().FrameInsets(WindowParams{}), TRect{}) << "frameless";
  const WindowHandle w = Form(p);
  WS().ShowWindow(w, ShowCommand::Show);
  const Window x = Shown();
  ASSERT_NE(x, 0u);
  // Written with the insets so that it states the rule: the client area is the bounds less the
  // frame. With insets of zero it is the full {200, 150, 400, 300}.
  EXPECT_EQ(watch_.Geometry(x),
            (TRect{200 + in.Left, 150 + in.Top, 400 - in.Right, 300 - in.Bottom}));
}

TEST_F(FormTest, PaintingPutsExactColoursOnTheScreen) {
  // The pixels run from left to right with the top row first: red and green above, blue and the
  // mixed colour below. The probes at 50 and 51 tell these four apart, so a flipped or mirrored
  // picture fails.
  DibImage picture{2, 2, {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(12, 34, 56)}};
  events_.OnPaint = [&](Canvas& c) {
    c.FillRect({0, 0, 200, 120}, RGB(250, 240, 230));
    c.FillRect({10, 10, 30, 30}, clSystemColor | 15);
    c.DrawBitmap(50, 50, picture);
    // Comes after the other drawing because it limits what follows. Of the fill from x 90 to 120
    // only 100 to 110 is left, so the probe at 105 sees the new colour while those at 95 and 115
    // still see the background.
    c.ClipRect({100, 0, 110, 120});
    c.FillRect({90, 60, 120, 70}, RGB(1, 2, 3));  // only its middle shows
  };
  WindowParams p;
  p.Bounds = {100, 100, 300, 220};
  const WindowHandle w = Form(p);
  WS().ShowWindow(w, ShowCommand::Show);
  ASSERT_NE(Shown(), 0u);
  // Waits for the picture's bottom right pixel on the screen itself. The window has no frame, so
  // its client area starts at 100, 100 and each probe adds that offset.
  ASSERT_TRUE(PumpUntil([&] { return watch_.ScreenPixel(100 + 51, 100 + 51) == RGB(12, 34, 56); }));
  const struct {
    int x, y;
    TColor color;
  } probes[] = {{5, 5, RGB(250, 240, 230)},   {20, 20, RGB(212, 208, 200)},
                {50, 50, RGB(255, 0, 0)},     {51, 50, RGB(0, 255, 0)},
                {50, 51, RGB(0, 0, 255)},     {105, 65, RGB(1, 2, 3)},
                {95, 65, RGB(250, 240, 230)}, {115, 65, RGB(250, 240, 230)}};
  for (const auto& probe : probes) {
    SCOPED_TRACE(std::to_string(probe.x) + "," + std::to_string(probe.y));
    EXPECT_EQ(watch_.ScreenPixel(100 + probe.x, 100 + probe.y), probe.color);
  }
}

TEST_F(FormTest, TextIsDrawnWithinTheSizeMeasuredForIt) {
  TFontSpec font;
  font.Name = "Verdana";
  font.Height = -13;
  font.Bold = true;
  const std::string text = "Flonkie v1.05";
  const TSize size = WS().MeasureText(text, font);
  events_.OnPaint = [&](Canvas& c) {
    c.FillRect({0, 0, 200, 60}, clWhite);
    c.DrawString(10, 10, text, font, clBlack);
  };
  WindowParams p;
  p.Bounds = {300, 300, 500, 360};
  const WindowHandle w = Form(p);
  WS().ShowWindow(w, ShowCommand::Show);
  ASSERT_NE(Shown(), 0u);
  // A paint must have happened before Settle, or the screen could be read while the window is
  // still blank.
  PumpUntil([&] { return events_.Paints > 0; });
  Settle();
  // Sorts every pixel of the window that is not pure white, the softened edges of letters
  // included, by whether it lies in the measured box at 10, 10. The box excludes its right and
  // bottom edge, so even one column drawn too far counts as outside.
  int inside = 0, outside = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) {
      if (watch_.ScreenPixel(300 + x, 300 + y) == clWhite) continue;
      const bool in = x >= 10 && x < 10 + size.cx && y >= 10 && y < 10 + size.cy;
      (in ? inside : outside)++;
    }
  EXPECT_GT(inside, 50) << "the text is there";
  EXPECT_EQ(outside, 0) << "and nowhere else";
}

TEST_F(FormTest, MeasuringFollowsTheTextAndTheFont) {
  TFontSpec plain;
  TFontSpec bold = plain;
  bold.Bold = true;
  TFontSpec large = plain;
  large.Height = -20;
  // Mostly comparisons between measurements, since exact widths depend on the fonts installed. The
  // height belongs to the font and not to the text, so W and WW must agree on it.
  const TSize one = WS().MeasureText("W", plain);
  const TSize two = WS().MeasureText("WW", plain);
  EXPECT_GT(one.cx, 0);
  EXPECT_GT(two.cx, one.cx);
  EXPECT_EQ(two.cy, one.cy);
  EXPECT_GT(WS().MeasureText("Flonkie", bold).cx, WS().MeasureText("Flonkie", plain).cx);
  EXPECT_GT(WS().MeasureText("W", large).cy, one.cy);
  EXPECT_GE(one.cy, 11);
  // An empty text has no width; its height is left open here.
  EXPECT_EQ(WS().MeasureText("", plain).cx, 0);
}

// When the loop closes the fonts of a burst it gives back the stack below its own frame:
// the frames above it (this test's, still running) keep what they hold, and the fonts,
// opened again on pages given back, measure as before.
TEST_F(FormTest, TheStackGivenBackAfterABurstOfTextLeavesLiveFramesAndMeasuresAlone) {
  TFontSpec font;
  font.Name = "Verdana";
  font.Height = -13;
  const TSize before = WS().MeasureText("Flonkie v1.05", font);
  // Volatile makes the compiler really store these bytes and read them back later; otherwise it
  // could work out the comparison without touching the stack.
  volatile unsigned char held[32 * 1024];
  // The pattern runs through all 256 byte values before it repeats, and just one of them is 0. If
  // a page of the array were given back and came in again as zeroes, 255 of every 256 bytes on it
  // would differ.
  for (std::size_t i = 0; i < sizeof held; ++i) held[i] = static_cast<unsigned char>(i * 7 + 1);
  for (int burst = 0; burst < 3; ++burst) {
    SCOPED_TRACE("burst " + std::to_string(burst));
    Fl::check();  // the loop waits: the fonts close, the stack below goes back
    // Measuring here opens the fonts again, which gives the next burst something to close.
    EXPECT_EQ(WS().MeasureText("Flonkie v1.05", font), before);
  }
  std::size_t changed = 0;
  for (std::size_t i = 0; i < sizeof held; ++i)
    if (held[i] != static_cast<unsigned char>(i * 7 + 1)) ++changed;
  EXPECT_EQ(changed, 0u);
}

// At rest the font settings go; text read afresh after that measures as before, and a
// font the toolkit keeps open (its menus') still works on the caches it holds.
TEST_F(FormTest, TextMeasuresTheSameOnceTheFontSettingsAreReadAfresh) {
  TFontSpec font;
  font.Name = "Verdana";
  font.Height = -13;
  // The toolkit is made ready first, because fl_font and fl_width are called directly below and
  // not through the widget set.
  UseToolkit();
  fl_font(FL_HELVETICA, 14);
  const double kept = fl_width("Flonkie v1.05");
  const TSize before = WS().MeasureText("Flonkie v1.05", font);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Fl::check();  // the loop waits: our fonts close
    ForgetFontSettings();
    // Compared exactly, since this font was chosen before the settings were dropped and must go on
    // giving the very same width.
    EXPECT_EQ(fl_width("Flonkie v1.05"), kept);
    EXPECT_EQ(WS().MeasureText("Flonkie v1.05", font), before);
    // The size changes from 14 to 15 to 16 over the rounds, so no round can do with the bold font
    // opened by the one before. Helvetica at 14 is chosen again afterwards because the next round
    // measures with whatever font is current.
    fl_font(FL_HELVETICA_BOLD, 14 + round);  // a font the toolkit opens afresh
    EXPECT_GT(fl_width("Flonkie v1.05"), 0.0);
    fl_font(FL_HELVETICA, 14);
  }
}

// Text only measured lets the font settings go once the loop waits; text drawn keeps them
// a while, for the repaints that follow. The mark is a setting no settings file gives, so
// it lasts exactly as long as the settings it was put on.
TEST_F(FormTest, FontSettingsGoAfterMeasuringAndStayAfterDrawing) {
  TFontSpec font;
  font.Name = "Verdana";
  font.Height = -13;
  constexpr int kMark = 4321;
  // Puts the mark on whichever settings are current at that moment. Once they are dropped, the
  // next ones to become current do not carry it, and that is how marked() tells the two apart.
  const auto mark = [] { ASSERT_TRUE(FcConfigSetRescanInterval(FcConfigGetCurrent(), kMark)); };
  const auto marked = [] { return FcConfigGetRescanInterval(FcConfigGetCurrent()) == kMark; };
  Fl::check();  // no earlier burst is still open
  WS().MeasureText("Flonkie v1.05", font);
  mark();
  Fl::check();  // the loop waits: the fonts close
  EXPECT_FALSE(marked()) << "measured only";

  int marks = 0;
  // The mark is set after the text is drawn, so it lands on the settings that the drawing used.
  // The counter tells the test that at least one paint got this far.
  events_.OnPaint = [&](Canvas& c) {
    c.DrawString(0, 0, "Flonkie v1.05", font, clBlack);
    mark();
    ++marks;
  };
  WindowParams p;
  p.Bounds = {300, 300, 500, 360};
  WS().ShowWindow(Form(p), ShowCommand::Show);
  ASSERT_TRUE(PumpUntil([&] { return marks > 0; }));
  Fl::check();
  EXPECT_TRUE(marked()) << "drawn";
  // Drops the marked settings, so that later tests do not start with them.
  ForgetFontSettings();
}

TEST_F(FormTest, MouseReportsAreInClientCoordinatesWithTheirState) {
  WindowParams p;
  p.Bounds = {200, 200, 400, 350};
  const WindowHandle w = Form(p);
  WS().ShowWindow(w, ShowCommand::Show);
  ASSERT_NE(Shown(), 0u);
  // Screen coordinates: with the window at 200, 200 the press at 230, 240 is reported as 30, 40,
  // and the release at 260, 250 as 60, 50.
  Xdotool({"mousemove", "230", "240"});
  Xdotool({"mousedown", "1"});
  Xdotool({"mousemove", "260", "250"});
  Xdotool({"mouseup", "1"});
  Xdotool({"keydown", "shift", "click", "3", "keyup", "shift"});
  // The second release is the last report of interest, so once it is here the presses before it
  // are too.
  ASSERT_TRUE(PumpUntil([&] {
    return std::count_if(events_.Mouse.begin(), events_.Mouse.end(),
                         [](const MouseReport& m) { return m.Kind == MouseReport::Up; }) == 2;
  }));
  // Moves are left out because how many arrive is not fixed; the presses and releases must match
  // exactly and in order.
  std::vector<MouseReport> presses;
  for (const MouseReport& m : events_.Mouse)
    if (m.Kind != MouseReport::Move) presses.push_back(m);
  // The state includes the button on its own press but no longer on its release, while shift stays
  // in both reports of the right click.
  const std::vector<MouseReport> expected{
      {MouseReport::Down, TMouseButton::mbLeft, {ssLeft}, 30, 40},
      {MouseReport::Up, TMouseButton::mbLeft, {}, 60, 50},
      {MouseReport::Down, TMouseButton::mbRight, {ssShift | ssRight}, 60, 50},
      {MouseReport::Up, TMouseButton::mbRight, {ssShift}, 60, 50}};
  EXPECT_EQ(presses, expected);
  // A move made with the button held names that button and carries its state. It is only searched
  // for, as other moves may lie around it.
  const MouseReport drag{MouseReport::Move, TMouseButton::mbLeft, {ssLeft}, 60, 50};
  EXPECT_NE(std::find(events_.Mouse.begin(), events_.Mouse.end(), drag), events_.Mouse.end());
}

TEST_F(FormTest, ASecondQuickPressIsADoubleClick) {
  const WindowHandle w = Form();
  WS().ShowWindow(w, ShowCommand::Show);
  ASSERT_NE(Shown(), 0u);
  // One move, then two presses 50 ms apart at the same spot, which lies inside the default bounds.
  Xdotool({"mousemove", "150", "120", "click", "--repeat", "2", "--delay", "50", "1"});
  ASSERT_TRUE(PumpUntil([&] {
    return std::count_if(events_.Mouse.begin(), events_.Mouse.end(),
                         [](const MouseReport& m) { return m.Kind == MouseReport::Down; }) == 2;
  }));
  std::vector<bool> doubles;
  for (const MouseReport& m : events_.Mouse)
    if (m.Kind == MouseReport::Down) doubles.push_back(m.Shift.Contains(ssDouble));
  // Only the second press carries ssDouble. The first cannot know that another will follow and is
  // reported as a plain press.
  EXPECT_EQ(doubles, (std::vector<bool>{false, true}));
}

TEST_F(FormTest, ADisabledWindowIgnoresTheMouse) {
  const WindowHandle w = Form();
  WS().ShowWindow(w, ShowCommand::Show);
  ASSERT_NE(Shown(), 0u);
  WS().EnableWindow(w, false);
  Xdotool({"mousemove", "150", "120", "click", "1"});
  Settle();
  PumpAWhile();  // gives the press every chance to arrive
  EXPECT_TRUE(events_.Mouse.empty());
  // The pointer still rests over the window, so a click without a move is enough to show that
  // reports come again: at least its press and its release.
  WS().EnableWindow(w, true);
  Xdotool({"click", "1"});
  EXPECT_TRUE(PumpUntil([&] { return events_.Mouse.size() >= 2; }));
}

TEST_F(FormTest, ActivationIsReportedOncePerChange) {
  const WindowHandle a = Form();
  WindowParams p;
  p.ClassName = "TSecondForm";
  p.Bounds = {500, 100, 600, 200};
  RecordingEvents second;
  const WindowHandle b = Form(p, &second);
  // Activation is counted per form, each with its own recorder. Form a goes from 0 to 1 on its
  // first Show, stays at 1 on the repeated Show and on Activate while disabled, and reaches 2 only
  // after b has been active in between.
  WS().ShowWindow(a, ShowCommand::ShowNoActivate);
  EXPECT_EQ(events_.Activations, 0);
  WS().ShowWindow(a, ShowCommand::Show);
  WS().ShowWindow(a, ShowCommand::Show);
  EXPECT_EQ(events_.Activations, 1);
  EXPECT_EQ(WS().ActiveWindow(), a);
  WS().ShowWindow(b, ShowCommand::Show);
  EXPECT_EQ(second.Activations, 1);
  EXPECT_EQ(WS().ActiveWindow(), b);
  WS().EnableWindow(a, false);
  WS().Activate(a);
  EXPECT_EQ(events_.Activations, 1) << "a disabled window is not activated";
  WS().EnableWindow(a, true);
  WS().Activate(a);
  EXPECT_EQ(events_.Activations, 2);
  WS().ShowWindow(a, ShowCommand::Hide);
  // Hiding the active window leaves none active; b, though still shown, does not take over by
  // itself.
  EXPECT_EQ(WS().ActiveWindow(), 0u);
}

TEST_F(FormTest, AWindowManagersCloseAsksTheFormAndChangesNothing) {
  const WindowHandle w = Form();
  WS().ShowWindow(w, ShowCommand::Show);
  const Window x = Shown();
  ASSERT_NE(x, 0u);
  // The message only asks. The form hears of it once and the window stays mapped, since closing is
  // the form's decision.
  watch_.SendDelete(x);
  ASSERT_TRUE(PumpUntil([&] { return events_.CloseRequests == 1; }));
  Settle();
  EXPECT_TRUE(watch_.Viewable(x));
}

TEST_F(FormTest, ScreenPointerAndColours) {
  EXPECT_EQ(SystemColor(15), RGB(212, 208, 200));  // as the canvas resolves them
  EXPECT_EQ(SystemColor(8), clBlack);
  EXPECT_EQ(SystemColor(5), clWhite);
  // Ties these tests to a display of exactly this size; the corner 1023, 767 in the next test
  // relies on it too.
  EXPECT_EQ(WS().ScreenSize(), (TSize{1024, 768}));
  Xdotool({"mousemove", "321", "123"});
  EXPECT_TRUE(PumpUntil([] { return WS().CursorPos() == TPoint{321, 123}; }));
  EXPECT_FALSE(WS().AltDown());
  Xdotool({"keydown", "alt"});
  // Read without pumping first, so the answer cannot depend on a key event having been handled.
  EXPECT_TRUE(WS().AltDown());
  // Released again, because the key would otherwise stay down on the display for the tests that
  // follow.
  Xdotool({"keyup", "alt"});
  ASSERT_TRUE(WS().ResourceData("flonkregion", "rgn"));
  EXPECT_FALSE(WS().ResourceData("FLONKREGION", "BMP"));
}

TEST_F(FormTest, ThePointerIsFollowedWhereverItGoes) {
  // Asked over and over, as a hover check on a timer does; the pointer moves in between.
  const TPoint places[] = {{10, 20}, {700, 500}, {700, 501}, {0, 0}, {1023, 767}};
  for (const TPoint& p : places) {
    SCOPED_TRACE(std::to_string(p.X) + "," + std::to_string(p.Y));
    // Asks for the old place right before the move, so an answer that was kept from this call
    // would show up as a wrong one below.
    WS().CursorPos();
    Xdotool({"mousemove", std::to_string(p.X), std::to_string(p.Y)});
    EXPECT_TRUE(PumpUntil([&] { return WS().CursorPos() == p; }));
  }
}

}  // namespace
