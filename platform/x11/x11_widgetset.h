#pragma once
// The X11 backend: forms are FLTK windows, Xlib adds the outline and the window
// manager hints, and the system services map onto files and processes.
//
// Implements: forms as FLTK windows whose X windows it makes itself, hinted before they
// are mapped (window.cpp, hints.cpp), outlines through the Shape extension (outline.cpp),
// moves of other clients seen at each tick on a connection of their own (watch.cpp,
// outside.cpp), the frame a window manager adds (frame.cpp), timers as FLTK timeouts one
// per interval (loop.cpp), FLTK's menus and message boxes, Xft text and pictures kept on
// the server (canvas.cpp), font cursors (pointer.cpp), the primary monitor and a whole
// scale factor (screens.cpp, scaling.cpp), the session manager and ending signals
// (session.cpp), the Run key as the XDG autostart entry (registry.cpp) and the guard, the
// shell and the clock (system.cpp, through platform/xdg); the pointer, and for a poll the
// pointer asked on the watch's connection, answered by the next poll (system.cpp).
// Cannot: run without an X server (Wayland only through XWayland: FLTK 1.3 speaks X11);
// place a framed window where its window manager will not have it, or keep other
// programs' override-redirect windows (lockers, menus, notifications) below ours, and
// should not; take Alt+F4 before a window manager that grabs it but by a short frozen
// grab after a click (keyboard_hold.h); beep by kind (every
// MessageBeep is the X bell); name a Windows directory (there is none).
// Known gaps: the factor is chosen once at start and is whole, so a monitor of another
// density later is drawn at the first one's; under wlroots compositors, which ignore X
// shapes, the outline shows as its rectangle; a polled pointer is one poll old.
#include <map>
#include <optional>
#include <vector>

#include "platform/timer_groups.h"
#include "platform/widgetset.h"
#include "platform/x11/compositor.h"
#include "platform/x11/raw_keys.h"
#include "platform/x11/screens.h"
#include "platform/x11/watch.h"
#include "platform/x11/x11.h"

class FormWindow;

class X11Widgetset final : public Widgetset, private TimerGroups::Clock {
 public:
  // Touches no display: the registry and the guard work without one.
  X11Widgetset() = default;
  X11Widgetset(const X11Widgetset&) = delete;
  X11Widgetset& operator=(const X11Widgetset&) = delete;

  WindowHandle CreateAppWindow(const AnsiString& title, WindowEvents* events) override;
  WindowHandle CreateFormWindow(const WindowParams& params, WindowEvents* events) override;
  TRect FrameInsets(const WindowParams& params) override;
  void DestroyWindow(WindowHandle wnd) override;
  void SetCaption(WindowHandle wnd, const AnsiString& text) override;
  void PlaceWindow(WindowHandle wnd, const Placement& p) override;
  void ShowWindow(WindowHandle wnd, ShowCommand cmd) override;
  void EnableWindow(WindowHandle wnd, bool enable) override;
  void Activate(WindowHandle wnd) override;
  WindowHandle ActiveWindow() override { return active_; }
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
  void PostQuit() override { quit_ = true; }
  [[noreturn]] void EndProcess(int exitCode) override;

  InstanceGuard AcquireInstanceGuard(const AnsiString& name) override;
  std::optional<std::span<const std::uint8_t>> ResourceData(std::string_view name,
                                                            std::string_view type) override;
  TPoint CursorPos() override;
  TPoint PolledCursorPos() override;
  TSize ScreenSize() override;
  void MessageBeep(std::uint32_t type) override;
  bool AltDown() override;
  AnsiString ModuleFileName() override;
  bool OpenDocument(const AnsiString& target) override;
  std::uint64_t ClockSeed() override;

  std::int32_t OpenRegistryKey(std::uintptr_t root, const AnsiString& subKey, RegKey& key) override;
  std::int32_t CreateRegistryKey(std::uintptr_t root, const AnsiString& subKey,
                                 RegKey& key) override;
  std::int32_t QueryRegistryValue(RegKey key, const AnsiString& name, RegValue& value) override;
  std::int32_t SetRegistryValue(RegKey key, const AnsiString& name, const RegValue& value) override;
  std::int32_t DeleteRegistryValue(RegKey key, const AnsiString& name) override;
  void CloseRegistryKey(RegKey key) override;

