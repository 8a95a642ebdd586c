// The Win32 backend's windows, as the real window manager of Wine sees them.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/bitmap.h"
#include "platform/win32/win32_widgetset.h"
#include "tests/common/recording_events.h"
#include "tests/win32/pointer_probe.h"

namespace {

HWND Wnd(WindowHandle h) { return reinterpret_cast<HWND>(h); }
WindowHandle H(HWND w) { return reinterpret_cast<WindowHandle>(w); }

RECT WindowRect(HWND wnd) {
  RECT r{};
  GetWindowRect(wnd, &r);
  return r;
}

TRect ToTRect(const RECT& r) { return TRect{r.left, r.top, r.right, r.bottom}; }

// Gives each test its own backend, a hidden app window and an event recorder. Windows made through
// Form() are owned by the app window, report to `events_` and are listed in `windows_`, so that
// TearDown destroys them while the recorder still exists.
class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = ws_.CreateAppWindow("Backend test", nullptr);
    ASSERT_NE(app_, 0u);
  }
  void TearDown() override {
    // Forms go before their owner: Windows destroys owned windows along with the owner, which
    // would leave the handles in this list stale.
    for (WindowHandle w : windows_) ws_.DestroyWindow(w);
    ws_.DestroyWindow(app_);
  }

  // A plain topmost popup owned by the app window unless `params` says otherwise.
  HWND Form(WindowParams params = {}) {
    if (params.ClassName.empty()) params.ClassName = "TBackendTestForm";
    // All-zero bounds count as not given, so a test cannot ask for an empty window this way.
    if (params.Bounds == TRect{}) params.Bounds = {10, 10, 110, 60};
    params.Owner = app_;
    WindowHandle w = ws_.CreateFormWindow(params, &events_);
    EXPECT_NE(w, 0u);
    windows_.push_back(w);
    return Wnd(w);
  }

  Win32Widgetset ws_;
  RecordingEvents events_;
  WindowHandle app_ = 0;
  std::vector<WindowHandle> windows_;
};

TEST_F(FormTest, AppWindowIsAHiddenZeroSizeCaptionWindowAtTheScreenCentre) {
  HWND app = Wnd(app_);
  char name[64] = {};
  GetClassNameA(app, name, sizeof(name));
  EXPECT_STREQ(name, "TApplication");
  GetWindowTextA(app, name, sizeof(name));
  EXPECT_STREQ(name, "Backend test");
  EXPECT_FALSE(IsWindowVisible(app));
  EXPECT_EQ(GetWindow(app, GW_OWNER), nullptr);
  const LONG_PTR style = GetWindowLongPtrA(app, GWL_STYLE);
  // WS_CAPTION is itself two bits, so the test compares against the whole mask instead of looking
  // for a nonzero result. Further styles are allowed.
  const LONG_PTR bits = WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX;
  EXPECT_EQ(style & bits, bits);
  const RECT r = WindowRect(app);
  EXPECT_EQ(r.right - r.left, 0);
  EXPECT_EQ(r.bottom - r.top, 0);
  // With no width or height the corner is the centre itself.
  EXPECT_EQ(r.left, GetSystemMetrics(SM_CXSCREEN) / 2);
  EXPECT_EQ(r.top, GetSystemMetrics(SM_CYSCREEN) / 2);
}

