// Native windows: the application window, the forms, their outlines and activation.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>

#include "platform/environment.h"
#include "platform/rgndata.h"
#include "platform/x11/canvas.h"
#include "platform/x11/frame.h"
#include "platform/x11/session.h"
#include "platform/x11/stacking.h"
#include "platform/x11/window.h"
#include "platform/x11/x11_widgetset.h"

#include <X11/Xproto.h>  // after the platform headers: Xlib macros
#include <X11/extensions/Xrender.h>

namespace {

Atom A(const char* name) { return XInternAtom(fl_display, name, False); }

void SetNames(Window xid, const AnsiString& title) {
  const std::string utf8 = Utf8FromAnsi(title);
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  const int length = static_cast<int>(utf8.size());
  XChangeProperty(fl_display, xid, A("_NET_WM_NAME"), A("UTF8_STRING"), 8, PropModeReplace, bytes,
                  length);
  XChangeProperty(fl_display, xid, XA_WM_NAME, XA_STRING, 8, PropModeReplace, bytes, length);
}

// Whether the rectangles keep to the X server's banded order (by rows, then left to
// right, every rectangle of a row as tall as the row), so it need not sort them.
bool Banded(const std::vector<TRect>& rects) {
  for (std::size_t i = 1; i < rects.size(); ++i) {
    const TRect& a = rects[i - 1];
    const TRect& b = rects[i];
    const bool sameRow = b.Top == a.Top && b.Bottom == a.Bottom && b.Left >= a.Right;
    if (!sameRow && b.Top < a.Bottom) return false;
  }
  return true;
}

XErrorHandler defaultErrorHandler = nullptr;
int renderBadPicture = -1;  // RENDER's BadPicture as this server numbers it

// Another client may destroy a window of ours at any time; what we ask of it before we
// hear of that fails harmlessly, and so does freeing the RENDER picture that died with
// it (a menu's or a box's text surface). So does a restack below a message box that the
// window manager framed meanwhile: the frame's restack comes next. Every other error is
// reported as it always was.
int ToleratingGoneWindows(Display* d, XErrorEvent* e) {
  const bool gone = e->error_code == BadWindow || e->error_code == BadDrawable ||
                    e->error_code == renderBadPicture ||
                    (e->error_code == BadMatch &&
                     (e->request_code == X_SetInputFocus || e->request_code == X_ConfigureWindow));
  if (e->error_code == BadWindow || e->error_code == BadDrawable) X11().NoteGone(e->resourceid);
  return gone ? 0 : defaultErrorHandler(d, e);
}

// The atoms FLTK interns one by one as it opens the display, then the backend's own: asked
// for together, in one round trip, so that each later XInternAtom of them is answered from
// Xlib's cache (it holds 64). A name missing here costs its own round trip, nothing more.
void InternAtOnce(Display* d) {
  static const char* const kNames[] = {
      // FLTK's
      "WM_DELETE_WINDOW", "WM_PROTOCOLS", "_MOTIF_WM_HINTS", "TARGETS", "CLIPBOARD", "TIMESTAMP",
      "PRIMARY_TIMESTAMP", "CLIPBOARD_TIMESTAMP", "XdndAware", "XdndSelection", "XdndEnter",
      "XdndTypeList", "XdndPosition", "XdndLeave", "XdndDrop", "XdndStatus", "XdndActionCopy",
      "XdndFinished", "text/uri-list", "text/plain;charset=UTF-8", "text/plain;charset=utf-8",
      "text/plain", "TEXT", "COMPOUND_TEXT", "UTF8_STRING", "image/bmp", "image/png", "INCR",
      "_NET_WM_PID", "_NET_WM_NAME", "_NET_WM_ICON_NAME", "_NET_SUPPORTING_WM_CHECK",
      "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_FULLSCREEN_MONITORS", "_NET_WORKAREA",
      "_NET_WM_ICON", "_NET_ACTIVE_WINDOW",
      // the backend's
      "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER",
      "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_UTILITY", "WM_STATE",
      "WM_WINDOW_ROLE", "WM_CLIENT_LEADER", "_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS"};
  constexpr int kCount = static_cast<int>(std::size(kNames));
  char* names[kCount];
  // XInternAtoms only reads the names.
  for (int i = 0; i < kCount; ++i) names[i] = const_cast<char*>(kNames[i]);
  Atom atoms[kCount];
  XInternAtoms(d, names, kCount, False, atoms);
}

// FLTK 1.3 reads its options from /etc/fltk and ~/.fltk the first time one is asked for or
// set (a message box asks), and writes each file back with what it found missing. The
// program sets them itself; for that one reading HOME names no folder, so that nothing of
// the user's is read or written. One thread only: the environment changes meanwhile.
void SetToolkitOptions() {
  const char* home = EnvironmentValue("HOME");
  const std::optional<std::string> kept = home ? std::optional<std::string>(home) : std::nullopt;
  setenv("HOME", "/dev/null", 1);
  Fl::option(Fl::OPTION_ARROW_FOCUS, false);
  if (kept)
    setenv("HOME", kept->c_str(), 1);
  else
    unsetenv("HOME");
  // FLTK's own defaults.
  Fl::option(Fl::OPTION_VISIBLE_FOCUS, true);
  Fl::option(Fl::OPTION_DND_TEXT, true);
  Fl::option(Fl::OPTION_SHOW_TOOLTIPS, true);
  Fl::option(Fl::OPTION_FNFC_USES_GTK, true);
}

}  // namespace

