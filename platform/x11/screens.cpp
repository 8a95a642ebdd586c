/*
 * Keeps a ScreenMap of the primary monitor current. Start subscribes to the server's change
 * events, reads the monitor and settles the scale factor; after that each event goes through
 * Changed, which rebuilds the map from a fresh Primary but carries the factor over. Primary tries
 * RandR's monitor list, then Xinerama, then the whole root window.
 */
#include "platform/x11/screens.h"

#include <X11/Xresource.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include "platform/environment.h"

namespace {

// Xft.dpi as the resource database on the root window holds it (xrdb, a desktop's
// settings daemon), or null.
std::string XftDpi(Display* display) {
  // The string belongs to the Display, so it is not freed here.
  const char* resources = XResourceManagerString(display);
  if (!resources) return {};
  XrmInitialize();
  XrmDatabase db = XrmGetStringDatabase(resources);
  if (!db) return {};
  char* type = nullptr;
  XrmValue value{};
  std::string dpi;
  // The size counts the terminating null, which is left out. The value points into the database,
  // so it must be copied before that is destroyed.
  if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr)
    dpi.assign(value.addr, value.size > 0 ? value.size - 1 : 0);
  XrmDestroyDatabase(db);
  return dpi;
}

}  // namespace

void WatchRootConfiguration(Display* display) {
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, root, &attributes);
  // XSelectInput replaces this connection's whole mask, so the events already selected are added
  // back in.
  XSelectInput(display, root, attributes.your_event_mask | StructureNotifyMask);
}

void Screens::Start(Display* display) {
  display_ = display;
  started_ = true;
  int error = 0;
  if (XRRQueryExtension(display, &randrEvent_, &error)) {
    int major = 0, minor = 0;
    XRRQueryVersion(display, &major, &minor);
    monitors_ = major > 1 || (major == 1 && minor >= 5);
    XRRSelectInput(display, DefaultRootWindow(display),
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  } else {
    // The query may have written to the field; -1 keeps Changed from matching event codes against
    // it.
    randrEvent_ = -1;
  }
  WatchRootConfiguration(display);
  // Read after the subscriptions, so a change arriving in between still produces an event.
  const Monitor primary = Primary();
  const std::string dpi = XftDpi(display);
  const ScaleChoice choice =
      ChooseScale({EnvironmentValue("FLONKIE_SCALE"), EnvironmentValue("GDK_SCALE"), dpi.c_str(),
                   primary.Pixels, primary.Millimetres});
  scaleError_ = choice.Error;
  map_ = ScreenMap(primary.Rect, choice.Factor);
}

bool Screens::Changed(const XEvent& e) {
  // Before Start there is no display to take the root window from.
  if (!started_) return false;
  // Monitors that a settings tool defines are announced as a change of the root window.
  const bool root = e.type == ConfigureNotify && e.xconfigure.window == DefaultRootWindow(display_);
  const bool randr = randrEvent_ >= 0 && (e.type == randrEvent_ + RRScreenChangeNotify ||
                                          e.type == randrEvent_ + RRNotify);
  if (!root && !randr) return false;
  map_ = ScreenMap(Primary().Rect, map_.Factor());
  return true;
}

Screens::Monitor Screens::Primary() const {
  Display* d = display_;
  const int screen = DefaultScreen(d);
  if (monitors_) {
    int count = 0;
    if (XRRMonitorInfo* list = XRRGetMonitors(d, DefaultRootWindow(d), True, &count)) {
      // The first monitor stands in when none is marked primary.
      const XRRMonitorInfo* chosen = count > 0 ? &list[0] : nullptr;
      for (int i = 0; i < count; ++i)
        if (list[i].primary) chosen = &list[i];
      Monitor m{};
      if (chosen && chosen->width > 0 && chosen->height > 0)
        m = {{chosen->x, chosen->y, chosen->x + chosen->width, chosen->y + chosen->height},
             {chosen->width, chosen->height},
             {chosen->mwidth, chosen->mheight}};
      XRRFreeMonitors(list);
      // An empty list or a monitor of zero size leaves the width at 0, and the search goes on
      // below.
      if (m.Rect.Width() > 0) return m;
    }
  }
  // From here on only the whole root window tells its physical size.
  const TSize rootPx{DisplayWidth(d, screen), DisplayHeight(d, screen)};
  const TSize rootMm{DisplayWidthMM(d, screen), DisplayHeightMM(d, screen)};
  int count = 0;
  if (XineramaIsActive(d)) {
    if (XineramaScreenInfo* heads = XineramaQueryScreens(d, &count)) {
      Monitor m{};
      // The rectangle is the first head's, but both sizes are the root's, so the density compares
      // like with like. Two heads of 1920 pixels on a root 1016 mm wide give 3840 * 25.4 / 1016 =
      // 96 dpi; one head's pixels over that width would give 48.
      if (count > 0 && heads[0].width > 0 && heads[0].height > 0)
        m = {{heads[0].x_org, heads[0].y_org, heads[0].x_org + heads[0].width,
              heads[0].y_org + heads[0].height},
             rootPx,
             rootMm};
      XFree(heads);
      if (m.Rect.Width() > 0) return m;
    }
  }
  return {{0, 0, rootPx.cx, rootPx.cy}, rootPx, rootMm};
}
