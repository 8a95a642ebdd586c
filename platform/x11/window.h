#pragma once
// A form's native window: an FLTK window whose X window we create ourselves, so that its
// hints and its outline are in place before it is mapped. Each paint goes into a pixmap
// that is the window's background: the X server repaints what comes into view by itself.
#include <vector>

#include "platform/widgetset.h"
#include "platform/x11/compositor.h"
#include "platform/x11/keyboard_hold.h"
#include "platform/x11/pending_moves.h"
#include "platform/x11/raw_keys.h"
#include "platform/x11/watch.h"
#include "platform/x11/x11.h"

class X11Widgetset;

class FormWindow final : public Fl_Window {
 public:
  FormWindow(X11Widgetset& ws, WindowHandle handle, const WindowParams& params,
             WindowEvents* events, const TRect& insets);
  ~FormWindow() override;
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  void show() override;
  void hide() override;
  void resize(int x, int y, int w, int h) override;
  int handle(int event) override;
  void draw() override;
  void flush() override;

  // Mapped, as far as we know: FLTK calls a window visible before it has an X window.
  bool Showing() { return shown() && visible(); }
  WindowHandle Handle() const { return handle_; }
  // The outer frame in the program's screen coordinates, from the client area and the
  // insets.
  TRect Outer() const;
  // Position and size in one request, as the program asked; no report back. Gives the
  // outer frame the window now has.
  TRect SetOuter(const TRect& outer);
  // The outline, or none for a plain rectangle; applied now if the X window
  // exists, and to every X window made for this form later.
  void SetShape(std::vector<XRectangle> rects, bool banded, bool shaped);
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool Enabled() const { return enabled_; }
  void Activated();
  void Moved();
  void Moved(const TRect& outer);  // where the caller knows it to be
  bool QueryEndSession();          // true when the form is gone
  // A frameless topmost window keeps itself above the others: no window manager
  // manages it, so none can hold it at an edge, minimise it or tile it.
  bool OwnStacking() const { return !params_.Frame && params_.Topmost; }
  // What another client did to the window, seen at a tick.
  void OutsideChange(const OutsideWatch::Change& change);
  // The form is going away: nothing is reported to it any more.
  void Detach() { events_ = nullptr; }
  // A compositing manager came or went: a frameless window is made again in the visual
  // that shows its outline.
  void FollowCompositor();
  // Another window of ours was activated: the keyboard is for it.
  void OtherFormActivated() { Keyboard(KeyboardHold::Event::OtherForm); }
  // Another program's override-redirect window is above this one.
  void Covered() { Keyboard(KeyboardHold::Event::OthersOverride); }
  // A grab of the toolkit's own (a menu's) took the keyboard from ours and let it go.
  void MenuClosed() { Keyboard(KeyboardHold::Event::ToolkitGrab); }
  // A key waiting in the server while the keyboard is frozen (raw key events).
  void KeyWaiting(const RawKeys::Key& key) {
    if (keyboard_.Held()) Keyboard(KeyboardHold::ForKey(key.Sym, key.Pressed));
  }

 private:
  FormWindow(X11Widgetset& ws, WindowHandle handle, const WindowParams& params,
             WindowEvents* events, const TRect& insets, const TRect& client);
  static void CloseRequested(Fl_Widget* widget, void*);
  void MovedFromOutside(int x, int y);
  bool MoveOnWatch(int x, int y);
  void Restore();
  bool Minimised();
  void KeepStates();
  void Gone();
  void CreateNative();
  void SetHints(Window xid);
  void ApplyShape();
  void SetFrameHints();
  std::vector<Atom> NetStates() const;
  TShiftState Shift(bool isDouble, int extraState = 0) const;
  TPoint ClientPoint() const;
  void ReportMoveTo(TPoint p, int heldButton);
  void FreeBackground();
  void PaintWithoutExposure();
  void Keyboard(KeyboardHold::Event e);
  static void KeyboardIdle(void* self);
  static void CloseByKeys(void* self);

  X11Widgetset& ws_;
  WindowHandle handle_;
  WindowParams params_;
  WindowEvents* events_;
  TRect insets_;  // the frame's, in the program's pixels
  std::vector<XRectangle> shape_;
  bool shaped_ = false;
  bool banded_ = true;
  bool enabled_ = true;
  bool applying_ = false;   // our own resize, which the caller reports itself
  bool outside_ = false;    // taking in a move another client made
  bool wanted_ = false;     // shown by the program and not hidden since
  bool destroyed_ = false;  // by another client, as the toolkit heard it
  // Geometry asked for on one connection and not yet known done: the server takes the
  // two connections' requests in either order, so the other waits for a round trip.
  bool toolkitPlaced_ = false;  // on the toolkit's
  bool watchMoved_ = false;     // on the watch's
  // Places asked for and not yet seen done: a move reported with one of them is our
  // own, which tells them from others' without asking the server.
  PendingMoves pending_;
  TPoint lastMouse_{-100000, -100000};  // on the screen
  Pixmap background_ = 0;               // the last paint, as big as the window
  int backgroundW_ = 0, backgroundH_ = 0;
  // Drawn in a compositor's visual: the paint goes on through the surface, with a GC of
  // the toolkit's visual (FLTK's own is made from the first window it draws on).
  const XVisualInfo* argb_ = nullptr;
  OutlineSurface surface_;
  GC paintGc_ = 0;
  KeyboardHold keyboard_;
  TPoint pressedAt_;  // on the screen, to tell a drag from a click
};