  // For the form windows and the session client.
  // The X window that leads the program's windows: the application window, made
  // on first use and never mapped.
  Window GroupLeader();
  // The first form created and not yet destroyed: the main form.
  FormWindow* MainForm() const;
  void FormFocused(WindowHandle wnd);
  void FormUnfocused(WindowHandle wnd);
  // Raw key events, for a form that holds the keyboard frozen; counted, as each form
  // that holds it asks and lets go. False when the server cannot tell them.
  bool HearKeys(bool on);
  OutsideWatch& Outside() { return watch_; }
  // The visual that shows a frameless window's outline while a compositing manager runs,
  // or null; the manager is watched from the first question on.
  const XVisualInfo* CompositorVisual();
  Colormap CompositorColormap() const { return compositor_.VisualColormap(); }
  // Waits until the server has done all that was asked of it on the toolkit's connection.
  void Sync();
  // The last window an X error of ours found gone.
  void NoteGone(Window xid) { foundGone_ = xid; }
  bool FoundGone(Window xid) const { return xid && foundGone_ == xid; }
  // What other clients did to our windows since the last tick, applied before the
  // tick's handlers run.
  void LookOutside();
  // Raises a form of ours to the top, but below the program's open message box.
  void RaiseForm(Window xid);
  // Around a message box while it is open.
  struct OpenBox {
    OpenBox();
    ~OpenBox();
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;
  };
  // Where the program's screen lies on the X server's and how big its pixels are; read
  // on first use, which chooses the factor for good. Inline: every tick asks for it.
  const ScreenMap& Screen() {
    if (!screens_.Started()) StartScreen();
    return screens_.Map();
  }

 private:
  struct AppWindow {
    AnsiString Title;
    Window Xid = 0;  // made on first use
  };
  struct Outline {
    std::vector<XRectangle> Rects;
    bool Banded = true;
  };
  struct OpenKey {
    bool RunKey;  // the Run key, which maps onto the autostart entry
    AnsiString Path;
  };

  FormWindow* Form(WindowHandle wnd) const;
  void ActivateForm(FormWindow& form);
  // Defines the form's shape on its X window, once there is one.
  void ApplyPointerShape(FormWindow& form);
  Cursor XCursorOf(PointerShape shape);
  // One FLTK timeout per interval, for the timer groups.
  bool Arm(std::uint32_t intervalMs) override;
  void Disarm(std::uint32_t intervalMs) override;
  static void SystemTick(void* interval);
  std::optional<OpenKey> ResolveKey(std::uintptr_t root, const AnsiString& subKey) const;
  void StartScreen();
  static int ScreenEvent(int);
  static void BoxShown(void*);
  static void CompositorChanged();
  static int KeyEvent(int);

  WindowHandle nextHandle_ = 1;
  std::map<WindowHandle, AppWindow> apps_;
  std::map<WindowHandle, FormWindow*> forms_;  // deleted through Fl::delete_widget
  WindowHandle mainForm_ = 0;
  WindowHandle active_ = 0;
  std::map<RegionHandle, Outline> regions_;
  std::map<WindowHandle, PointerShape> pointerShapes_;   // forms that were given one
  std::map<PointerShape, Cursor> cursors_;               // made on first use, kept
  std::map<std::uint32_t, std::uint32_t> systemTimers_;  // interval: its timeout's data
  TimerGroups timers_{*this};
  std::map<RegKey, OpenKey> keys_;
  std::optional<TRect> measuredInsets_[2];  // the window manager's frame: plain, tool
  OutsideWatch watch_;
  OutsideWatch::Report outside_;  // the last tick's, kept for its room
  Screens screens_;
  Compositor compositor_;
  RawKeys rawKeys_;
  int keyListeners_ = 0;
  bool keyHandler_ = false;  // installed with the toolkit
  bool quit_ = false;
  Window openBox_ = 0;  // the message box's X window while one is open
  Window foundGone_ = 0;
  Window guardOwner_ = 0;  // holds the display's single-instance selection
};

// The one instance, for the backend's own callbacks.
X11Widgetset& X11();