TEST_F(FormTest, FormWindowTakesItsStylesOwnerAndBoundsFromTheParams) {
  // The Set masks must be wholly present and the Clear masks wholly absent; a style in neither
  // mask is left open.
  struct Case {
    const char* Name;
    bool Frame, ToolWindow, Topmost, SystemMenu, MinimizeBox;
    LONG_PTR StyleSet, StyleClear, ExSet, ExClear;
  };
  const Case cases[] = {
      {"topmost popup", false, false, true, false, false, WS_POPUP, WS_CAPTION | WS_SYSMENU,
       WS_EX_TOPMOST, WS_EX_TOOLWINDOW},
      {"framed tool window", true, true, false, true, false, WS_POPUP | WS_CAPTION | WS_SYSMENU,
       WS_MINIMIZEBOX, WS_EX_TOOLWINDOW, WS_EX_TOPMOST},
      {"framed with minimize box", true, false, false, true, true,
       WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, WS_EX_TOOLWINDOW | WS_EX_TOPMOST},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WindowParams p;
    p.ClassName = "TStyledForm";
    p.Caption = c.Name;
    // 200 x 100 with a negative left edge, so coordinates off the screen must survive creation
    // unchanged.
    p.Bounds = {-30, 40, 170, 140};
    p.Frame = c.Frame;
    p.ToolWindow = c.ToolWindow;
    p.Topmost = c.Topmost;
    p.SystemMenu = c.SystemMenu;
    p.MinimizeBox = c.MinimizeBox;
    HWND w = Form(p);
    const LONG_PTR style = GetWindowLongPtrA(w, GWL_STYLE);
    const LONG_PTR ex = GetWindowLongPtrA(w, GWL_EXSTYLE);
    EXPECT_EQ(style & c.StyleSet, c.StyleSet);
    EXPECT_EQ(style & c.StyleClear, 0);
    EXPECT_EQ(ex & c.ExSet, c.ExSet);
    EXPECT_EQ(ex & c.ExClear, 0);
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_EQ(GetWindow(w, GW_OWNER), Wnd(app_));
    EXPECT_EQ(ToTRect(WindowRect(w)), p.Bounds);
    char text[64] = {};
    GetWindowTextA(w, text, sizeof(text));
    EXPECT_STREQ(text, c.Name);
    GetClassNameA(w, text, sizeof(text));
    EXPECT_STREQ(text, "TStyledForm");
    // Windows sends double-click messages only to windows whose class has this style.
    EXPECT_EQ(GetClassLongPtrA(w, GCL_STYLE) & CS_DBLCLKS, CS_DBLCLKS);

    // The insets are where the client area really lies within the frame.
    RECT client{};
    GetClientRect(w, &client);
    // A null target means screen coordinates. The RECT is passed as its two corner points, hence
    // the count of 2.
    MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&client), 2);
    const RECT outer = WindowRect(w);
    // Each side is the distance between the outer edge and the client edge: with an outer width of
    // 0 to 200 and a client area from 3 to 197, left and right are both 3.
    const TRect insets{client.left - outer.left, client.top - outer.top, outer.right - client.right,
                       outer.bottom - client.bottom};
    EXPECT_EQ(ws_.FrameInsets(p), insets);
    // Insets are zero exactly when there is no frame.
    EXPECT_EQ(insets == TRect{}, !c.Frame);
  }
}

TEST_F(FormTest, PlainCallsReachTheWindow) {
  HWND w = Form();
  const WindowHandle h = H(w);
  ws_.SetCaption(h, "Renamed");
  char text[32] = {};
  GetWindowTextA(w, text, sizeof(text));
  EXPECT_STREQ(text, "Renamed");

  ws_.ShowWindow(h, ShowCommand::ShowNoActivate);
  EXPECT_TRUE(IsWindowVisible(w));
  ws_.EnableWindow(h, false);
  EXPECT_FALSE(IsWindowEnabled(w));
  ws_.EnableWindow(h, true);
  EXPECT_TRUE(IsWindowEnabled(w));

  ws_.SetCapture(h);
  EXPECT_EQ(GetCapture(), w);
  ws_.ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);

  // Paints whatever is still pending, so the update region found after Invalidate can only come
  // from that call.
  UpdateWindow(w);
  EXPECT_FALSE(GetUpdateRect(w, nullptr, FALSE));
  ws_.Invalidate(h);
  EXPECT_TRUE(GetUpdateRect(w, nullptr, FALSE));

  ws_.Activate(h);
  EXPECT_EQ(ws_.ActiveWindow(), h);
  EXPECT_EQ(GetForegroundWindow(), w);
  // At least one, as an activation may be reported more than once.
  EXPECT_GE(events_.Activations, 1);

  ws_.ShowWindow(h, ShowCommand::Hide);
  EXPECT_FALSE(IsWindowVisible(w));
  ws_.DestroyWindow(h);
  EXPECT_FALSE(IsWindow(w));
  // The window is already gone, so TearDown must not destroy its handle again.
  windows_.clear();
}

