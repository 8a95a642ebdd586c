// Form windows: creation, showing, input and painting. Their hints, outline, outside
// moves and the frame estimate have files of their own.
#include "platform/x11/window.h"

#include <algorithm>
#include <cstdlib>

#include "platform/x11/canvas.h"
#include "platform/x11/hints.h"
#include "platform/x11/stacking.h"
#include "platform/x11/x11_widgetset.h"

namespace {

// What FLTK asks of a top-level window, but exposures: the background pixmap answers
// those. A window the program places itself is not told of its own moves: each drift
// step would otherwise wake the process again.
constexpr long kPlacedMask = KeyPressMask | KeyReleaseMask | KeymapStateMask | FocusChangeMask |
                             ButtonPressMask | ButtonReleaseMask | EnterWindowMask |
                             LeaveWindowMask | PointerMotionMask;
constexpr long kManagedMask = kPlacedMask | StructureNotifyMask | PropertyChangeMask;

constexpr long kNetWmStateAdd = 1;

// How far the pointer may move between a press and its release for a click, not a drag.
constexpr int kClickSlop = 3;

// The client area on the X screen for an outer frame in the program's coordinates;
// `exact` tells whether the window then has that very frame (a frame with no room for a
// client gets one pixel, and the coordinates have their limits).
TRect DeviceClient(const ScreenMap& map, const TRect& outer, const TRect& insets,
                   bool* exact = nullptr) {
  const TRect client{outer.Left + insets.Left, outer.Top + insets.Top,
                     std::max(outer.Left + insets.Left + 1, outer.Right - insets.Right),
                     std::max(outer.Top + insets.Top + 1, outer.Bottom - insets.Bottom)};
  TRect device;
  const bool converted = map.ToDeviceExactly(client, device);
  if (exact)
    *exact = converted && client.Right == outer.Right - insets.Right &&
             client.Bottom == outer.Bottom - insets.Bottom;
  return device;
}

}  // namespace

FormWindow::FormWindow(X11Widgetset& ws, WindowHandle handle, const WindowParams& params,
                       WindowEvents* events, const TRect& insets)
    : FormWindow(ws, handle, params, events, insets,
                 DeviceClient(ws.Screen(), params.Bounds, insets)) {}

FormWindow::FormWindow(X11Widgetset& ws, WindowHandle handle, const WindowParams& params,
                       WindowEvents* events, const TRect& insets, const TRect& client)
    : Fl_Window(client.Left, client.Top, client.Width(), client.Height()),
      ws_(ws),
      handle_(handle),
      params_(params),
      events_(events),
      insets_(insets) {
  end();  // later FLTK widgets (dialogs, menus) must not land in here
  box(FL_NO_BOX);
  if (!params.Frame) clear_border();
  copy_label(Utf8FromAnsi(params.Caption).c_str());
  callback(CloseRequested);
}

void FormWindow::CloseRequested(Fl_Widget* widget, void*) {
  auto* self = static_cast<FormWindow*>(widget);
  // The toolkit says "close" for a window another client destroyed as well, then hides it
  // and makes it again: that is the window's end, which show() takes up. Nothing may hide
  // it here, where the toolkit still uses what hiding frees.
  if (fl_xevent && fl_xevent->type == DestroyNotify && self->shown() &&
      fl_xevent->xdestroywindow.window == fl_xid(self)) {
    self->destroyed_ = true;
    return;
  }
  // The form decides; the window stays as it is until the form acts.
  if (self->events_) self->events_->WsCloseRequest();
}

TRect FormWindow::Outer() const {
  const TRect client = ws_.Screen().ToLogical(TRect{x(), y(), x() + w(), y() + h()});
  return {client.Left - insets_.Left, client.Top - insets_.Top, client.Right + insets_.Right,
          client.Bottom + insets_.Bottom};
}

TRect FormWindow::SetOuter(const TRect& outer) {
  bool exact = false;
  const TRect client = DeviceClient(ws_.Screen(), outer, insets_, &exact);
  applying_ = true;
  resize(client.Left, client.Top, client.Width(), client.Height());
  applying_ = false;
  return exact ? outer : Outer();
}

