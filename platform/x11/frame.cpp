// The frame a window manager puts around a form: asked of it with a probe window that is
// never mapped, estimated where none answers.
#include "platform/x11/frame.h"

#include <poll.h>

#include <chrono>

#include "platform/x11/hints.h"
#include "platform/x11/x11.h"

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
    Atom utility = InternAtom("_NET_WM_WINDOW_TYPE_UTILITY");
    XChangeProperty(fl_display, probe, InternAtom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&utility), 1);
  }
  // Fixed in size, as forms are: no frame grows a handle for resizing.
  XSizeHints size{};
  size.flags = PMinSize | PMaxSize;
  size.min_width = size.max_width = size.min_height = size.max_height = 100;
  XSetWMNormalHints(fl_display, probe, &size);
  WriteFrameHints(probe, params);
  const Atom extents = InternAtom("_NET_FRAME_EXTENTS");
  SendToRoot(probe, InternAtom("_NET_REQUEST_FRAME_EXTENTS"), 0, 0);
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
