// Native windows: classes, creation, the window procedure that reports to the forms.
#include "platform/win32/win32_widgetset.h"

#include "platform/rgndata.h"
#include "platform/win32/canvas.h"
#include "platform/win32/pointer.h"
#include "platform/win32/scaling.h"

namespace {

HWND Wnd(WindowHandle h) { return reinterpret_cast<HWND>(h); }
WindowHandle Handle(HWND h) { return reinterpret_cast<WindowHandle>(h); }

// A form window's factor, kept in its extra bytes after the pointer shape.
constexpr int kMapSlot = kPointerShapeBytes;
// The slot at kMapSlot must lie inside this size, or SetWindowLongPtrA fails and MapOf has no map
// to return.
constexpr int kFormExtraBytes = kPointerShapeBytes + sizeof(LONG_PTR);

// What a form window is made with: whom it reports to, and the screen it is drawn for.
struct FormLink {
  // The window keeps this pointer in its user data and reports through it, so the events object
  // must outlive the window.
  WindowEvents* Events;
  // The address itself is kept, not a copy. It points into the widgetset's screen_, which is
  // filled once and then stays put.
  const ScreenMap* Map;
};

// Valid only for form windows once WM_NCCREATE has filled the slot; the application window's class
// reserves no room for a map.
const ScreenMap& MapOf(HWND wnd) {
  return *reinterpret_cast<const ScreenMap*>(GetWindowLongPtrA(wnd, kMapSlot));
}

void RegisterOnce(const char* className, WNDPROC proc, int extraBytes) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  // A class already registered is left alone, so forms that share a class name also share the
  // procedure and extra bytes of the first registration.
  if (GetClassInfoExA(instance, className, &wc)) return;
  // Without this style the system sends no double-click messages, and the double rows of
  // kButtonMessages would never match.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = extraBytes;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, "MAINICON");
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = className;
  RegisterClassExA(&wc);
}

TShiftState Shift(WPARAM wParam, bool isDouble) {
  std::uint8_t bits = isDouble ? ssDouble : 0;
  if (wParam & MK_SHIFT) bits |= ssShift;
  if (wParam & MK_CONTROL) bits |= ssCtrl;
  if (wParam & MK_LBUTTON) bits |= ssLeft;
  if (wParam & MK_RBUTTON) bits |= ssRight;
  if (wParam & MK_MBUTTON) bits |= ssMiddle;
  // Mouse messages carry Shift, Ctrl and the buttons in wParam but not Alt, so Alt comes from the
  // key state.
  if (GetKeyState(VK_MENU) < 0) bits |= ssAlt;
  return TShiftState{bits};
}

// Client coordinates are signed: left of or above the client area they are negative.
std::int32_t X(LPARAM lParam) { return static_cast<std::int16_t>(LOWORD(lParam)); }
std::int32_t Y(LPARAM lParam) { return static_cast<std::int16_t>(HIWORD(lParam)); }

enum class Press { Down, Up };
struct ButtonMessage {
  UINT Msg;
  TMouseButton Button;
  Press Kind;
  bool Double;
};
// A double click arrives as down, up, double-click, up. The third is reported as a second press
// with ssDouble set, so each press still has its release.
constexpr ButtonMessage kButtonMessages[] = {
    {WM_LBUTTONDOWN, TMouseButton::mbLeft, Press::Down, false},
    {WM_LBUTTONDBLCLK, TMouseButton::mbLeft, Press::Down, true},
    {WM_LBUTTONUP, TMouseButton::mbLeft, Press::Up, false},
    {WM_RBUTTONDOWN, TMouseButton::mbRight, Press::Down, false},
    {WM_RBUTTONDBLCLK, TMouseButton::mbRight, Press::Down, true},
    {WM_RBUTTONUP, TMouseButton::mbRight, Press::Up, false},
    {WM_MBUTTONDOWN, TMouseButton::mbMiddle, Press::Down, false},
    {WM_MBUTTONDBLCLK, TMouseButton::mbMiddle, Press::Down, true},
    {WM_MBUTTONUP, TMouseButton::mbMiddle, Press::Up, false},
};