TEST_F(FormTest, PlaceWindowMovesTheWindowAndReportsTheNewBounds) {
  struct Case {
    const char* Name;
    Placement Place;
    TRect Expected;
  };
  // Each row starts from the default form at (10, 10), 100 x 50. Moving alone to (200, 150) keeps
  // the size and ends at (300, 200); sizing alone to 40 x 30 keeps the corner and ends at (50,
  // 40).
  const Case cases[] = {
      {"move and size", {TPoint{200, 150}, TSize{40, 30}}, {200, 150, 240, 180}},
      {"move only", {TPoint{200, 150}, std::nullopt}, {200, 150, 300, 200}},
      {"size only", {std::nullopt, TSize{40, 30}}, {10, 10, 50, 40}},
      {"off the top left", {TPoint{-20, -30}, TSize{100, 50}}, {-20, -30, 80, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    HWND w = Form();
    // Drops what creating the window reported. Only the last report is compared below, because one
    // placement may cause several.
    events_.Moves.clear();
    ws_.PlaceWindow(H(w), c.Place);
    EXPECT_EQ(ToTRect(WindowRect(w)), c.Expected);
    ASSERT_FALSE(events_.Moves.empty());
    EXPECT_EQ(events_.Moves.back(), c.Expected);
  }
}

// Builds the RGNDATA layout by hand: the header, then the rectangles packed behind it. Two
// rectangles make 32 + 2 x 16 = 64 bytes. The list must not be empty, since the bounds start from
// its first element.
std::vector<std::uint8_t> RegionBlock(const std::vector<RECT>& rects) {
  RGNDATAHEADER header{};
  header.dwSize = sizeof(header);
  header.iType = RDH_RECTANGLES;
  header.nCount = static_cast<DWORD>(rects.size());
  header.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  header.rcBound = rects.front();
  // Grows the bounds until they enclose all the rectangles.
  for (const RECT& r : rects) UnionRect(&header.rcBound, &header.rcBound, &r);
  std::vector<std::uint8_t> block(sizeof(header) + header.nRgnSize);
  std::memcpy(block.data(), &header, sizeof(header));
  std::memcpy(block.data() + sizeof(header), rects.data(), header.nRgnSize);
  return block;
}

std::vector<RECT> WindowRegionRects(HWND wnd) {
  // GetWindowRgn copies into a region that must already exist, so an empty one is made first. The
  // copy belongs to this function and is deleted below.
  HRGN probe = CreateRectRgn(0, 0, 0, 0);
  std::vector<RECT> rects;
  // ERROR also means that the window has no region, so such a window gives an empty list.
  if (GetWindowRgn(wnd, probe) != ERROR) {
    // The first call, without a buffer, only tells the size needed.
    std::vector<std::uint8_t> data(GetRegionData(probe, 0, nullptr));
    GetRegionData(probe, static_cast<DWORD>(data.size()), reinterpret_cast<RGNDATA*>(data.data()));
    const auto* header = reinterpret_cast<const RGNDATAHEADER*>(data.data());
    // The rectangles start where the header says it ends.
    const auto* first = reinterpret_cast<const RECT*>(data.data() + header->dwSize);
    rects.assign(first, first + header->nCount);
  }
  DeleteObject(probe);
  return rects;
}

// Order counts: the same rectangles in another sequence are not the same here. RECT has no
// comparison of its own, hence the lambda.
bool SameRects(const std::vector<RECT>& a, const std::vector<RECT>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](const RECT& x, const RECT& y) { return EqualRect(&x, &y) != FALSE; });
}

