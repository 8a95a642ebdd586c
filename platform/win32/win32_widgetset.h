#pragma once
// The Win32 backend: every Widgetset call maps onto the Win32 API of the same name.
//
// Implements: windows with their regions, activation and capture (widgetset.cpp), each of
// the program's pixels a square of a whole factor of the screen's (scaling.cpp, system.cpp),
// timers grouped by interval on one message-only window (loop.cpp), popup menus and
// message boxes, GDI painting (canvas.cpp), cursors (pointer.cpp), the registry as thin
// wrappers (registry.cpp), the guard as a named mapping, resources, the shell and the
// clock (system.cpp).
// Cannot: anything the Windows API does not say: where Wine runs it, what Wine leaves to
// the X window manager (stacking among other programs' windows, minimising, frames) is
// that window manager's, not the program's.
// Known gaps: none of its own beyond Wine's; tests run it under Wine only.
#include <map>
#include <optional>
#include <vector>

#include "platform/scaling.h"
#include "platform/timer_groups.h"
#include "platform/widgetset.h"
#include "platform/win32/win32.h"

class Win32Widgetset final : public Widgetset, private TimerGroups::Clock {
 public:
  Win32Widgetset() = default;
  ~Win32Widgetset() override;
  Win32Widgetset(const Win32Widgetset&) = delete;
  Win32Widgetset& operator=(const Win32Widgetset&) = delete;

  WindowHandle CreateAppWindow(const AnsiString& title, WindowEvents* events) override;
  WindowHandle CreateFormWindow(const WindowParams& params, WindowEvents* events) override;
  TRect FrameInsets(const WindowParams& params) override;
  void DestroyWindow(WindowHandle wnd) override;
  void SetCaption(WindowHandle wnd, const AnsiString& text) override;
  void PlaceWindow(WindowHandle wnd, const Placement& p) override;
  void ShowWindow(WindowHandle wnd, ShowCommand cmd) override;
  void EnableWindow(WindowHandle wnd, bool enable) override;
  void Activate(WindowHandle wnd) override;
  WindowHandle ActiveWindow() override;
  void Invalidate(WindowHandle wnd) override;
  void SetCapture(WindowHandle wnd) override;
  void ReleaseCapture() override;
  void SetPointerShape(WindowHandle wnd, PointerShape shape) override;
  RegionHandle ExtCreateRegion(std::span<const std::uint8_t> rgnData) override;
  void DeleteRegion(RegionHandle rgn) override;
  void SetWindowRgn(WindowHandle wnd, RegionHandle rgn, bool redraw) override;

  TSize MeasureText(std::string_view text, const TFontSpec& font) override;

  TimerHandle StartTimer(std::uint32_t intervalMs, TimerEvents* events) override;
  void StopTimer(TimerHandle timer) override;
  int TrackPopupMenu(const std::vector<MenuEntry>& entries, TPoint screen,
                     WindowHandle owner) override;
  void ShowMessageBox(WindowHandle owner, const AnsiString& text, const AnsiString& caption,
                      MessageIcon icon) override;
  bool HandleMessage() override;
  void PostQuit() override;
  [[noreturn]] void EndProcess(int exitCode) override;

  InstanceGuard AcquireInstanceGuard(const AnsiString& name) override;
  std::optional<std::span<const std::uint8_t>> ResourceData(std::string_view name,
                                                            std::string_view type) override;
  TPoint CursorPos() override;
  TSize ScreenSize() override;
  std::int32_t ScreenWidth() override;
  std::int32_t ScreenHeight() override;
  void MessageBeep(std::uint32_t type) override;
  bool AltDown() override;
  AnsiString ModuleFileName() override;
  std::optional<AnsiString> WindowsDirectory() override;
  bool OpenDocument(const AnsiString& target) override;
  std::uint64_t ClockSeed() override;

  std::int32_t OpenRegistryKey(std::uintptr_t root, const AnsiString& subKey, RegKey& key) override;
  std::int32_t CreateRegistryKey(std::uintptr_t root, const AnsiString& subKey,
                                 RegKey& key) override;
  std::int32_t QueryRegistryValue(RegKey key, const AnsiString& name, RegValue& value) override;
  std::int32_t SetRegistryValue(RegKey key, const AnsiString& name, const RegValue& value) override;
  std::int32_t DeleteRegistryValue(RegKey key, const AnsiString& name) override;
  void CloseRegistryKey(RegKey key) override;

  // The program's screen on the system's: its factor is chosen on first use, for good.
  const ScreenMap& Screen();

 private:
  static LRESULT CALLBACK TimerProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND TimerWindow();
  bool Arm(std::uint32_t intervalMs) override;
  void Disarm(std::uint32_t intervalMs) override;

  HWND timerWindow_ = nullptr;  // message-only, owns every system timer
  UINT_PTR nextTimerId_ = 1;    // never reused, so a stale WM_TIMER finds nobody
  std::map<std::uint32_t, UINT_PTR> systemTimers_;  // by interval
  TimerGroups timers_{*this};
  bool quit_ = false;
  std::optional<ScreenMap> screen_;
};
