#pragma once
// Looks at the backend's windows from a connection of its own, as another client
// would, and drives the backend's loop until something has happened.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"

class Observer {
 public:
  Observer() : d_(XOpenDisplay(nullptr)) {}
  ~Observer() {
    if (d_) XCloseDisplay(d_);
  }
  Observer(const Observer&) = delete;
  Observer& operator=(const Observer&) = delete;
  Display* display() const { return d_; }
  Window Root() const { return DefaultRootWindow(d_); }

  // Every window below the root, depth first. A window manager may destroy a window
  // between listing it and looking inside it; such a window is skipped, not fatal.
  std::vector<Window> All() const {
    std::vector<Window> out;
    XSync(d_, False);
    const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Collect(Root(), out);
    XSync(d_, False);
    XSetErrorHandler(previous);
    return out;
  }

  std::optional<std::string> Text(Window w, const char* property) const {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d_, w, Intern(property), 0, 1024, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success ||
        !data || format != 8) {
      if (data) XFree(data);
      return std::nullopt;
    }
    std::string s(reinterpret_cast<char*>(data), count);
    XFree(data);
    return s;
  }

  std::vector<long> Longs(Window w, const char* property) const {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> out;
    if (XGetWindowProperty(d_, w, Intern(property), 0, 1024, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 32) {
      const auto* v = reinterpret_cast<const long*>(data);
      out.assign(v, v + count);
    }
    if (data) XFree(data);
    return out;
  }

  std::set<std::string> AtomNames(Window w, const char* property) const {
    std::set<std::string> names;
    for (long a : Longs(w, property)) {
      char* name = XGetAtomName(d_, static_cast<::Atom>(a));
      if (name) names.insert(name), XFree(name);
    }
    return names;
  }

  // The windows of this process that carry `role`.
  std::vector<Window> ByRole(const std::string& role) const {
    std::vector<Window> found;
    for (Window w : All())
      if (Text(w, "WM_WINDOW_ROLE") == role) found.push_back(w);
    return found;
  }

  bool Viewable(Window w) const {
    XWindowAttributes a{};
    return XGetWindowAttributes(d_, w, &a) && a.map_state == IsViewable;
  }

  // Where the window's own area is on the screen.
  TRect Geometry(Window w) const {
    XWindowAttributes a{};
    XGetWindowAttributes(d_, w, &a);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d_, w, Root(), 0, 0, &x, &y, &child);
    return {x, y, x + a.width, y + a.height};
  }

  // The pixels of the outline as sets of points, which any split into rectangles
  // describes the same way.
  std::set<std::pair<int, int>> ShapePoints(Window w, int kind) const {
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(d_, w, kind, &count, &ordering);
    std::set<std::pair<int, int>> points;
    for (int i = 0; i < count; ++i)
      for (int y = rects[i].y; y < rects[i].y + rects[i].height; ++y)
        for (int x = rects[i].x; x < rects[i].x + rects[i].width; ++x) points.insert({x, y});
    if (rects) XFree(rects);
    return points;
  }

  bool Shaped(Window w) const {
    Bool bounding = False, clip = False;
    int bx, by, cx, cy;
    unsigned bw, bh, cw, ch;
    XShapeQueryExtents(d_, w, &bounding, &bx, &by, &bw, &bh, &clip, &cx, &cy, &cw, &ch);
    return bounding;
  }

  // The colour on the screen at a point, as 0x00BBGGRR.
  TColor ScreenPixel(int x, int y) const {
    XImage* image = XGetImage(d_, Root(), x, y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return RGB(static_cast<std::uint8_t>((p >> 16) & 0xFF),
               static_cast<std::uint8_t>((p >> 8) & 0xFF), static_cast<std::uint8_t>(p & 0xFF));
  }

  void SendDelete(Window w) const {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = Intern("WM_PROTOCOLS");
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(Intern("WM_DELETE_WINDOW"));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d_, w, False, NoEventMask, &e);
    XFlush(d_);
  }

  ::Atom Intern(const char* name) const { return XInternAtom(d_, name, False); }

 private:
  void Collect(Window w, std::vector<Window>& out) const {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d_, w, &root, &parent, &children, &n)) return;
    for (unsigned int i = 0; i < n; ++i) {
      out.push_back(children[i]);
      Collect(children[i], out);
    }
    if (children) XFree(children);
  }

  Display* d_;
};
