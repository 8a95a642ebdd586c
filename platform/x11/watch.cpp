#include "platform/x11/watch.h"

#include <fcntl.h>

#include <algorithm>

namespace {
constexpr long kWindowMask = StructureNotifyMask | PropertyChangeMask;
}  // namespace

OutsideWatch::~OutsideWatch() {
  if (d_) XCloseDisplay(d_);
}

bool OutsideWatch::Open() {
  if (d_ || failed_) return d_ != nullptr;
  d_ = XOpenDisplay(XDisplayString(fl_display));
  failed_ = d_ == nullptr;
  if (!d_) return false;
  fcntl(ConnectionNumber(d_), F_SETFD, FD_CLOEXEC);
  wmState_ = XInternAtom(d_, "WM_STATE", False);
  netWmState_ = XInternAtom(d_, "_NET_WM_STATE", False);
  return true;
}

void OutsideWatch::Watch(Window xid, bool stacking) {
  if (!Open()) return;
  XSync(fl_display, False);  // the window exists for the server before we select on it
  XSelectInput(d_, xid, kWindowMask);
  if (stacking && stackers_++ == 0) XSelectInput(d_, DefaultRootWindow(d_), SubstructureNotifyMask);
  XFlush(d_);
  watched_[xid] = {stacking, true};
}

void OutsideWatch::Forget(Window xid) {
  const auto found = watched_.find(xid);
  if (found == watched_.end()) return;
  if (found->second.Stacking && --stackers_ == 0 && d_) {
    XSelectInput(d_, DefaultRootWindow(d_), NoEventMask);
    XFlush(d_);
  }
  watched_.erase(found);
}

OutsideWatch::Report OutsideWatch::Take() {
  Report report;
  if (!d_) return report;
  const auto change = [&](Window xid) -> Change* {
    if (!watched_.count(xid)) return nullptr;
    auto it = std::find_if(report.Changes.begin(), report.Changes.end(),
                           [&](const Change& c) { return c.Xid == xid; });
    if (it == report.Changes.end()) {
      report.Changes.push_back({});
      report.Changes.back().Xid = xid;
      return &report.Changes.back();
    }
    return &*it;
  };
  const Window root = DefaultRootWindow(d_);
  // Reads what the socket holds; never blocks.
  for (int n = XEventsQueued(d_, QueuedAfterReading); n > 0;
       n = XEventsQueued(d_, QueuedAfterReading)) {
    while (n-- > 0) {
      XEvent e;
      XNextEvent(d_, &e);
      switch (e.type) {
        case ConfigureNotify:
          if (e.xconfigure.event == root) {
            if (!watched_.count(e.xconfigure.window) && !e.xconfigure.override_redirect)
              report.OthersRestacked = true;
          } else if (Change* c = change(e.xconfigure.window);
                     c && (watched_[c->Xid].OnRoot || e.xconfigure.send_event)) {
            // A frame's window manager tells the place on the screen by a sent event.
            c->Moved = true;
            c->X = e.xconfigure.x;
            c->Y = e.xconfigure.y;
          }
          break;
        case MapNotify:
          if (e.xmap.event == root && !watched_.count(e.xmap.window) && !e.xmap.override_redirect)
            report.OthersRestacked = true;
          else if (Change* c = change(e.xmap.window))
            c->Unmapped = false;
          break;
        case CirculateNotify:
          if (e.xcirculate.event == root && !watched_.count(e.xcirculate.window))
            report.OthersRestacked = true;
          break;
        case UnmapNotify:
          if (e.xunmap.event != root)
            if (Change* c = change(e.xunmap.window)) c->Unmapped = true;
          break;
        case ReparentNotify:
          if (e.xreparent.event != root && watched_.count(e.xreparent.window))
            watched_[e.xreparent.window].OnRoot = e.xreparent.parent == root;
          break;
        case PropertyNotify:
          if (e.xproperty.atom == wmState_ || e.xproperty.atom == netWmState_)
            if (Change* c = change(e.xproperty.window)) c->StateChanged = true;
          break;
        case DestroyNotify:
          if (e.xdestroywindow.event != root)
            if (Change* c = change(e.xdestroywindow.window)) c->Destroyed = true;
          break;
        default:
          break;
      }
    }
  }
  for (const Change& c : report.Changes)
    if (c.Destroyed) watched_.erase(c.Xid);
  return report;
}