// Whether `lower` is somewhere below `upper` in the z-order.
bool Below(HWND lower, HWND upper) {
  // GW_HWNDNEXT steps down the z-order. The walk starts under `upper`, so a window is never below
  // itself.
  for (HWND w = GetWindow(upper, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
    if (w == lower) return true;
  return false;
}

TEST_F(FormTest, PlacementStacksTheWindow) {
  HWND a = Form();
  HWND b = Form();
  for (HWND w : {a, b}) ws_.ShowWindow(H(w), ShowCommand::ShowNoActivate);
  // Gives neither position nor size, so only the stacking may change. `after` is needed for
  // ZOrder::After alone and is null otherwise.
  const auto place = [&](HWND w, ZOrder z, HWND after = nullptr) {
    Placement p;
    p.Stacking = z;
    p.InsertAfter = H(after);
    ws_.PlaceWindow(H(w), p);
  };
  const auto topmost = [](HWND w) {
    return (GetWindowLongPtrA(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
  };
  // The steps build on each other: `a` becomes topmost so that NoTopmost has something to take
  // away, and the final Keep is checked against the order that After has just made.
  place(a, ZOrder::Topmost);
  EXPECT_TRUE(topmost(a));
  place(a, ZOrder::NoTopmost);
  EXPECT_FALSE(topmost(a));
  place(a, ZOrder::Top);
  EXPECT_TRUE(Below(b, a));
  place(a, ZOrder::Bottom);
  EXPECT_TRUE(Below(a, b));
  place(b, ZOrder::After, a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b) << "just below the other";
  place(a, ZOrder::Keep);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b) << "left where it was";
}

TEST_F(FormTest, RegionFromABlockReadsBackWithTheSameRectangles) {
  // Already in the system's canonical form (y-x banded), so nothing may merge or reorder.
  const std::vector<RECT> rects = {
      {20, 0, 60, 2}, {10, 2, 70, 10}, {0, 10, 30, 25}, {50, 10, 80, 25}, {35, 25, 45, 40}};
  HWND w = Form();
  const RegionHandle rgn = ws_.ExtCreateRegion(RegionBlock(rects));
  ASSERT_NE(rgn, 0u);
  // The window takes the region over, so the test does not delete it afterwards.
  ws_.SetWindowRgn(H(w), rgn, false);
  EXPECT_TRUE(SameRects(WindowRegionRects(w), rects));

  // A zero handle takes the region away and makes the window whole again.
  ws_.SetWindowRgn(H(w), 0, false);
  EXPECT_TRUE(WindowRegionRects(w).empty());
}

TEST_F(FormTest, DeleteRegionFreesIt) {
  const RegionHandle rgn = ws_.ExtCreateRegion(RegionBlock({{0, 0, 5, 5}}));
  // Shows first that the handle names a live region; otherwise the zero type after the deletion
  // would prove nothing.
  ASSERT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(rgn)), static_cast<DWORD>(OBJ_REGION));
  ws_.DeleteRegion(rgn);
  EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(rgn)), 0u);
}