// Paints into a back buffer the size of the client area, then copies it in one go.
void Paint(HWND wnd, WindowEvents& events, const ScreenMap& map) {
  PAINTSTRUCT ps;
  // BeginPaint also validates the update region, so it runs even for an empty client area;
  // otherwise WM_PAINT would keep coming.
  HDC dc = BeginPaint(wnd, &ps);
  RECT client;
  GetClientRect(wnd, &client);
  if (client.right > 0 && client.bottom > 0) {
    HDC buffer = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
    HGDIOBJ old = SelectObject(buffer, bitmap);
    {
      // The inner scope ends the canvas's life before its buffer is copied to the window and taken
      // apart.
      GdiCanvas canvas(buffer, map);
      events.WsPaint(canvas);
    }
    BitBlt(dc, 0, 0, client.right, client.bottom, buffer, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a DC, so the original goes back first.
    SelectObject(buffer, old);
    DeleteObject(bitmap);
    DeleteDC(buffer);
  }
  EndPaint(wnd, &ps);
}

struct Styles {
  DWORD Style, ExStyle;
};

// Both CreateFormWindow and FrameInsets take their styles from here, so the frame a form is told
// of matches the one its window is created with.
Styles FormStyles(const WindowParams& params) {
  Styles s{params.Frame ? WS_CAPTION | WS_POPUP : WS_POPUP, 0};
  if (params.SystemMenu) s.Style |= WS_SYSMENU;
  if (params.MinimizeBox) s.Style |= WS_MINIMIZEBOX;
  if (params.ToolWindow) s.ExStyle |= WS_EX_TOOLWINDOW;
  if (params.Topmost) s.ExStyle |= WS_EX_TOPMOST;
  return s;
}

// The frame the system draws around a client area of these styles.
TRect NativeInsets(const Styles& s) {
  // An empty client rectangle grows outwards by the frame, so left and top come back negative:
  // -3,-22,3,3 gives insets of 3,22,3,3.
  RECT r{};
  AdjustWindowRectEx(&r, s.Style, FALSE, s.ExStyle);
  return TRect{-r.left, -r.top, r.right, r.bottom};
}

// At a factor of 1 the program's frame is the screen's, and nothing needs asking.
FrameScale FrameOf(HWND wnd, const ScreenMap& map) {
  if (map.Factor() == 1) return {map, {}, {}};
  // Callers have just a window handle at this point, no WindowParams, so the styles are read back
  // from the window.
  const Styles s{static_cast<DWORD>(GetWindowLongPtrA(wnd, GWL_STYLE)),
                 static_cast<DWORD>(GetWindowLongPtrA(wnd, GWL_EXSTYLE))};
  const TRect native = NativeInsets(s);
  return {map, LogicalInsets(map, native), native};
}

TRect MovedBounds(HWND wnd, const WINDOWPOS& pos) {
  TRect device{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
  // With either flag set, part of pos may not describe the window, so the whole rectangle is read
  // instead. The message comes after the change, so GetWindowRect already gives the new bounds.
  if (pos.flags & (SWP_NOMOVE | SWP_NOSIZE)) {
    RECT r;
    GetWindowRect(wnd, &r);
    device = TRect{r.left, r.top, r.right, r.bottom};
  }
  return FrameOf(wnd, MapOf(wnd)).LogicalOuter(device);
}

// Creation stores the two pointers, button messages are matched in the table, and the rest go
// through the switch. A case that breaks still gets the default handling; one that returns
// replaces it.
LRESULT CALLBACK FormProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    // The link lives on CreateFormWindow's stack and is gone once creation returns, so its two
    // pointers are copied into the window here.
    const auto* link = static_cast<const FormLink*>(
        reinterpret_cast<const CREATESTRUCTA*>(lParam)->lpCreateParams);
    SetWindowLongPtrA(wnd, kMapSlot, reinterpret_cast<LONG_PTR>(link->Map));
    SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(link->Events));
  }
  auto* events = reinterpret_cast<WindowEvents*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
  // Some messages, WM_GETMINMAXINFO among them, can arrive before WM_NCCREATE. Both slots are
  // still empty then, and MapOf below would dereference null.
  if (!events) return DefWindowProcA(wnd, msg, wParam, lParam);
  const ScreenMap& map = MapOf(wnd);
  // Worked out for every message, but a position only for the mouse messages; elsewhere lParam
  // means something else and x and y go unread.
  const std::int32_t x = map.Unscale(X(lParam)), y = map.Unscale(Y(lParam));
  for (const ButtonMessage& b : kButtonMessages) {
    if (b.Msg != msg) continue;
    if (b.Kind == Press::Down)
      events->WsMouseDown(b.Button, Shift(wParam, b.Double), x, y);
    else
      events->WsMouseUp(b.Button, Shift(wParam, false), x, y);
    return 0;
  }
  switch (msg) {
    case WM_MOUSEMOVE:
      events->WsMouseMove(Shift(wParam, false), x, y);
      return 0;
    case WM_PAINT:
      Paint(wnd, *events, map);
      return 0;
    case WM_DPICHANGED:
      // Moved to a monitor of another DPI, it keeps the factor it was started with, as the
      // Linux build does: not the size Windows suggests.
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers everything
    case WM_SETCURSOR:
      // TRUE stops further cursor handling. Otherwise the default handling picks the cursor, such
      // as the class arrow over the client area.
      if (ShowPointerShape(wnd, wParam, lParam)) return TRUE;
      break;
    case WM_ACTIVATE:
      // Only the low word holds the activation state; the high word tells whether the window is
      // minimized. The default handling still follows, and gives the window the keyboard focus.
      if (LOWORD(wParam) != WA_INACTIVE) events->WsActivate();
      break;
    case WM_WINDOWPOSCHANGED:
      // Handled here, so the default handling's WM_MOVE and WM_SIZE, which nothing
      // reads, are not sent on every drift step.
      events->WsMoved(MovedBounds(wnd, *reinterpret_cast<const WINDOWPOS*>(lParam)));
      return 0;
    case WM_CLOSE:
      events->WsCloseRequest();  // the form destroys its window itself
      return 0;
    case WM_QUERYENDSESSION:
      // FALSE asks Windows not to end the session, so the form's answer is passed on as it is.
      return events->WsQueryEndSession() ? TRUE : FALSE;
  }
  return DefWindowProcA(wnd, msg, wParam, lParam);
}

