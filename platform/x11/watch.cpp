// The outside watch: its own XCB connection, read at each tick, never polled by the loop.
#include "platform/x11/watch.h"

#include <fcntl.h>

#include <cstdlib>
#include <string>

namespace {

constexpr std::uint32_t kWindowMask =
    XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;

xcb_intern_atom_cookie_t AskAtom(xcb_connection_t* c, const char* name) {
  return xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::char_traits<char>::length(name)),
                         name);
}

xcb_atom_t AtomOf(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

}  // namespace

OutsideWatch::~OutsideWatch() {
  if (c_) xcb_disconnect(c_);
}

bool OutsideWatch::Open() {
  if (c_ || failed_) return c_ && !failed_;
  int screen = 0;
  c_ = xcb_connect(XDisplayString(fl_display), &screen);
  if (xcb_connection_has_error(c_)) {
    xcb_disconnect(c_);
    c_ = nullptr;
    failed_ = true;
    return false;
  }
  // Not handed on to the programs we start.
  fcntl(xcb_get_file_descriptor(c_), F_SETFD, FD_CLOEXEC);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c_));
  for (; screens.rem && screen > 0; --screen) xcb_screen_next(&screens);
  root_ = screens.rem ? screens.data->root : 0;
  const xcb_intern_atom_cookie_t wmState = AskAtom(c_, "WM_STATE");
  const xcb_intern_atom_cookie_t netWmState = AskAtom(c_, "_NET_WM_STATE");
  wmState_ = AtomOf(c_, wmState);
  netWmState_ = AtomOf(c_, netWmState);
  failed_ = xcb_connection_has_error(c_) != 0;
  return !failed_;
}

bool OutsideWatch::Flush() {
  failed_ = failed_ || xcb_flush(c_) <= 0;
  return !failed_;
}

void OutsideWatch::SelectOn(Window xid, std::uint32_t mask) {
  xcb_change_window_attributes(c_, static_cast<xcb_window_t>(xid), XCB_CW_EVENT_MASK, &mask);
}