TEST_F(FormTest, MouseMessagesArriveWithButtonShiftAndSignedCoordinates) {
  // X and Y are the raw 16-bit halves of the message's LPARAM, and the expected report holds them
  // as signed numbers: 0xFFFF is -1, 0x8000 is -32768 and 0xFFF6 is -10. Read as unsigned, a
  // position left of or above the client area would land far to the right or below.
  struct Case {
    UINT Msg;
    WPARAM WParam;
    WORD X, Y;
    MouseReport Expected;
  };
  using enum TMouseButton;
  // Joining flags with | gives an int, so the bits are narrowed back to the set's byte here.
  const auto S = [](int bits) { return TShiftState{static_cast<std::uint8_t>(bits)}; };
  // The shift state comes from WPARAM, except ssDouble, which comes from the message being a
  // double click. In the button-up rows the released button is no longer in the state. The move
  // row expects mbLeft as its button although both buttons are held.
  const Case cases[] = {
      {WM_LBUTTONDOWN,
       MK_LBUTTON | MK_SHIFT,
       0xFFFF,
       5,
       {MouseReport::Down, mbLeft, S(ssLeft | ssShift), -1, 5}},
      {WM_LBUTTONDBLCLK,
       MK_LBUTTON,
       10,
       0xFFFE,
       {MouseReport::Down, mbLeft, S(ssLeft | ssDouble), 10, -2}},
      {WM_LBUTTONUP, 0, 0x8000, 0x7FFF, {MouseReport::Up, mbLeft, S(0), -32768, 32767}},
      {WM_RBUTTONDOWN,
       MK_RBUTTON | MK_CONTROL,
       3,
       4,
       {MouseReport::Down, mbRight, S(ssRight | ssCtrl), 3, 4}},
      {WM_RBUTTONDBLCLK,
       MK_RBUTTON,
       3,
       4,
       {MouseReport::Down, mbRight, S(ssRight | ssDouble), 3, 4}},
      {WM_RBUTTONUP, MK_CONTROL, 300, 200, {MouseReport::Up, mbRight, S(ssCtrl), 300, 200}},
      {WM_MBUTTONDOWN, MK_MBUTTON, 7, 8, {MouseReport::Down, mbMiddle, S(ssMiddle), 7, 8}},
      {WM_MBUTTONDBLCLK,
       MK_MBUTTON | MK_SHIFT,
       7,
       8,
       {MouseReport::Down, mbMiddle, S(ssMiddle | ssShift | ssDouble), 7, 8}},
      {WM_MBUTTONUP, 0, 7, 8, {MouseReport::Up, mbMiddle, S(0), 7, 8}},
      {WM_MOUSEMOVE,
       MK_LBUTTON | MK_RBUTTON,
       0xFFF6,
       0xFFEC,
       {MouseReport::Move, mbLeft, S(ssLeft | ssRight), -10, -20}},
  };
  HWND w = Form();
  for (const Case& c : cases) {
    events_.Mouse.clear();
    // SendMessageA returns only when the window procedure is done, so the report is already
    // recorded. Comparing the whole list also rules out a second report.
    EXPECT_EQ(SendMessageA(w, c.Msg, c.WParam, MAKELPARAM(c.X, c.Y)), 0);
    EXPECT_EQ(events_.Mouse, std::vector<MouseReport>{c.Expected}) << "message " << c.Msg;
  }
}

TEST_F(FormTest, HeldAltKeyShowsInTheShiftStateAndAltDown) {
  HWND w = Form();
  BYTE keys[256];
  ASSERT_TRUE(GetKeyboardState(keys));
  // Alt is released last, so the thread's keyboard state is not left with the key down for later
  // tests.
  for (bool held : {true, false}) {
    SCOPED_TRACE(held ? "Alt held" : "Alt up");
    // The high bit means the key is down. Mouse messages have no Alt flag in WPARAM, so the
    // backend has to find it in the keyboard state set here.
    keys[VK_MENU] = held ? 0x80 : 0;
    ASSERT_TRUE(SetKeyboardState(keys));
    events_.Mouse.clear();
    SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
    ASSERT_EQ(events_.Mouse.size(), 1u);
    EXPECT_EQ(events_.Mouse[0].Shift.Contains(ssAlt), held);
    EXPECT_EQ(ws_.AltDown(), held);
  }
}

TEST_F(FormTest, CloseAndEndSessionAskTheFormAndLeaveTheWindowAlone) {
  struct Case {
    UINT Msg;
    bool Answer;
    LRESULT Result;
    int CloseRequests, EndSessionQueries;
  };
  // WM_CLOSE returns 0 whatever the form answers, while WM_QUERYENDSESSION returns the answer
  // itself. The counts show that neither message is taken for the other.
  const Case cases[] = {
      {WM_CLOSE, true, 0, 1, 0},
      {WM_CLOSE, false, 0, 1, 0},
      {WM_QUERYENDSESSION, true, TRUE, 0, 1},
      {WM_QUERYENDSESSION, false, FALSE, 0, 1},
  };
  HWND w = Form();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "message " << c.Msg << " answer " << c.Answer);
    events_.CloseRequests = events_.EndSessionQueries = 0;
    events_.Answer = c.Answer;
    EXPECT_EQ(SendMessageA(w, c.Msg, 0, 0), c.Result);
    EXPECT_EQ(events_.CloseRequests, c.CloseRequests);
    EXPECT_EQ(events_.EndSessionQueries, c.EndSessionQueries);
    // The default handling of WM_CLOSE would destroy the window, which would also spoil the rows
    // after it. Even a yes from the form must leave it standing.
    EXPECT_TRUE(IsWindow(w));
  }
}