// The application window closes nothing by itself: its default handling would take
// every form it owns down with it, behind the program's back.
LRESULT CALLBACK AppProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    // Here the creation parameter is the WindowEvents pointer itself, not a FormLink as for forms.
    auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  if (msg == WM_CLOSE) {
    // With no events to tell, the request is dropped and the window stays open.
    if (auto* events = reinterpret_cast<WindowEvents*>(GetWindowLongPtrA(wnd, GWLP_USERDATA)))
      events->WsCloseRequest();
    return 0;
  }
  return DefWindowProcA(wnd, msg, wParam, lParam);
}

}  // namespace

Win32Widgetset::~Win32Widgetset() {
  // Destroying a window also ends the system timers that belong to it, so they need no stopping
  // one by one.
  if (timerWindow_) ::DestroyWindow(timerWindow_);
}

// The window has size 0 by 0 at the middle of the primary screen, so its position is in screen
// pixels and needs no FrameScale. Without WS_VISIBLE it starts hidden.
WindowHandle Win32Widgetset::CreateAppWindow(const AnsiString& title, WindowEvents* events) {
  constexpr char kClass[] = "TApplication";
  RegisterOnce(kClass, AppProc, kPointerShapeBytes);
  return Handle(
      CreateWindowExA(0, kClass, title.c_str(),
                      WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                      GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                      nullptr, nullptr, GetModuleHandleA(nullptr), events));
}

WindowHandle Win32Widgetset::CreateFormWindow(const WindowParams& params, WindowEvents* events) {
  RegisterOnce(params.ClassName.c_str(), FormProc, kFormExtraBytes);
  const Styles s = FormStyles(params);
  const ScreenMap& map = Screen();
  const TRect native = NativeInsets(s);
  // At factor 2 a native frame of 3,22,3,3 becomes 2,11,2,2 in the program's pixels. Bounds of 100
  // by 60 then leave a client area of 96 by 47, and the window is created 198 by 119 on the
  // screen.
  const FrameScale frame{map, LogicalInsets(map, native), native};
  const TRect& b = params.Bounds;
  const TPoint at = frame.DevicePosition(TPoint{b.Left, b.Top});
  const TSize size = frame.DeviceSize(TSize{b.Width(), b.Height()});
  FormLink link{events, &map};
  return Handle(CreateWindowExA(s.ExStyle, params.ClassName.c_str(), params.Caption.c_str(),
                                s.Style, at.X, at.Y, size.cx, size.cy, Wnd(params.Owner), nullptr,
                                GetModuleHandleA(nullptr), &link));
}

TRect Win32Widgetset::FrameInsets(const WindowParams& params) {
  return LogicalInsets(Screen(), NativeInsets(FormStyles(params)));
}

void Win32Widgetset::DestroyWindow(WindowHandle wnd) { ::DestroyWindow(Wnd(wnd)); }

void Win32Widgetset::SetCaption(WindowHandle wnd, const AnsiString& text) {
  SetWindowTextA(Wnd(wnd), text.c_str());
}

