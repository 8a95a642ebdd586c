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

#include "platform/types.h"

struct DibImage;

// Drawing surface handed to a window's paint handler.
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void FillRect(const TRect& r, TColor color) = 0;
  virtual void DrawBitmap(std::int32_t x, std::int32_t y, const DibImage& image) = 0;
  virtual void DrawText(std::int32_t x, std::int32_t y, std::string_view text,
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

struct MenuEntry {
  AnsiString Caption;  // '&' marks the access key
  bool Separator = false;
  bool Checked = false;
  bool Enabled = true;
};

enum class MessageIcon { None, Error };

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

// Win32 SetWindowPos flag values; the backends take them as they are.
namespace swp {
constexpr std::uint32_t NoSize = 0x0001;
constexpr std::uint32_t NoMove = 0x0002;
constexpr std::uint32_t NoZOrder = 0x0004;
constexpr std::uint32_t NoActivate = 0x0010;
constexpr std::uint32_t ShowWindow = 0x0040;
constexpr std::uint32_t HideWindow = 0x0080;
}  // namespace swp

// Win32 ShowWindow commands.
namespace sw {
constexpr int Hide = 0;
constexpr int ShowNormal = 1;
constexpr int ShowNoActivate = 4;
constexpr int Show = 5;
}  // namespace sw

// Registry access in the Win32 model; backends without a registry map the keys the
// program uses onto their own store.
using RegKey = std::uintptr_t;
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegDword = 4;
struct RegValue {
  std::uint32_t Type = 0;
  std::vector<std::uint8_t> Data;
  bool operator==(const RegValue&) const = default;
};

class Widgetset {
 public:
  virtual ~Widgetset() = default;

  // Windows. The application window reports only close requests, to `events`.
  virtual WindowHandle CreateAppWindow(const AnsiString& title, WindowEvents* events) = 0;
  virtual WindowHandle CreateFormWindow(const WindowParams& params, WindowEvents* events) = 0;
  // How far the frame of a window with these params reaches beyond its client area
  // on each side (AdjustWindowRectEx); all zero for a frameless window.
  virtual TRect FrameInsets(const WindowParams& params) = 0;
  virtual void DestroyWindow(WindowHandle wnd) = 0;
  virtual void SetWindowText(WindowHandle wnd, const AnsiString& text) = 0;
  virtual void SetWindowPos(WindowHandle wnd, WindowHandle insertAfter, std::int32_t x,
                            std::int32_t y, std::int32_t cx, std::int32_t cy,
                            std::uint32_t flags) = 0;
  virtual void ShowWindow(WindowHandle wnd, int cmd) = 0;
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

  // Text.
  virtual TSize MeasureText(std::string_view text, const TFontSpec& font) = 0;

  // Timers, menus, boxes, the message loop.
  virtual TimerHandle StartTimer(std::uint32_t intervalMs, TimerEvents* events) = 0;
  virtual void StopTimer(TimerHandle timer) = 0;
  // Returns the index of the chosen entry, or -1.
  virtual int TrackPopupMenu(const std::vector<MenuEntry>& entries, TPoint screen,
                             WindowHandle owner) = 0;
  virtual void MessageBox(WindowHandle owner, const AnsiString& text, const AnsiString& caption,
                          MessageIcon icon) = 0;
  // Waits for and dispatches one message; false once the loop has been told to quit.
  virtual bool HandleMessage() = 0;
  virtual void PostQuit() = 0;
  [[noreturn]] virtual void EndProcess(int exitCode) = 0;

  // System services.
  // Creates the named single-instance object (kept for the life of the process) and
  // returns the system's last error: 0 when this call created it.
  virtual std::uint32_t CreateFileMappingGuard(const AnsiString& name, std::uint32_t protect,
                                               std::uint32_t sizeHigh, std::uint32_t sizeLow) = 0;
  virtual std::optional<std::span<const std::uint8_t>> FindResource(std::string_view name,
                                                                    std::string_view type) = 0;
  virtual TPoint CursorPos() = 0;
  virtual TSize ScreenSize() = 0;  // the primary screen
  // One side of it, where asking for both would cost more than asking for one.
  virtual std::int32_t ScreenWidth() { return ScreenSize().cx; }
  virtual std::int32_t ScreenHeight() { return ScreenSize().cy; }
  virtual void MessageBeep(std::uint32_t type) = 0;
  virtual bool AltDown() = 0;
  virtual AnsiString ModuleFileName() = 0;
  // GetWindowsDirectoryA semantics: copies at most `size` bytes, returns the length
  // copied, or the size needed when it does not fit, or 0 on failure.
  virtual std::uint32_t WindowsDirectory(char* buffer, std::uint32_t size) = 0;
  virtual void ShellExecute(WindowHandle owner, const char* operation, const AnsiString& file,
                            const AnsiString& parameters, const AnsiString& directory,
                            int showCmd) = 0;
  virtual std::uint64_t ClockSeed() = 0;

  // Registry (HKEY_CURRENT_USER = 0x80000001). Status values are Win32 error codes.
  virtual std::int32_t RegOpenKey(std::uintptr_t root, const AnsiString& subKey, RegKey& key) = 0;
  virtual std::int32_t RegCreateKey(std::uintptr_t root, const AnsiString& subKey, RegKey& key) = 0;
  virtual std::int32_t RegQueryValue(RegKey key, const AnsiString& name, RegValue& value) = 0;
  virtual std::int32_t RegSetValue(RegKey key, const AnsiString& name, const RegValue& value) = 0;
  virtual std::int32_t RegDeleteValue(RegKey key, const AnsiString& name) = 0;
  virtual void RegCloseKey(RegKey key) = 0;
};

// The backend linked into this build.
Widgetset& WS();