TEST_F(FormTest, AppWindowPassesCloseOnAndKeepsItsForms) {
  // The fixture's app window has no event receiver, so this test makes one that does.
  RecordingEvents appEvents;
  const WindowHandle app = ws_.CreateAppWindow("Closing", &appEvents);
  WindowParams params;
  params.ClassName = "TBackendTestForm";
  params.Bounds = {10, 10, 110, 60};
  params.Owner = app;
  const WindowHandle form = ws_.CreateFormWindow(params, &events_);
  EXPECT_EQ(SendMessageA(Wnd(app), WM_CLOSE, 0, 0), 0);
  EXPECT_EQ(appEvents.CloseRequests, 1);
  EXPECT_TRUE(IsWindow(Wnd(app)));
  EXPECT_TRUE(IsWindow(Wnd(form))) << "an owned form must not go with a default close";
  // These two windows are not in the fixture's list and must be destroyed here, the owned form
  // first.
  ws_.DestroyWindow(form);
  ws_.DestroyWindow(app);
}

TEST_F(FormTest, ActivationIsReportedButDeactivationIsNot) {
  // The default handling may activate the window for real, which reports once more.
  const std::pair<WPARAM, bool> cases[] = {
      {WA_ACTIVE, true}, {WA_CLICKACTIVE, true}, {WA_INACTIVE, false}};
  HWND w = Form();
  for (const auto& [state, reported] : cases) {
    events_.Activations = 0;
    SendMessageA(w, WM_ACTIVATE, state, 0);
    // Tests for any report rather than a number, because of the possible extra one.
    EXPECT_EQ(events_.Activations > 0, reported) << "state " << state;
  }
}

TEST_F(FormTest, PaintDrawsThroughTheCanvasOntoTheWindow) {
  // Blue is in the high byte and red in the low one, the layout GetPixel returns, so colours can
  // be compared without conversion.
  constexpr TColor kBack = 0x1E140A;  // RGB(10, 20, 30)
  constexpr TColor kBand = 0x3264C8;  // RGB(200, 100, 50)
  DibImage image;
  image.Width = 3;
  image.Height = 2;
  // Rows from the top down, three pixels each: the pixel at x 2, y 1 is at index 1 x 3 + 2 = 5,
  // the black one. Six different values make a flipped or shifted image show.
  image.Pixels = {0x0000FF, 0x00FF00, 0xFF0000, 0x123456, 0xABCDEF, 0x000000};
  TFontSpec font;
  font.Height = -16;
  events_.OnPaint = [&](Canvas& canvas) {
    canvas.FillRect({0, 0, 80, 60}, kBack);
    canvas.DrawBitmap(5, 5, image);
    canvas.ClipRect({40, 0, 60, 60});
    // Reaches 10 pixels past the clip on either side. Of 30 to 70 only 40 to 60 may change, which
    // the three reads at x 35, 45 and 65 check.
    canvas.FillRect({30, 0, 70, 10}, kBand);
    // A new clip replaces the old one. If the two were intersected, the fill and the text after
    // this would fall outside 40 to 60 and be lost.
    canvas.ClipRect({0, 0, 80, 60});
    // A system colour is given as a flag and an index, and must turn into the colour GetSysColor
    // reports.
    canvas.FillRect({0, 50, 10, 60}, clSystemColor | COLOR_HIGHLIGHT);
    canvas.DrawString(20, 20, "Wy", font, clWhite);
  };
  WindowParams p;
  p.Bounds = {50, 50, 130, 110};
  // Keeps ordinary windows from covering the pixels that are read back.
  p.Topmost = true;
  HWND w = Form(p);
  ShowWindow(w, SW_SHOWNA);
  // Sends the pending WM_PAINT at once instead of waiting for a message loop, so the drawing is
  // done before the pixels are read.
  UpdateWindow(w);
  ASSERT_GE(events_.Paints, 1);

  HDC dc = GetDC(w);
  const auto At = [&](int x, int y) { return static_cast<TColor>(GetPixel(dc, x, y)); };
  for (int y = 0; y < image.Height; ++y)
    for (int x = 0; x < image.Width; ++x)
      EXPECT_EQ(At(5 + x, 5 + y), static_cast<TColor>(image.Pixels[y * image.Width + x]))
          << x << "," << y;
  EXPECT_EQ(At(35, 5), kBack) << "left of the clip";
  EXPECT_EQ(At(45, 5), kBand) << "inside the clip";
  EXPECT_EQ(At(65, 5), kBack) << "right of the clip";
  EXPECT_EQ(At(5, 55), static_cast<TColor>(GetSysColor(COLOR_HIGHLIGHT)));
  EXPECT_EQ(At(70, 40), kBack);

  const TSize extent = ws_.MeasureText("Wy", font);
  int inked = 0;
  // Looks only inside the measured extent, so MeasureText and DrawString must agree on roughly
  // where the text is. One changed pixel is enough, as the exact shapes depend on the font and its
  // smoothing.
  for (int y = 20; y < 20 + extent.cy; ++y)
    for (int x = 20; x < 20 + extent.cx; ++x) inked += At(x, y) != kBack;
  EXPECT_GT(inked, 0) << "no text drawn";
  ReleaseDC(w, dc);
}

