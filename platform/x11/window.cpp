// Form windows: creation with their hints, the outline, and what they report.
#include "platform/x11/window.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/x11/canvas.h"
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

Atom A(const char* name) { return XInternAtom(fl_display, name, False); }

bool ShapeAvailable() {
  static const bool available = [] {
    int event = 0, error = 0, major = 0, minor = 0;
    return XShapeQueryExtension(fl_display, &event, &error) &&
           XShapeQueryVersion(fl_display, &major, &minor) && (major > 1 || minor >= 1);
  }();
  return available;
}

void SendToRoot(Window xid, Atom message, long d0, long d1) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xid;
  e.xclient.message_type = message;
  e.xclient.format = 32;
  e.xclient.data.l[0] = d0;
  e.xclient.data.l[1] = d1;
  e.xclient.data.l[3] = 1;  // from an application
  XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False,
             SubstructureNotifyMask | SubstructureRedirectMask, &e);
}

// Which buttons a frame has: those of the Windows border icons, never a maximize box.
void WriteFrameHints(Window xid, const WindowParams& params) {
  enum : long { kFunctions = 1, kDecorations = 2 };
  enum : long { kMove = 4, kMinimize = 8, kClose = 32 };
  enum : long { kBorder = 2, kTitle = 8, kMenu = 16, kMinimizeBox = 32 };
  long hints[5] = {kFunctions | kDecorations, kMove | kClose, kBorder | kTitle, 0, 0};
  if (params.SystemMenu) hints[2] |= kMenu;
  if (params.MinimizeBox) hints[1] |= kMinimize, hints[2] |= kMinimizeBox;
  const Atom motif = A("_MOTIF_WM_HINTS");
  XChangeProperty(fl_display, xid, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(hints), 5);
}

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

void FormWindow::resize(int x, int y, int w, int h) {
  const bool changed = x != this->x() || y != this->y() || w != this->w() || h != this->h();
  const bool sized = w != this->w() || h != this->h();
  if (outside_) {
    Fl_Widget::resize(x, y, w, h);  // already there: nothing to ask of the server
    return;
  }
  // A shown frameless window's move comes back to the watch as a notice of our own.
  const bool ownMove = !params_.Frame && shown() && (x != this->x() || y != this->y());
  if (ownMove) pending_.Push({x, y});
  if (!ownMove || sized || !MoveOnWatch(x, y)) {
    if (shown() && changed && std::exchange(watchMoved_, false)) ws_.Outside().Sync();
    Fl_Window::resize(x, y, w, h);
    if (shown() && changed) toolkitPlaced_ = true;
  }
  if (sized && shown()) PaintWithoutExposure();
  if (sized) SetFrameHints();  // FLTK wrote its own with the new size limits
  if (changed && !applying_ && events_) events_->WsMoved(Outer());
}

// A plain move of a shown frameless window, the drift's at every tick, goes out on the
// watch's connection: one system call, where Xlib would buffer it and then flush it.
bool FormWindow::MoveOnWatch(int x, int y) {
  if (toolkitPlaced_) ws_.Sync();
  toolkitPlaced_ = false;
  if (!ws_.Outside().Move(fl_xid(this), x, y)) return false;
  watchMoved_ = true;
  force_position(1);  // as FLTK marks a place the program asked for
  Fl_Widget::resize(x, y, w(), h());
  return true;
}

