#pragma once
// The one boundary between the portable code and the operating system.
//
// Each backend (platform/win32, platform/x11, platform/headless) implements this
// table once; CMake picks exactly one. The portable class library keeps all state
// (bounds, visibility, check marks) and only asks the backend to apply it; the
// backend reports what the user or the system did through WindowEvents.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/placement.h"
#include "platform/types.h"

struct DibImage;

// Drawing surface handed to a window's paint handler.
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void FillRect(const TRect& r, TColor color) = 0;
  virtual void DrawBitmap(std::int32_t x, std::int32_t y, const DibImage& image) = 0;
  virtual void DrawString(std::int32_t x, std::int32_t y, std::string_view text,
                          const TFontSpec& font, TColor color) = 0;
  virtual void ClipRect(const TRect& r) = 0;  // until the next ClipRect or the end of the paint
  // Whether a picture drawn here stays with the window system, so that the next paint
  // needs no more than the picture's Source (DibImage): its pixels may then be let go.
  virtual bool KeepsPictures() const { return false; }
};

// What a native window reports back; implemented by TForm.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void WsPaint(Canvas& canvas) = 0;
  virtual void WsMouseDown(TMouseButton button, TShiftState shift, std::int32_t x,
                           std::int32_t y) = 0;  // client coordinates
  virtual void WsMouseMove(TShiftState shift, std::int32_t x, std::int32_t y) = 0;
  virtual void WsMouseUp(TMouseButton button, TShiftState shift, std::int32_t x,
                         std::int32_t y) = 0;
  virtual void WsActivate() = 0;
  // The window system moved or sized the window (screen coordinates of its outer frame).
  virtual void WsMoved(const TRect& bounds) = 0;
  // A close command (the window manager's, Alt+F4, another program's). Returns
  // whether the window closed; the backend does nothing more either way.
  virtual bool WsCloseRequest() = 0;
  // Another program destroyed the window: it has closed, with no say in it. The handle
  // stays valid, and showing the window again makes a new one.
  virtual void WsDestroyed() = 0;
  // The session is about to end: may it? Only asks; closes nothing by itself.
  virtual bool WsQueryEndSession() = 0;
};

class TimerEvents {
 public:
  virtual ~TimerEvents() = default;
  virtual void WsTimer() = 0;
};

struct WindowParams {
  AnsiString ClassName;  // the window class, named after the form class
  AnsiString Caption;
  TRect Bounds;             // outer frame, screen coordinates
  bool Frame = false;       // caption bar and border (a tool window's)
  bool ToolWindow = false;  // small caption, no taskbar button of its own
  bool Topmost = false;
  bool SystemMenu = false;
  bool MinimizeBox = false;
  WindowHandle Owner = 0;  // the application window
};

// The frame assumed for a window when the system tells nothing better: a caption bar and
// a thin border, smaller for a tool window; none without a frame.
inline TRect FallbackFrameInsets(const WindowParams& params) {
  if (!params.Frame) return {};
  return params.ToolWindow ? TRect{3, 19, 3, 3} : TRect{4, 23, 4, 4};
}

struct MenuEntry {
  AnsiString Caption;  // '&' marks the access key
  bool Separator = false;
  bool Checked = false;
  bool Enabled = true;
};

enum class MessageIcon { Plain, Error };

// The pointer's shape over a window's client area. Default is the window's own: the
// class arrow on Windows, the parent's cursor on X.
enum class PointerShape {
  Default,
  Arrow,
  Hand,
  IBeam,
  Cross,
  Wait,
  AppStart,
  Help,
  No,
  SizeAll,
  SizeNS,
  SizeWE,
  SizeNWSE,
  SizeNESW,
  UpArrow,
  Hidden,
};

// What asking for the single-instance object found.
enum class InstanceGuard {
  Created,        // by this call: the first copy
  AlreadyExists,  // made before, by this process or another
  Failed,         // the name cannot be had
};

// Registry access in the Win32 model; backends without a registry map the keys the
// program uses onto their own store.
using RegKey = std::uintptr_t;
// The current user's predefined root (HKEY_CURRENT_USER), always open.
constexpr RegKey kCurrentUserKey = 0x80000001;
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegDword = 4;
struct RegValue {
  std::uint32_t Type = 0;
  std::vector<std::uint8_t> Data;
  bool operator==(const RegValue&) const = default;
};