Display* OpenedXDisplay() {
  static Display* display = [] {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return d;
    // The user's font settings as they are, but a closed font really goes (Xft's own
    // setting; at rest it keeps 150 kB of private memory and 380 kB of RSS off).
    FcPattern* defaults = FcPatternCreate();
    XftDefaultSubstitute(d, DefaultScreen(d), defaults);
    FcPatternDel(defaults, XFT_MAX_UNREF_FONTS);
    FcPatternAddInteger(defaults, XFT_MAX_UNREF_FONTS, 0);
    XftDefaultSet(d, defaults);
    return d;
  }();
  return display;
}

Display* XDisplay() {
  Display* d = OpenedXDisplay();
  if (!d) Fl::fatal("Can't open display: %s", XDisplayName(nullptr));
  return d;
}

void UseToolkit() {
  if (fl_display) return;
  InternAtOnce(XDisplay());
  fl_open_display(XDisplay());
  SetToolkitOptions();
  int renderEvents = 0, renderErrors = 0;
  if (XRenderQueryExtension(fl_display, &renderEvents, &renderErrors))
    renderBadPicture = renderErrors + BadPicture;
  defaultErrorHandler = XSetErrorHandler(ToleratingGoneWindows);
  // FLTK chose its own events on the root window: ours come on top again.
  WatchRootConfiguration(fl_display);
}

X11Widgetset& X11() {
  // Never destroyed: units may still call it while the process ends.
  static auto* ws = new X11Widgetset;
  return *ws;
}

FormWindow* X11Widgetset::Form(WindowHandle wnd) const {
  const auto found = forms_.find(wnd);
  return found == forms_.end() ? nullptr : found->second;
}

FormWindow* X11Widgetset::MainForm() const { return Form(mainForm_); }

