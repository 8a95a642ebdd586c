#pragma once
// Monitors made up on the test's X server through RandR, as a user's settings tool
// would: each one named, at a place, primary or not; all removed again at the end.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/types.h"

class FakeMonitors {
 public:
  FakeMonitors() : d_(XOpenDisplay(nullptr)) {}
  ~FakeMonitors() {
    if (!d_) return;
    for (Atom name : made_) Delete(name);
    XCloseDisplay(d_);
  }
  FakeMonitors(const FakeMonitors&) = delete;
  FakeMonitors& operator=(const FakeMonitors&) = delete;

  bool Usable() const { return d_ != nullptr; }

  // Adds a monitor. The X server here refuses to change one in place: a change is a new
  // monitor under another name.
  void Set(const std::string& name, const TRect& r, bool primary, TSize millimetres = {0, 0}) {
    const Atom atom = XInternAtom(d_, name.c_str(), False);
    XRRMonitorInfo* m = XRRAllocateMonitor(d_, 0);
    m->name = atom;
    m->primary = primary;
    m->x = r.Left;
    m->y = r.Top;
    m->width = r.Width();
    m->height = r.Height();
    m->mwidth = millimetres.cx;
    m->mheight = millimetres.cy;
    XRRSetMonitor(d_, DefaultRootWindow(d_), m);
    XSync(d_, False);
    XRRFreeMonitors(m);
    if (std::find(made_.begin(), made_.end(), atom) == made_.end()) made_.push_back(atom);
  }

  // Leaves what was made in place at the end.
  void Keep() { made_.clear(); }

  void Remove(const std::string& name) {
    const Atom atom = XInternAtom(d_, name.c_str(), False);
    Delete(atom);
    std::erase(made_, atom);
  }

 private:
  // One the server dropped by itself is gone all the same.
  void Delete(Atom name) {
    XSync(d_, False);
    const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XRRDeleteMonitor(d_, DefaultRootWindow(d_), name);
    XSync(d_, False);
    XSetErrorHandler(previous);
  }

  Display* d_;
  std::vector<Atom> made_;
};
