/*
 * Asks the X server, through the display of the Observer in Impl, what the pointer shows and where
 * it stands. The waiting methods hand a condition to PumpUntil, which runs the backend's loop
 * between checks, so the backend can react meanwhile. A test takes a reference picture with
 * FontCursorPicture and then waits with Becomes for the same picture elsewhere. Without a display
 * the constructor makes no window and Available stays false, so ask it before the methods that
 * query the server.
 */
#include "tests/x11/pointer_watch.h"

#include <algorithm>

#include "tests/x11/observer.h"
#include "tests/x11/pump.h"
// After the headers above: Xfixes.h needs Xlib first.
#include <X11/extensions/Xfixes.h>

bool CursorImage::Invisible() const {
  // The top byte is the alpha. An image without pixels, as Shown gives when the server returns
  // none, counts as invisible too.
  return std::all_of(Pixels.begin(), Pixels.end(),
                     [](unsigned long p) { return (p & 0xFF000000ul) == 0; });
}

struct PointerWatch::Impl {
  Observer Watch;
  bool Available = false;
  Window Reference = 0;
  std::vector<Cursor> Cursors;
};

PointerWatch::PointerWatch() : impl_(std::make_unique<Impl>()) {
  Display* d = impl_->Watch.display();
  if (!d) return;
  int event = 0, error = 0, major = 5, minor = 0;
  impl_->Available = XFixesQueryExtension(d, &event, &error);
  // XFIXES wants the version agreed on before its other requests.
  if (impl_->Available) XFixesQueryVersion(d, &major, &minor);
  XSetWindowAttributes attr{};
  // Keeps a window manager from moving the window out of the corner.
  attr.override_redirect = True;
  impl_->Reference = XCreateWindow(d, impl_->Watch.Root(), 0, 0, 40, 40, 0, CopyFromParent,
                                   InputOnly, CopyFromParent, CWOverrideRedirect, &attr);
  XMapWindow(d, impl_->Reference);
  XSync(d, False);
}

PointerWatch::~PointerWatch() {
  Display* d = impl_->Watch.display();
  if (!d) return;
  XDestroyWindow(d, impl_->Reference);
  for (Cursor c : impl_->Cursors) XFreeCursor(d, c);
  XSync(d, False);
}

bool PointerWatch::Available() const { return impl_->Available; }

CursorImage PointerWatch::Shown() {
  Display* d = impl_->Watch.display();
  XSync(d, False);
  CursorImage out;
  XFixesCursorImage* image = XFixesGetCursorImage(d);
  if (!image) return out;
  out = {image->width, image->height, image->xhot, image->yhot, image->cursor_serial, {}};
  // Copied before XFree, which releases the pixels with the struct.
  out.Pixels.assign(image->pixels, image->pixels + image->width * image->height);
  XFree(image);
  return out;
}

bool PointerWatch::PointerTo(int x, int y) {
  Xdotool({"mousemove", std::to_string(x), std::to_string(y)});
  return PointerThere(x, y);
}

bool PointerWatch::WarpTo(int x, int y) {
  Display* d = impl_->Watch.display();
  XWarpPointer(d, None, impl_->Watch.Root(), 0, 0, 0, 0, x, y);
  XFlush(d);
  return PointerThere(x, y);
}

bool PointerWatch::PointerThere(int x, int y) {
  Display* d = impl_->Watch.display();
  return PumpUntil([&] {
    Window root = 0, child = 0;
    int rx = -1, ry = -1, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(d, impl_->Watch.Root(), &root, &child, &rx, &ry, &wx, &wy, &mask);
    return rx == x && ry == y;
  });
}

CursorImage PointerWatch::FontCursorPicture(unsigned glyph) {
  Display* d = impl_->Watch.display();
  impl_->Cursors.push_back(XCreateFontCursor(d, glyph));
  XDefineCursor(d, impl_->Reference, impl_->Cursors.back());
  // 20, 20 lies inside the 40 x 40 reference window, so its cursor is the one shown.
  PointerTo(20, 20);
  return Shown();
}

bool PointerWatch::Becomes(const CursorImage& picture) {
  return PumpUntil([&] { return Shown().SamePicture(picture); });
}

bool PointerWatch::Mapped(const std::string& role, std::size_t count) {
  return PumpUntil([&] {
    std::size_t n = 0;
    for (Window w : impl_->Watch.ByRole(role)) n += impl_->Watch.Viewable(w) ? 1 : 0;
    return n == count;
  });
}

std::uint32_t PointerWatch::ScreenPixel(int x, int y) const {
  return impl_->Watch.ScreenPixel(x, y);
}

void SettleBackend() { Settle(); }

bool PumpBackendUntil(const std::function<bool()>& done) { return PumpUntil(done); }