Window X11Widgetset::GroupLeader() {
  if (apps_.empty()) return 0;
  UseToolkit();
  AppWindow& w = apps_.begin()->second;
  if (w.Xid) return w.Xid;
  XSetWindowAttributes attr{};
  w.Xid = XCreateWindow(fl_display, RootWindow(fl_display, fl_screen), 0, 0, 1, 1, 0, 0, InputOnly,
                        CopyFromParent, 0, &attr);
  SetNames(w.Xid, w.Title);
  char instance[] = "flonkie";
  char wmClass[] = "Flonkie";
  XClassHint classHint{instance, wmClass};
  XSetClassHint(fl_display, w.Xid, &classHint);
  const char role[] = "TApplication";
  XChangeProperty(fl_display, w.Xid, A("WM_WINDOW_ROLE"), XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(role), sizeof(role) - 1);
  XChangeProperty(fl_display, w.Xid, A("WM_CLIENT_LEADER"), XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&w.Xid), 1);
  const long pid = getpid();
  XChangeProperty(fl_display, w.Xid, A("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  return w.Xid;
}

WindowHandle X11Widgetset::CreateAppWindow(const AnsiString& title, WindowEvents*) {
  // Only the title: it is never shown here, so nothing can ask it to close.
  const WindowHandle h = nextHandle_++;
  apps_[h].Title = title;
  return h;
}

WindowHandle X11Widgetset::CreateFormWindow(const WindowParams& params, WindowEvents* events) {
  const WindowHandle h = nextHandle_++;
  forms_[h] = new FormWindow(*this, h, params, events, FrameInsets(params));
  if (!mainForm_) mainForm_ = h;
  return h;
}

TRect X11Widgetset::FrameInsets(const WindowParams& params) {
  if (!params.Frame) return {};
  std::optional<TRect>& known = measuredInsets_[params.ToolWindow ? 1 : 0];
  if (!known) {
    // The window manager's frame is drawn at the screen's own size.
    const TRect frame = MeasureFrame(params);
    const ScreenMap& map = Screen();
    known = TRect{map.UnscaleUp(frame.Left), map.UnscaleUp(frame.Top), map.UnscaleUp(frame.Right),
                  map.UnscaleUp(frame.Bottom)};
  }
  return *known;
}

void X11Widgetset::DestroyWindow(WindowHandle wnd) {
  if (const auto app = apps_.find(wnd); app != apps_.end()) {
    if (app->second.Xid) XDestroyWindow(fl_display, app->second.Xid);
    apps_.erase(app);
    return;
  }
  FormWindow* form = Form(wnd);
  if (!form) return;
  form->Detach();
  forms_.erase(wnd);
  pointerShapes_.erase(wnd);
  if (active_ == wnd) active_ = 0;
  if (mainForm_ == wnd) mainForm_ = 0;
  form->hide();
  // Not now: the window may be the one whose event is being handled.
  Fl::delete_widget(form);
}

void X11Widgetset::SetCaption(WindowHandle wnd, const AnsiString& text) {
  if (const auto app = apps_.find(wnd); app != apps_.end()) {
    app->second.Title = text;
    if (app->second.Xid) SetNames(app->second.Xid, text);
    return;
  }
  if (FormWindow* form = Form(wnd)) form->copy_label(Utf8FromAnsi(text).c_str());
}

void X11Widgetset::PlaceWindow(WindowHandle wnd, const Placement& p) {
  FormWindow* form = Form(wnd);
  if (!form) return;  // the application window never shows
  // A move that names both place and size, as every tick's does, reads nothing back.
  const TRect placed =
      form->SetOuter(PlacedBounds(p.Position && p.Size ? TRect{} : form->Outer(), p));
  const bool shown = form->Showing();
  if (ShownAfter(shown, p) != shown)
    ShowWindow(wnd, shown ? ShowCommand::Hide : ShowCommand::ShowNoActivate);
  // Only the bottom lowers; the top and the topmost band both raise, but a window that
  // keeps its own stacking is already as high as it may go (LookOutside keeps it there):
  // a drag asks at every step.
  if (p.Stacking != ZOrder::Keep && form->shown()) {
    if (p.Stacking == ZOrder::Bottom)
      XLowerWindow(fl_display, fl_xid(form));
    else if (!form->OwnStacking())
      RaiseForm(fl_xid(form));
  }
  if (p.Activate && form->Showing()) {
    ActivateForm(*form);
    form->Moved();  // the form's own handlers may have moved it meanwhile
    return;
  }
  form->Moved(placed);  // showing and stacking leave the frame as it is
}

void X11Widgetset::ShowWindow(WindowHandle wnd, ShowCommand cmd) {
  FormWindow* form = Form(wnd);
  if (!form) return;  // the application window has nothing to show
  if (cmd == ShowCommand::Hide) {
    if (form->shown()) form->hide();
    if (active_ == wnd) active_ = 0;
    return;
  }
  if (!form->Showing()) {
    form->show();
    ApplyPointerShape(*form);  // the X window may be new
    // Not before the mascot is up: the session manager may be slow to answer.
    if (wnd == mainForm_) StartSessionClient();
  }
  if (cmd != ShowCommand::ShowNoActivate) ActivateForm(*form);
}

void X11Widgetset::EnableWindow(WindowHandle wnd, bool enable) {
  if (FormWindow* form = Form(wnd)) form->SetEnabled(enable);
}

void X11Widgetset::Activate(WindowHandle wnd) {
  FormWindow* form = Form(wnd);
  if (form && form->Showing()) ActivateForm(*form);
}

void X11Widgetset::ActivateForm(FormWindow& form) {
  if (!form.Enabled() || active_ == form.Handle()) return;
  active_ = form.Handle();
  for (const auto& [handle, other] : forms_)
    if (other != &form) other->OtherFormActivated();
  if (form.shown()) {
    // A window that keeps its own stacking never takes the focus: typing meant for another
    // program must not come to us. A click holds the keyboard for Alt+F4 only.
    if (Fl_X::ewmh_supported() && !form.OwnStacking())
      Fl_X::activate_window(fl_xid(&form));
    else if (!form.OwnStacking())
      XSetInputFocus(fl_display, fl_xid(&form), RevertToParent, CurrentTime);
  }
  form.Activated();
}

void X11Widgetset::FormFocused(WindowHandle wnd) {
  FormWindow* form = Form(wnd);
  if (!form || !form->Enabled() || active_ == wnd) return;
  active_ = wnd;
  form->Activated();
}

void X11Widgetset::FormUnfocused(WindowHandle wnd) {
  if (active_ == wnd) active_ = 0;
}

bool X11Widgetset::HearKeys(bool on) {
  if (!on) {
    if (keyListeners_ > 0 && --keyListeners_ == 0) rawKeys_.Listen(fl_display, false);
    return true;
  }
  if (keyListeners_ == 0 && !rawKeys_.Listen(fl_display, true)) return false;
  if (!keyHandler_) Fl::add_handler(KeyEvent);
  keyHandler_ = true;
  ++keyListeners_;
  return true;
}

int X11Widgetset::KeyEvent(int) {
  X11Widgetset& ws = X11();
  if (!fl_xevent || ws.keyListeners_ == 0) return 0;
  const std::optional<RawKeys::Key> key = ws.rawKeys_.Of(fl_display, *fl_xevent);
  if (!key) return 0;
  for (const auto& [handle, form] : ws.forms_) form->KeyWaiting(*key);
  return 1;
}

void X11Widgetset::LookOutside() {
  if (!fl_display) return;
  OutsideWatch::Report& report = outside_;
  watch_.Take(report);
  for (const OutsideWatch::Change& change : report.Changes) {
    // Looked up afresh for each: a form may go while an earlier change is handled.
    const auto form = std::find_if(forms_.begin(), forms_.end(), [&](const auto& entry) {
      return entry.second->shown() && fl_xid(entry.second) == change.Xid;
    });
    if (form != forms_.end()) form->second->OutsideChange(change);
  }
  if (!report.OthersRestacked) return;
  for (const auto& [handle, form] : forms_)
    if (form->OwnStacking() && form->Showing()) {
      if (openBox_)
        RaiseForm(fl_xid(form));  // just under our own box
      else if (KeepAboveManaged(fl_display, fl_xid(form), false, watch_.IdMask()) && !Fl::grab())
        form->Covered();  // a menu of ours is not another program's
    }
}

void X11Widgetset::Sync() { XSync(fl_display, False); }

void X11Widgetset::Invalidate(WindowHandle wnd) {
  if (FormWindow* form = Form(wnd)) form->redraw();
}

void X11Widgetset::SetCapture(WindowHandle wnd) {
  FormWindow* form = Form(wnd);
  if (!form || !form->shown()) return;
  XGrabPointer(fl_display, fl_xid(form), False,
               ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
               GrabModeAsync, None, None, CurrentTime);
}

void X11Widgetset::ReleaseCapture() {
  if (fl_display) XUngrabPointer(fl_display, CurrentTime);
}

RegionHandle X11Widgetset::ExtCreateRegion(std::span<const std::uint8_t> rgnData) {
  std::optional<RgnData> parsed = ParseRgnData(rgnData);
  if (!parsed) return 0;
  std::erase_if(parsed->Rects, [](const TRect& r) { return r.Width() <= 0 || r.Height() <= 0; });
  Outline outline;
  outline.Banded = Banded(parsed->Rects);
  outline.Rects.reserve(parsed->Rects.size());
  const ScreenMap& map = Screen();
  for (const TRect& logical : parsed->Rects) {
    const ProtocolRect r = ToProtocol(map.Scale(logical));
    outline.Rects.push_back({r.X, r.Y, r.Width, r.Height});
  }
  const RegionHandle h = nextHandle_++;
  regions_[h] = std::move(outline);
  return h;
}

void X11Widgetset::DeleteRegion(RegionHandle rgn) { regions_.erase(rgn); }

void X11Widgetset::SetWindowRgn(WindowHandle wnd, RegionHandle rgn, bool) {
  FormWindow* form = Form(wnd);
  if (!form) return;
  if (!rgn) {
    form->SetShape({}, true, false);
    return;
  }
  const auto found = regions_.find(rgn);
  if (found == regions_.end()) return;
  form->SetShape(std::move(found->second.Rects), found->second.Banded, true);
  regions_.erase(found);  // the window owns it now
}

TSize X11Widgetset::MeasureText(std::string_view text, const TFontSpec& font) {
  // Measured as it will be drawn, and enough room for it.
  const ScreenMap& map = Screen();
  XftFont* face = FontFor(font, map.Factor());
  return {map.UnscaleUp(TextWidth(face, Utf8FromAnsi(text))),
          map.UnscaleUp(face->ascent + face->descent)};
}