void FormWindow::show() {
  if (destroyed_) {  // the toolkit making again what another client destroyed
    destroyed_ = false;
    Gone();
    return;
  }
  wanted_ = true;
  if (shown()) {
    Fl_Window::show();  // maps it again if the window manager had taken it away
    PaintWithoutExposure();
    return;
  }
  UseToolkit();
  CreateNative();
}

void FormWindow::hide() {
  wanted_ = false;
  pending_.Clear();
  toolkitPlaced_ = watchMoved_ = false;  // the window goes, and what was asked of it
  // FLTK destroys the X window: that destruction is ours, not another client's.
  if (shown()) ws_.Outside().Forget(fl_xid(this));
  Fl_Window::hide();
  FreeBackground();
}

void FormWindow::CreateNative() {
  XSetWindowAttributes attr{};
  attr.event_mask = params_.Frame ? kManagedMask : kPlacedMask;
  argb_ = params_.Frame ? nullptr : ws_.CompositorVisual();
  attr.colormap = argb_ ? ws_.CompositorColormap() : fl_colormap;
  attr.border_pixel = 0;
  attr.bit_gravity = ForgetGravity;
  attr.override_redirect = OwnStacking() ? True : False;
  const Window xid = XCreateWindow(
      fl_display, RootWindow(fl_display, fl_screen), x(), y(), static_cast<unsigned>(w()),
      static_cast<unsigned>(h()), 0, argb_ ? argb_->depth : fl_visual->depth, InputOutput,
      argb_ ? argb_->visual : fl_visual->visual,
      CWBorderPixel | CWColormap | CWEventMask | CWBitGravity | CWOverrideRedirect, &attr);
  Fl_X::set_xid(this, xid);
  if (!params_.Frame) RefuseShadow(xid);
  PaintWithoutExposure();
  SetHints(xid);
  ApplyShape();
  ws_.Sync();  // the window exists for the server before the watch selects on it
  ws_.Outside().Watch(xid, OwnStacking(), &pending_);
  if (OwnStacking()) KeepAboveManaged(fl_display, xid, true, ws_.Outside().IdMask());
  XMapWindow(fl_display, xid);
  set_visible();
  const int previous = Fl::e_number;
  handle(Fl::e_number = FL_SHOW);
  Fl::e_number = previous;
  redraw();
  // A window manager that was already managing the window takes the state from
  // messages, not from the property.
  for (Atom state : NetStates())
    SendToRoot(xid, InternAtom("_NET_WM_STATE"), kNetWmStateAdd, static_cast<long>(state));
}

void FormWindow::Activated() {
  if (events_) events_->WsActivate();
}

bool FormWindow::QueryEndSession() { return !events_ || events_->WsQueryEndSession(); }

void FormWindow::Moved() {
  if (events_) events_->WsMoved(Outer());
}

void FormWindow::Moved(const TRect& outer) {
  if (events_) events_->WsMoved(outer);
}

TShiftState FormWindow::Shift(bool isDouble, int extraState) const {
  const int state = Fl::event_state() | extraState;
  std::uint8_t bits = isDouble ? ssDouble : 0;
  if (state & FL_SHIFT) bits |= ssShift;
  if (state & FL_CTRL) bits |= ssCtrl;
  if (state & FL_ALT) bits |= ssAlt;
  if (state & FL_BUTTON1) bits |= ssLeft;
  if (state & FL_BUTTON2) bits |= ssMiddle;
  if (state & FL_BUTTON3) bits |= ssRight;
  return TShiftState{bits};
}

TPoint FormWindow::ClientPoint() const {
  // From the pointer's screen position and where the window is now: a move the
  // program just made is already in it, unlike in the event's own coordinates.
  const ScreenMap& map = ws_.Screen();
  return {map.Unscale(Fl::event_x_root() - x()), map.Unscale(Fl::event_y_root() - y())};
}

namespace {
TMouseButton Button() {
  switch (Fl::event_button()) {
    case FL_RIGHT_MOUSE:
      return TMouseButton::mbRight;
    case FL_MIDDLE_MOUSE:
      return TMouseButton::mbMiddle;
    default:
      return TMouseButton::mbLeft;
  }
}
}  // namespace