// Everything goes into one SetWindowPos call, so moving, sizing, stacking and showing happen
// together. Each part the placement leaves out becomes a flag telling the system to ignore that
// argument.
void Win32Widgetset::PlaceWindow(WindowHandle wnd, const Placement& p) {
  UINT flags = p.Activate ? 0 : SWP_NOACTIVATE;
  if (!p.Position) flags |= SWP_NOMOVE;
  if (!p.Size) flags |= SWP_NOSIZE;
  if (p.Stacking == ZOrder::Keep) flags |= SWP_NOZORDER;
  // Toggle sets both the show and the hide bit, the same pair PlacementFromFlags turns into
  // Toggle.
  if (p.Show == Visibility::Show || p.Show == Visibility::Toggle) flags |= SWP_SHOWWINDOW;
  if (p.Show == Visibility::Hide || p.Show == Visibility::Toggle) flags |= SWP_HIDEWINDOW;
  HWND after = HWND_TOP;
  switch (p.Stacking) {
    case ZOrder::Bottom:
      after = HWND_BOTTOM;
      break;
    case ZOrder::Topmost:
      after = HWND_TOPMOST;
      break;
    case ZOrder::NoTopmost:
      after = HWND_NOTOPMOST;
      break;
    case ZOrder::After:
      after = Wnd(p.InsertAfter);
      break;
    // Keep leaves HWND_TOP in place, which SWP_NOZORDER makes the system ignore.
    case ZOrder::Keep:
    case ZOrder::Top:
      break;
  }
  TPoint at;
  TSize size;
  // The frame is looked up only when there is something to convert; otherwise at and size go
  // unused under SWP_NOMOVE and SWP_NOSIZE.
  if (p.Position || p.Size) {
    const FrameScale frame = FrameOf(Wnd(wnd), Screen());
    if (p.Position) at = frame.DevicePosition(*p.Position);
    if (p.Size) size = frame.DeviceSize(*p.Size);
  }
  ::SetWindowPos(Wnd(wnd), after, at.X, at.Y, size.cx, size.cy, flags);
}

void Win32Widgetset::ShowWindow(WindowHandle wnd, ShowCommand cmd) {
  int sw = SW_HIDE;
  switch (cmd) {
    case ShowCommand::Hide:
      break;
    case ShowCommand::ShowNormal:
      sw = SW_SHOWNORMAL;
      break;
    case ShowCommand::Show:
      sw = SW_SHOW;
      break;
    case ShowCommand::ShowNoActivate:
      sw = SW_SHOWNOACTIVATE;
      break;
  }
  ::ShowWindow(Wnd(wnd), sw);
}

void Win32Widgetset::EnableWindow(WindowHandle wnd, bool enable) {
  ::EnableWindow(Wnd(wnd), enable);
}

void Win32Widgetset::Activate(WindowHandle wnd) {
  // SetActiveWindow acts among the calling thread's own windows; SetForegroundWindow asks for the
  // front across programs, which the system may refuse.
  SetActiveWindow(Wnd(wnd));
  SetForegroundWindow(Wnd(wnd));
}

WindowHandle Win32Widgetset::ActiveWindow() { return Handle(GetActiveWindow()); }

// A null rectangle marks the whole client area. No erase is requested, since Paint covers all of
// it.
void Win32Widgetset::Invalidate(WindowHandle wnd) { InvalidateRect(Wnd(wnd), nullptr, FALSE); }

void Win32Widgetset::SetCapture(WindowHandle wnd) { ::SetCapture(Wnd(wnd)); }

void Win32Widgetset::ReleaseCapture() { ::ReleaseCapture(); }

RegionHandle Win32Widgetset::ExtCreateRegion(std::span<const std::uint8_t> rgnData) {
  // GDI trusts the header's count and reads past the block when it lies; refuse what the
  // other backends refuse.
  if (!ParseRgnData(rgnData)) return 0;
  const auto factor = static_cast<FLOAT>(Screen().Factor());
  // The region data is in the program's pixels and the system scales it: at factor 2 a rectangle
  // 0,0,10,5 becomes 0,0,20,10.
  const XFORM scale{factor, 0, 0, factor, 0, 0};
  return reinterpret_cast<RegionHandle>(
      ::ExtCreateRegion(factor == 1 ? nullptr : &scale, static_cast<DWORD>(rgnData.size()),
                        reinterpret_cast<const RGNDATA*>(rgnData.data())));
}

void Win32Widgetset::DeleteRegion(RegionHandle rgn) { DeleteObject(reinterpret_cast<HRGN>(rgn)); }

// Once the call succeeds the system owns the region, so the caller must not use or delete the
// handle afterwards.
void Win32Widgetset::SetWindowRgn(WindowHandle wnd, RegionHandle rgn, bool redraw) {
  ::SetWindowRgn(Wnd(wnd), reinterpret_cast<HRGN>(rgn), redraw);
}

TSize Win32Widgetset::MeasureText(std::string_view text, const TFontSpec& font) {
  // This memory DC is made on the first call and kept for later ones; each call selects its own
  // font before measuring.
  static HDC screen = CreateCompatibleDC(nullptr);
  const ScreenMap& map = Screen();
  SelectObject(screen, Fonts().Get(ScaledFont(font, map)));
  SIZE size{};
  GetTextExtentPoint32A(screen, text.data(), static_cast<int>(text.size()), &size);
  // Measured as it will be drawn, and enough room for it.
  return TSize{map.UnscaleUp(size.cx), map.UnscaleUp(size.cy)};
}