void OutsideWatch::Watch(Window xid, bool stacking, PendingMoves* own) {
  if (!Open()) return;
  // A window that keeps its own stacking is a child of the root, which tells of its
  // moves, unmapping and destruction once; selecting them on the window too would bring
  // each of its own moves twice.
  SelectOn(xid, stacking ? std::uint32_t{XCB_EVENT_MASK_PROPERTY_CHANGE} : kWindowMask);
  if (stacking && stackers_++ == 0) SelectOn(root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
  Flush();
  if (Watched* known = Find(xid))
    *known = {xid, stacking, true, own};
  else
    watched_.push_back({xid, stacking, true, own});
}

OutsideWatch::Watched* OutsideWatch::Find(Window xid) {
  for (Watched& w : watched_)
    if (w.Xid == xid) return &w;
  return nullptr;
}

void OutsideWatch::Forget(Window xid) {
  const Watched* found = Find(xid);
  if (!found) return;
  if (found->Stacking && --stackers_ == 0 && c_) {
    SelectOn(root_, XCB_EVENT_MASK_NO_EVENT);
    Flush();
  }
  watched_.erase(watched_.begin() + (found - watched_.data()));
}

OutsideWatch::Change* OutsideWatch::Recorded(Report& report, Window xid) {
  for (Change& c : report.Changes)
    if (c.Xid == xid) return &c;
  return nullptr;
}

bool OutsideWatch::Hears(Window from, const Watched* about) const {
  return about && (from == root_) == about->Stacking;
}

OutsideWatch::Change* OutsideWatch::Ours(Report& report, Window from, const Watched* about) {
  if (!Hears(from, about)) return nullptr;
  if (Change* known = Recorded(report, about->Xid)) return known;
  report.Changes.push_back({});
  report.Changes.back().Xid = about->Xid;
  return &report.Changes.back();
}

void OutsideWatch::Take(Report& report) {
  report.Changes.clear();
  report.OthersRestacked = false;
  if (!c_ || failed_) return;
  // At a steady tick the socket holds one event, the last of our own moves: one read
  // takes it and a second finds nothing more. A flood of events from other clients is
  // read a few times at most, and the rest waits for the next tick. Errors (a watched
  // window gone before its selection came) need nothing.
  constexpr int kMostReads = 16;
  for (int reads = 0; reads < kMostReads; ++reads) {
    xcb_generic_event_t* e = xcb_poll_for_event(c_);  // reads once, when none is queued
    if (!e) break;
    for (; e; e = xcb_poll_for_queued_event(c_)) {
      Handle(report, *e);
      std::free(e);
    }
  }
  failed_ = xcb_connection_has_error(c_) != 0;
  for (const Change& c : report.Changes)
    if (c.Destroyed) std::erase_if(watched_, [&](const Watched& w) { return w.Xid == c.Xid; });
}

void OutsideWatch::Handle(Report& report, const xcb_generic_event_t& e) {
  // Another program's window, come up or restacked among the root's children; its own
  // stacking or a manager's frame (some are override-redirect), the stacking tells.
  const auto others = [&](Window from, const Watched* about) {
    if (from == root_ && !about) report.OthersRestacked = true;
  };
  const bool sent = (e.response_type & 0x80) != 0;
  switch (e.response_type & 0x7f) {
    case XCB_CONFIGURE_NOTIFY: {
      const auto& c = reinterpret_cast<const xcb_configure_notify_event_t&>(e);
      const Watched* about = Find(c.window);
      others(c.event, about);
      // A frame's window manager tells the place on the screen by a sent event.
      if (!Hears(c.event, about) || !(about->OnRoot || sent)) break;
      // Each tick's move coming back: nothing to report, and a move of another's read
      // before it in this look is overtaken by it.
      if (about->Own && about->Own->DoneUpTo({c.x, c.y})) {
        if (Change* earlier = Recorded(report, about->Xid)) earlier->Moved = false;
        break;
      }
      Change* change = Ours(report, c.event, about);
      change->Moved = true;
      change->X = c.x;
      change->Y = c.y;
      break;
    }
    case XCB_MAP_NOTIFY: {
      const auto& m = reinterpret_cast<const xcb_map_notify_event_t&>(e);
      const Watched* about = Find(m.window);
      others(m.event, about);
      if (Change* c = Ours(report, m.event, about)) c->Unmapped = false;
      break;
    }
    case XCB_CIRCULATE_NOTIFY: {
      const auto& c = reinterpret_cast<const xcb_circulate_notify_event_t&>(e);
      others(c.event, Find(c.window));
      break;
    }
    case XCB_UNMAP_NOTIFY: {
      const auto& u = reinterpret_cast<const xcb_unmap_notify_event_t&>(e);
      if (Change* c = Ours(report, u.event, Find(u.window))) c->Unmapped = true;
      break;
    }
    case XCB_REPARENT_NOTIFY: {
      const auto& r = reinterpret_cast<const xcb_reparent_notify_event_t&>(e);
      if (Watched* about = Find(r.window); about && r.event != root_)
        about->OnRoot = r.parent == root_;
      break;
    }
    case XCB_PROPERTY_NOTIFY: {
      const auto& p = reinterpret_cast<const xcb_property_notify_event_t&>(e);
      if (p.atom == wmState_ || p.atom == netWmState_)
        if (const Watched* about = Find(p.window))
          if (Change* c = Ours(report, about->Stacking ? root_ : p.window, about))
            c->StateChanged = true;
      break;
    }
    case XCB_DESTROY_NOTIFY: {
      const auto& d = reinterpret_cast<const xcb_destroy_notify_event_t&>(e);
      if (Change* c = Ours(report, d.event, Find(d.window))) c->Destroyed = true;
      break;
    }
    default:
      break;
  }
}

bool OutsideWatch::Move(Window xid, int x, int y) {
  if (!Open()) return false;
  const std::uint32_t place[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
  xcb_configure_window(c_, static_cast<xcb_window_t>(xid),
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
  return Flush();
}

bool OutsideWatch::Sync() {
  if (!Open()) return false;
  xcb_get_input_focus_reply_t* reply =
      xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
  const bool done = reply != nullptr;
  std::free(reply);
  failed_ = xcb_connection_has_error(c_) != 0;
  return done;
}

bool OutsideWatch::PolledPointer(int& x, int& y) {
  if (!Open()) return false;
  if (!pointerAsked_) pointer_ = xcb_query_pointer(c_, root_);
  xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c_, pointer_, nullptr);
  pointer_ = xcb_query_pointer(c_, root_);
  pointerAsked_ = Flush();
  if (!reply) return false;
  x = reply->root_x;
  y = reply->root_y;
  std::free(reply);
  return true;
}

unsigned long OutsideWatch::IdMask() { return Open() ? xcb_get_setup(c_)->resource_id_mask : 0; }