// FLTK holds motion back until the queue is empty, so a release can come before the
// last move; the form hears the move first, and each point once, as on Windows.
void FormWindow::ReportMoveTo(TPoint p, int heldButton) {
  // Compared on the screen: a form that follows the pointer keeps it at one client point.
  const TPoint screen{Fl::event_x_root(), Fl::event_y_root()};
  if (screen == lastMouse_) return;
  lastMouse_ = screen;
  events_->WsMouseMove(Shift(false, heldButton ? FL_BUTTON(heldButton) : 0), p.X, p.Y);
}

int FormWindow::handle(int event) {
  const bool reporting = events_ && enabled_;
  switch (event) {
    case FL_PUSH:
      pressedAt_ = {Fl::event_x_root(), Fl::event_y_root()};
      if (OwnStacking() && enabled_ && shown()) Keyboard(KeyboardHold::Event::Click);
      if (reporting) {
        const TPoint p = ClientPoint();
        ReportMoveTo(p, 0);
        // A second quick press is a double click, a third a plain press again.
        if (events_) events_->WsMouseDown(Button(), Shift(Fl::event_clicks() % 2 == 1), p.X, p.Y);
      }
      return 1;
    case FL_DRAG:
    case FL_MOVE:
      if (reporting) ReportMoveTo(ClientPoint(), 0);
      return 1;
    case FL_RELEASE:
      if (std::abs(Fl::event_x_root() - pressedAt_.X) +
              std::abs(Fl::event_y_root() - pressedAt_.Y) >
          kClickSlop)
        Keyboard(KeyboardHold::Event::Dragged);
      if (reporting) {
        const TPoint p = ClientPoint();
        ReportMoveTo(p, Fl::event_button());
        if (events_) events_->WsMouseUp(Button(), Shift(false), p.X, p.Y);
      }
      return 1;
    case FL_ENTER:
      return 1;  // keeps the moves coming
    case FL_LEAVE:
      Keyboard(KeyboardHold::Event::Leave);
      return 1;
    case FL_FOCUS:
      ws_.FormFocused(handle_);
      return 1;
    case FL_UNFOCUS:
      ws_.FormUnfocused(handle_);
      return 1;
    case FL_KEYBOARD:
    case FL_SHORTCUT:  // what the toolkit sends on when it has no focus widget for a key
      // Alt+F4 is a close command, wherever no window manager took it first. A window that
      // keeps its own stacking takes it from its frozen grab only, as it waits (KeyWaiting):
      // what comes here then is that same Alt+F4, already taken.
      if (!OwnStacking() && event == FL_KEYBOARD && Fl::event_key() == FL_F + 4 &&
          (Fl::event_state() & FL_ALT) && events_ && enabled_)
        events_->WsCloseRequest();
      return 1;  // no key of FLTK's own (Escape would close the window)
    case FL_KEYUP:
      return 1;
    default:
      return Fl_Window::handle(event);
  }
}

void FormWindow::draw() {
  if (!events_) return;
  FltkCanvas canvas(ws_.Screen().Factor());
  events_->WsPaint(canvas);
}

FormWindow::~FormWindow() {
  Fl::remove_timeout(KeyboardIdle, this);
  Fl::remove_timeout(CloseByKeys, this);
  FreeBackground();
  if (paintGc_ && fl_display) XFreeGC(fl_display, paintGc_);
}

// FLTK holds a new or enlarged window's paint back until its first exposure, which
// never comes: exposures are the server's business here.
void FormWindow::PaintWithoutExposure() { Fl_X::i(this)->wait_for_expose = 0; }

void FormWindow::FreeBackground() {
  if (background_ && fl_display) XFreePixmap(fl_display, background_);
  background_ = 0;
  surface_.Free();
}

