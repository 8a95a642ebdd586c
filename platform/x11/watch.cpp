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
  // A window that keeps its own stacking is a child of the root, which tells of its
  // moves, unmapping and destruction once; selecting them on the window too would bring
  // each of its own moves twice.
  XSelectInput(d_, xid, stacking ? PropertyChangeMask : kWindowMask);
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
  const Window root = DefaultRootWindow(d_);
  // The change to record when `about` is ours and the event came the way it listens.
  const auto ours = [&](Window from, Window about) -> Change* {
    const auto found = watched_.find(about);
    if (found == watched_.end() || (from == root) != found->second.Stacking) return nullptr;
    auto it = std::find_if(report.Changes.begin(), report.Changes.end(),
                           [&](const Change& c) { return c.Xid == about; });
    if (it != report.Changes.end()) return &*it;
    report.Changes.push_back({});
    report.Changes.back().Xid = about;
    return &report.Changes.back();
  };
  // Another program's window, come up or restacked among the root's children.
  const auto others = [&](Window from, Window about, bool overrideRedirect) {
    if (from == root && !overrideRedirect && !watched_.count(about)) report.OthersRestacked = true;
  };
  // Reads what the socket holds; never blocks.
  for (int n = XEventsQueued(d_, QueuedAfterReading); n > 0;
       n = XEventsQueued(d_, QueuedAfterReading)) {
    while (n-- > 0) {
      XEvent e;
      XNextEvent(d_, &e);
      switch (e.type) {
        case ConfigureNotify: {
          const XConfigureEvent& c = e.xconfigure;
          others(c.event, c.window, c.override_redirect);
          // A frame's window manager tells the place on the screen by a sent event.
          if (Change* change = ours(c.event, c.window);
              change && (watched_[c.window].OnRoot || c.send_event)) {
            change->Moved = true;
            change->X = c.x;
            change->Y = c.y;
          }
          break;
        }
        case MapNotify:
          others(e.xmap.event, e.xmap.window, e.xmap.override_redirect);
          if (Change* c = ours(e.xmap.event, e.xmap.window)) c->Unmapped = false;
          break;
        case CirculateNotify:
          others(e.xcirculate.event, e.xcirculate.window, false);
          break;
        case UnmapNotify:
          if (Change* c = ours(e.xunmap.event, e.xunmap.window)) c->Unmapped = true;
          break;
        case ReparentNotify:
          if (e.xreparent.event != root && watched_.count(e.xreparent.window))
            watched_[e.xreparent.window].OnRoot = e.xreparent.parent == root;
          break;
        case PropertyNotify:
          if (e.xproperty.atom == wmState_ || e.xproperty.atom == netWmState_)
            if (const auto found = watched_.find(e.xproperty.window); found != watched_.end())
              if (Change* c =
                      ours(found->second.Stacking ? root : e.xproperty.window, e.xproperty.window))
                c->StateChanged = true;
          break;
        case DestroyNotify:
          if (Change* c = ours(e.xdestroywindow.event, e.xdestroywindow.window))
            c->Destroyed = true;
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