void FormWindow::show() {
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

void FormWindow::OutsideChange(const OutsideWatch::Change& change) {
  if (!shown() || fl_xid(this) != change.Xid) return;
  if (change.Destroyed) {
    Gone();
    return;
  }
  if (change.Moved && !params_.Frame) MovedFromOutside(change.X, change.Y);
  if (change.StateChanged && OwnStacking()) KeepStates();
  if (wanted_ && (change.Unmapped || (change.StateChanged && Minimised()))) Restore();
}

void FormWindow::MovedFromOutside(int x, int y) {
  const TPoint seen{x, y};
  if (seen == TPoint{this->x(), this->y()}) {
    pending_.Clear();  // everything asked for is done
    return;
  }
  if (pending_.DoneUpTo(seen)) return;
  pending_.Clear();
  outside_ = true;
  resize(x, y, w(), h());
  outside_ = false;
  if (events_) events_->WsMoved(Outer());
}

// Some window managers write the state of a window they do not manage as they see it;
// ours stays, next to theirs.
void FormWindow::KeepStates() {
  const Window xid = fl_xid(this);
  const Atom netWmState = A("_NET_WM_STATE");
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<Atom> states;
  if (XGetWindowProperty(fl_display, xid, netWmState, 0, 64, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    states.assign(atoms, atoms + count);
  }
  if (data) XFree(data);
  bool missing = false;
  for (Atom state : NetStates())
    if (std::find(states.begin(), states.end(), state) == states.end())
      states.push_back(state), missing = true;
  if (missing)
    XChangeProperty(fl_display, xid, netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()),
                    static_cast<int>(states.size()));
}

bool FormWindow::Minimised() {
  const Window xid = fl_xid(this);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool iconic = false;
  const Atom wmState = A("WM_STATE");
  if (XGetWindowProperty(fl_display, xid, wmState, 0, 1, False, wmState, &type, &format, &count,
                         &after, &data) == Success &&
      data && format == 32 && count == 1)
    iconic = reinterpret_cast<const long*>(data)[0] == IconicState;
  if (data) XFree(data), data = nullptr;
  if (XGetWindowProperty(fl_display, xid, A("_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type, &format,
                         &count, &after, &data) == Success &&
      data && format == 32) {
    const auto* states = reinterpret_cast<const Atom*>(data);
    iconic =
        iconic || std::find(states, states + count, A("_NET_WM_STATE_HIDDEN")) != states + count;
  }
  if (data) XFree(data);
  return iconic;
}

// Minimised, a window of ours with no taskbar button would be lost to the user.
void FormWindow::Restore() {
  const Window xid = fl_xid(this);
  if (OwnStacking()) {
    XMapWindow(fl_display, xid);
    KeepAboveManaged(fl_display, xid, false);
  } else {
    XMapRaised(fl_display, xid);  // takes an iconic window back to the normal state
  }
  set_visible();
  if (!OwnStacking() && Fl_X::ewmh_supported())
    SendToRoot(xid, A("_NET_ACTIVE_WINDOW"), 1, static_cast<long>(fl_event_time));
}

// Another client destroyed the X window: it closed, as far as the form is concerned.
void FormWindow::Gone() {
  wanted_ = false;
  pending_.Clear();
  // FLTK's own teardown asks things of the dead window; the errors are ignored.
  Fl_Window::hide();
  FreeBackground();
  if (events_) events_->WsDestroyed();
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
  if (OwnStacking()) KeepAboveManaged(fl_display, xid, true);
  XMapWindow(fl_display, xid);
  set_visible();
  const int previous = Fl::e_number;
  handle(Fl::e_number = FL_SHOW);
  Fl::e_number = previous;
  redraw();
  // A window manager that was already managing the window takes the state from
  // messages, not from the property.
  for (Atom state : NetStates())
    SendToRoot(xid, A("_NET_WM_STATE"), kNetWmStateAdd, static_cast<long>(state));
}

std::vector<Atom> FormWindow::NetStates() const {
  std::vector<Atom> states{A("_NET_WM_STATE_SKIP_TASKBAR"), A("_NET_WM_STATE_SKIP_PAGER")};
  if (params_.Topmost) states.insert(states.begin(), A("_NET_WM_STATE_ABOVE"));
  return states;
}

void FormWindow::SetHints(Window xid) {
  XSetWMProperties(fl_display, xid, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr);
  const long pid = getpid();
  XChangeProperty(fl_display, xid, A("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  label(label(), iconlabel());  // the names, now that there is a window to carry them
  Atom deleteWindow = A("WM_DELETE_WINDOW");
  XSetWMProtocols(fl_display, xid, &deleteWindow, 1);
  force_position(1);
  Fl_X::i(this)->sendxjunk();  // size limits and, for a frameless window, no decorations
  SetFrameHints();

  char instance[] = "flonkie";
  char wmClass[] = "Flonkie";
  XClassHint classHint{instance, wmClass};
  XSetClassHint(fl_display, xid, &classHint);
  // The role tells the program's windows apart, as the window class does on Windows.
  XChangeProperty(fl_display, xid, A("WM_WINDOW_ROLE"), XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(params_.ClassName.data()),
                  static_cast<int>(params_.ClassName.size()));

  Window leader = ws_.GroupLeader();
  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = True;
  hints.initial_state = NormalState;
  if (leader) {
    XChangeProperty(fl_display, xid, A("WM_CLIENT_LEADER"), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&leader), 1);
    hints.flags |= WindowGroupHint;
    hints.window_group = leader;
  }
  XSetWMHints(fl_display, xid, &hints);

  if (params_.ToolWindow) {
    FormWindow* main = ws_.MainForm();
    // Without a mapped main form the window belongs to the whole group, and so it does
    // when the main form is no window manager's.
    const Window owner =
        main && main != this && main->shown() && !main->OwnStacking() ? fl_xid(main) : leader;
    if (owner) XSetTransientForHint(fl_display, xid, owner);
    Atom utility = A("_NET_WM_WINDOW_TYPE_UTILITY");
    XChangeProperty(fl_display, xid, A("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&utility), 1);
  }
  const std::vector<Atom> states = NetStates();
  XChangeProperty(fl_display, xid, A("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(states.data()),
                  static_cast<int>(states.size()));
}

void FormWindow::SetFrameHints() {
  if (params_.Frame && shown()) WriteFrameHints(fl_xid(this), params_);
}

void FormWindow::SetShape(std::vector<XRectangle> rects, bool banded, bool shaped) {
  shape_ = std::move(rects);
  banded_ = banded;
  shaped_ = shaped;
  ApplyShape();
}

void FormWindow::ApplyShape() {
  surface_.Reshape();
  if (argb_) redraw();
  if (!shown() || !ShapeAvailable()) return;
  const Window xid = fl_xid(this);
  for (int kind : {ShapeBounding, ShapeInput}) {
    if (!shaped_) {
      XShapeCombineMask(fl_display, xid, kind, 0, 0, None, ShapeSet);
      continue;
    }
    // The outline is in window coordinates, which start at the frame.
    const ScreenMap& map = ws_.Screen();
    XShapeCombineRectangles(fl_display, xid, kind, -map.Scale(insets_.Left),
                            -map.Scale(insets_.Top), shape_.data(), static_cast<int>(shape_.size()),
                            ShapeSet, banded_ ? YXBanded : Unsorted);
  }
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
      // No window manager gives it the focus: a click does, as it would anywhere else.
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
      if (reporting) {
        const TPoint p = ClientPoint();
        ReportMoveTo(p, Fl::event_button());
        if (events_) events_->WsMouseUp(Button(), Shift(false), p.X, p.Y);
      }
      return 1;
    case FL_ENTER:
    case FL_LEAVE:
      if (OwnStacking())
        Keyboard(event == FL_ENTER ? KeyboardHold::Event::Enter : KeyboardHold::Event::Leave);
      return 1;  // keeps the moves coming
    case FL_FOCUS:
      ws_.FormFocused(handle_);
      return 1;
    case FL_UNFOCUS:
      // Our own grab moves the focus in name only; a window of ours inside does not count.
      if (fl_xevent && fl_xevent->type == FocusOut && fl_xevent->xfocus.mode != NotifyGrab &&
          fl_xevent->xfocus.mode != NotifyUngrab && fl_xevent->xfocus.detail != NotifyInferior)
        Keyboard(KeyboardHold::Event::FocusLost);
      ws_.FormUnfocused(handle_);
      return 1;
    case FL_KEYBOARD:
      // Alt+F4 is a close command, wherever no window manager took it first.
      if (Fl::event_key() == FL_F + 4 && (Fl::event_state() & FL_ALT) && events_ && enabled_)
        events_->WsCloseRequest();
      return 1;
    case FL_KEYUP:
    case FL_SHORTCUT:
      return 1;  // no key of FLTK's own (Escape would close the window)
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

// Whether any client redirects the root's children: a window manager, named or not.
static bool WindowManagerRunning() {
  XWindowAttributes root{};
  return XGetWindowAttributes(fl_display, RootWindow(fl_display, fl_screen), &root) &&
         (root.all_event_masks & SubstructureRedirectMask) != 0;
}

TRect MeasureFrame(const WindowParams& params) {
  UseToolkit();
  if (!Fl_X::ewmh_supported())
    return WindowManagerRunning() ? FallbackFrameInsets(params) : TRect{};
  // A window like the one to come, never mapped: the window manager tells the frame
  // it would give it.
  XSetWindowAttributes attr{};
  attr.event_mask = PropertyChangeMask;
  const Window probe =
      XCreateWindow(fl_display, RootWindow(fl_display, fl_screen), 0, 0, 100, 100, 0,
                    CopyFromParent, InputOutput, CopyFromParent, CWEventMask, &attr);
  if (params.ToolWindow) {
    Atom utility = A("_NET_WM_WINDOW_TYPE_UTILITY");
    XChangeProperty(fl_display, probe, A("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&utility), 1);
  }
  // Fixed in size, as forms are: no frame grows a handle for resizing.
  XSizeHints size{};
  size.flags = PMinSize | PMaxSize;
  size.min_width = size.max_width = size.min_height = size.max_height = 100;
  XSetWMNormalHints(fl_display, probe, &size);
  WriteFrameHints(probe, params);
  const Atom extents = A("_NET_FRAME_EXTENTS");
  SendToRoot(probe, A("_NET_REQUEST_FRAME_EXTENTS"), 0, 0);
  XFlush(fl_display);
  TRect frame = FallbackFrameInsets(params);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  for (bool answered = false; !answered && std::chrono::steady_clock::now() < until;) {
    XEvent e;
    while (XCheckTypedWindowEvent(fl_display, probe, PropertyNotify, &e))
      answered = answered || e.xproperty.atom == extents;
    if (answered) break;
    pollfd fd{ConnectionNumber(fl_display), POLLIN, 0};
    poll(&fd, 1, 20);
  }
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(fl_display, probe, extents, 0, 4, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      format == 32 && count == 4) {
    const auto* v = reinterpret_cast<const long*>(data);
    frame = {static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[2]),
             static_cast<std::int32_t>(v[1]), static_cast<std::int32_t>(v[3])};
  }
  if (data) XFree(data);
  XDestroyWindow(fl_display, probe);
  return frame;
}

void FormWindow::FollowCompositor() {
  if (!shown() || params_.Frame || (ws_.CompositorVisual() != nullptr) == (argb_ != nullptr))
    return;
  const bool mapped = Showing();
  hide();
  if (mapped) show();
}

// The keyboard grab that keeps keys such as Alt+F4 from the window managers' own grabs.
void FormWindow::Keyboard(KeyboardHold::Event e) {
  if (!shown()) return;
  const Window xid = fl_xid(this);
  switch (keyboard_.On(e)) {
    case KeyboardHold::Action::Grab:
      XSetInputFocus(fl_display, xid, RevertToParent, fl_event_time);
      KeyboardBack();
      break;
    case KeyboardHold::Action::Ungrab:
      XUngrabKeyboard(fl_display, CurrentTime);
      break;
    case KeyboardHold::Action::Keep:
      break;
  }
}

void FormWindow::KeyboardBack() {
  if (!keyboard_.Held() || !shown()) return;
  if (XGrabKeyboard(fl_display, fl_xid(this), False, GrabModeAsync, GrabModeAsync, CurrentTime) !=
      GrabSuccess)
    keyboard_.On(KeyboardHold::Event::GrabRefused);
}