// The whole form is painted into the background pixmap, which the server then shows;
// a move, an uncovering or a wrap at the screen's edge asks nothing of the program.
void FormWindow::flush() {
  if (!argb_) make_current();
  Fl_X* x = Fl_X::i(this);
  if (x->region) XDestroyRegion(x->region), x->region = nullptr;
  const Window xid = fl_xid(this);
  const bool fresh = !background_ || backgroundW_ != w() || backgroundH_ != h();
  if (fresh) {
    FreeBackground();
    // On the root: the window may already be gone, destroyed by another client.
    background_ =
        XCreatePixmap(fl_display, RootWindow(fl_display, fl_screen), static_cast<unsigned>(w()),
                      static_cast<unsigned>(h()), static_cast<unsigned>(fl_visual->depth));
    backgroundW_ = w();
    backgroundH_ = h();
  }
  const GC toolkitGc = fl_gc;
  if (argb_ && !paintGc_) paintGc_ = XCreateGC(fl_display, background_, 0, nullptr);
  if (argb_) fl_gc = paintGc_;
  // Copies between pixmaps never need an exposure: no NoExpose event for each.
  XSetGraphicsExposures(fl_display, fl_gc, False);
  fl_window = background_;
  fl_push_no_clip();
  draw();
  fl_pop_clip();
  fl_window = xid;
  if (argb_) {
    fl_gc = toolkitGc;
    const ScreenMap& map = ws_.Screen();
    const Pixmap shown = surface_.Fill(*argb_, background_, w(), h(), shape_,
                                       -map.Scale(insets_.Left), -map.Scale(insets_.Top), shaped_);
    XSetWindowBackgroundPixmap(fl_display, xid, shown);
  } else if (fresh) {
    XSetWindowBackgroundPixmap(fl_display, xid, background_);
  }
  XClearWindow(fl_display, xid);
}

void FormWindow::FollowCompositor() {
  if (!shown() || params_.Frame || (ws_.CompositorVisual() != nullptr) == (argb_ != nullptr))
    return;
  const bool mapped = Showing();
  hide();
  if (mapped) show();
}

// The keyboard grab that keeps Alt+F4 from the window managers' own grabs.
void FormWindow::Keyboard(KeyboardHold::Event e) {
  switch (keyboard_.On(e)) {
    case KeyboardHold::Action::Keep:
      return;
    case KeyboardHold::Action::Grab: {
      Fl::remove_timeout(KeyboardIdle, this);
      // Frozen only where the waiting keys can be heard: unheard, they would wait out the
      // whole hold, and a manager's shortcut with them.
      if (!shown() || !ws_.HearKeys(true)) {
        keyboard_.On(KeyboardHold::Event::GrabRefused);
        return;
      }
      // At the click's time: a menu the click opens grabs at that time too, and must win.
      if (XGrabKeyboard(fl_display, fl_xid(this), False, GrabModeAsync, GrabModeSync,
                        fl_event_time) != GrabSuccess) {
        keyboard_.On(KeyboardHold::Event::GrabRefused);
        ws_.HearKeys(false);
        return;
      }
      Fl::add_timeout(KeyboardHold::kHoldSeconds, KeyboardIdle, this);
      return;
    }
    case KeyboardHold::Action::Take:
      // The server hands the waiting keys to our grab as it thaws, before it lets it go.
      XAllowEvents(fl_display, AsyncKeyboard, CurrentTime);
      XUngrabKeyboard(fl_display, CurrentTime);
      ws_.HearKeys(false);
      Fl::remove_timeout(KeyboardIdle, this);
      // Out of the key's handler: the close shows the About box, with a loop of its own.
      Fl::add_timeout(0.0, CloseByKeys, this);
      return;
    case KeyboardHold::Action::LetGo:
      Fl::remove_timeout(KeyboardIdle, this);
      ws_.HearKeys(false);
      // Under a menu of ours the grab is the menu's, which ends it itself; a window gone
      // took its grab with it.
      if (!Fl::grab() && shown()) XUngrabKeyboard(fl_display, CurrentTime);
      return;
  }
}

void FormWindow::CloseByKeys(void* self) {
  auto* form = static_cast<FormWindow*>(self);
  if (form->events_ && form->enabled_) form->events_->WsCloseRequest();
}

void FormWindow::KeyboardIdle(void* self) {
  static_cast<FormWindow*>(self)->Keyboard(KeyboardHold::Event::Idle);
}