TEST_F(FormTest, PointerShapeShowsAtOnceUnderThePointerAndWhenThePointerArrives) {
  WindowParams left, right;
  // The two windows do not touch, so each pointer position below lies over exactly one of them.
  left.Bounds = {200, 200, 400, 300};
  right.Bounds = {500, 200, 700, 300};
  const WindowHandle a = H(Form(left)), b = H(Form(right));
  ws_.ShowWindow(a, ShowCommand::ShowNoActivate);
  ws_.ShowWindow(b, ShowCommand::ShowNoActivate);
  PutPointer({300, 250});
  ASSERT_TRUE(PointerBecomes(PointerShape::Default)) << "the class arrow";

  using P = PointerShape;
  // Arrow and Default show the same stock cursor, so Hidden comes between other shapes and
  // Default: the class arrow has to return after there was no cursor at all.
  for (const P shape :
       {P::Arrow, P::Hand, P::IBeam, P::Cross, P::Wait, P::AppStart, P::Help, P::No, P::SizeAll,
        P::SizeNS, P::SizeWE, P::SizeNWSE, P::SizeNESW, P::UpArrow, P::Hidden, P::Default}) {
    SCOPED_TRACE(static_cast<int>(shape));
    ws_.SetPointerShape(a, shape);
    EXPECT_TRUE(PointerBecomes(shape)) << "no move needed";
  }

  // Given while the pointer is over another window: shown when the pointer comes.
  ws_.SetPointerShape(b, P::Hand);
  PutPointer({600, 250});
  EXPECT_TRUE(PointerBecomes(P::Hand));
  ws_.SetPointerShape(a, P::IBeam);
  // PointerBecomes dispatches the waiting messages before its first look, so a beam wrongly caused
  // by one of them would be seen.
  EXPECT_TRUE(PointerBecomes(P::Hand)) << "not over the window given the beam";
  // From here on no shape is set: each window must have kept the one it was given.
  PutPointer({250, 220});
  EXPECT_TRUE(PointerBecomes(P::IBeam));
  PutPointer({650, 280});
  EXPECT_TRUE(PointerBecomes(P::Hand));
}

TEST(MeasureTextTest, GrowsWithTextAndFont) {
  Win32Widgetset ws;
  // The copy is taken before the height changes, so the two fonts differ in height alone.
  TFontSpec small, large = small;
  large.Height = -24;
  const TSize a = ws.MeasureText("Flonkie", small);
  EXPECT_GT(a.cx, 0);
  EXPECT_GT(a.cy, 0);
  EXPECT_GT(ws.MeasureText("Flonkie Flonkie", small).cx, a.cx);
  const TSize b = ws.MeasureText("Flonkie", large);
  EXPECT_GT(b.cx, a.cx);
  EXPECT_GT(b.cy, a.cy);
  // Only the width has to be zero; the height for empty text is left open.
  EXPECT_EQ(ws.MeasureText("", small).cx, 0);
}

}  // namespace