// Native windows, one per form, and the application window that owns them.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // The application window reports only close requests, to `events`.
  virtual WindowHandle CreateAppWindow(const AnsiString& title, WindowEvents* events) = 0;
  virtual WindowHandle CreateFormWindow(const WindowParams& params, WindowEvents* events) = 0;
  // How far the frame of a window with these params reaches beyond its client area
  // on each side (AdjustWindowRectEx); all zero for a frameless window. By default the
  // frame most systems draw.
  virtual TRect FrameInsets(const WindowParams& params) { return FallbackFrameInsets(params); }
  virtual void DestroyWindow(WindowHandle wnd) = 0;
  virtual void SetCaption(WindowHandle wnd, const AnsiString& text) = 0;
  // Applies every part `p` asks for; activation waits until the window is shown.
  virtual void PlaceWindow(WindowHandle wnd, const Placement& p) = 0;
  virtual void ShowWindow(WindowHandle wnd, ShowCommand cmd) = 0;
  virtual void EnableWindow(WindowHandle wnd, bool enable) = 0;
  virtual void Activate(WindowHandle wnd) = 0;
  virtual WindowHandle ActiveWindow() = 0;
  virtual void Invalidate(WindowHandle wnd) = 0;
  virtual void SetCapture(WindowHandle wnd) = 0;
  virtual void ReleaseCapture() = 0;
  // The shape the pointer takes over the window's client area from now on; shown at
  // once if the pointer is there.
  virtual void SetPointerShape(WindowHandle wnd, PointerShape shape) = 0;
  // Outline: `rgnData` is an RGNDATA image (header and rectangles).
  virtual RegionHandle ExtCreateRegion(std::span<const std::uint8_t> rgnData) = 0;
  virtual void DeleteRegion(RegionHandle rgn) = 0;
  // Hands `rgn` (or none) to the window, which owns it from then on.
  virtual void SetWindowRgn(WindowHandle wnd, RegionHandle rgn, bool redraw) = 0;
};

// Text as the canvas will draw it.
class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  virtual TSize MeasureText(std::string_view text, const TFontSpec& font) = 0;
};

// Timers, popup menus, message boxes and the message loop.
class EventLoop {
 public:
  virtual ~EventLoop() = default;
  virtual TimerHandle StartTimer(std::uint32_t intervalMs, TimerEvents* events) = 0;
  virtual void StopTimer(TimerHandle timer) = 0;
  // Returns the index of the chosen entry, or -1.
  virtual int TrackPopupMenu(const std::vector<MenuEntry>& entries, TPoint screen,
                             WindowHandle owner) = 0;
  virtual void ShowMessageBox(WindowHandle owner, const AnsiString& text, const AnsiString& caption,
                              MessageIcon icon) = 0;
  // Waits for and dispatches one message; false once the loop has been told to quit.
  virtual bool HandleMessage() = 0;
  virtual void PostQuit() = 0;
  [[noreturn]] virtual void EndProcess(int exitCode) = 0;
};

// What the system offers besides windows.
class SystemServices {
 public:
  virtual ~SystemServices() = default;
  // Makes the named single-instance object, kept for the life of the process. Names
  // are case-sensitive.
  virtual InstanceGuard AcquireInstanceGuard(const AnsiString& name) = 0;
  virtual std::optional<std::span<const std::uint8_t>> ResourceData(std::string_view name,
                                                                    std::string_view type) = 0;
  virtual TPoint CursorPos() = 0;
  // The same for a poll that asks again at every tick of a timer: the answer may be as
  // old as the previous call, where that spares the process a wakeup each time.
  virtual TPoint PolledCursorPos() { return CursorPos(); }
  virtual TSize ScreenSize() = 0;  // the primary screen
  // One side of it, where asking for both would cost more than asking for one.
  virtual std::int32_t ScreenWidth() { return ScreenSize().cx; }
  virtual std::int32_t ScreenHeight() { return ScreenSize().cy; }
  virtual void MessageBeep(std::uint32_t type) = 0;
  virtual bool AltDown() = 0;
  virtual AnsiString ModuleFileName() = 0;
  // The Windows directory, where the system has one; by default it has none.
  virtual std::optional<AnsiString> WindowsDirectory() { return std::nullopt; }
  // Opens a document, a program or a URL as the desktop's shell does by default; false
  // when nothing could be started.
  virtual bool OpenDocument(const AnsiString& target) = 0;
  virtual std::uint64_t ClockSeed() = 0;
};

// The registry, rooted at kCurrentUserKey. Status values are Win32 error codes.
class Registry {
 public:
  virtual ~Registry() = default;
  virtual std::int32_t OpenRegistryKey(std::uintptr_t root, const AnsiString& subKey,
                                       RegKey& key) = 0;
  virtual std::int32_t CreateRegistryKey(std::uintptr_t root, const AnsiString& subKey,
                                         RegKey& key) = 0;
  virtual std::int32_t QueryRegistryValue(RegKey key, const AnsiString& name, RegValue& value) = 0;
  virtual std::int32_t SetRegistryValue(RegKey key, const AnsiString& name,
                                        const RegValue& value) = 0;
  virtual std::int32_t DeleteRegistryValue(RegKey key, const AnsiString& name) = 0;
  virtual void CloseRegistryKey(RegKey key) = 0;
};

// Everything a backend does, by concern; each backend implements it once.
class Widgetset : public WindowSystem,
                  public TextMeasure,
                  public EventLoop,
                  public SystemServices,
                  public Registry {};

// The backend the program runs on: handed in by the backend's entry point (RunProgram)
// or by a test, once, before any unit asks for it.
void UseWidgetset(Widgetset& backend);
Widgetset& WS();
