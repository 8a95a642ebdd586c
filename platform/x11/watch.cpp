#include "platform/x11/watch.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace {

constexpr std::uint32_t kWindowMask =
    XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;

xcb_atom_t InternAtom(xcb_connection_t* c, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::char_traits<char>::length(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

void SelectOn(xcb_connection_t* c, Window xid, std::uint32_t mask) {
  xcb_change_window_attributes(c, static_cast<xcb_window_t>(xid), XCB_CW_EVENT_MASK, &mask);
}

}  // namespace

OutsideWatch::~OutsideWatch() {
  if (c_) xcb_disconnect(c_);
}

bool OutsideWatch::Open() {
  if (c_ || failed_) return c_ != nullptr;
  int screen = 0;
  c_ = xcb_connect(XDisplayString(fl_display), &screen);
  if (xcb_connection_has_error(c_)) {
    xcb_disconnect(c_);
    c_ = nullptr;
    failed_ = true;
    return false;
  }
  fcntl(xcb_get_file_descriptor(c_), F_SETFD, FD_CLOEXEC);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c_));
  for (; screens.rem && screen > 0; --screen) xcb_screen_next(&screens);
  root_ = screens.rem ? screens.data->root : 0;
  wmState_ = InternAtom(c_, "WM_STATE");
  netWmState_ = InternAtom(c_, "_NET_WM_STATE");
  return true;
}

void OutsideWatch::Watch(Window xid, bool stacking, PendingMoves* own) {
  if (!Open()) return;
  // A window that keeps its own stacking is a child of the root, which tells of its
  // moves, unmapping and destruction once; selecting them on the window too would bring
  // each of its own moves twice.
  SelectOn(c_, xid, stacking ? std::uint32_t{XCB_EVENT_MASK_PROPERTY_CHANGE} : kWindowMask);
  if (stacking && stackers_++ == 0) SelectOn(c_, root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
  xcb_flush(c_);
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
    SelectOn(c_, root_, XCB_EVENT_MASK_NO_EVENT);
    xcb_flush(c_);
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
  if (!c_) return;
  // At a steady tick the socket holds one event, the last of our own moves, and one
  // read that never waits takes it. A read that brought several may have left more
  // behind, and events a question queued may have come before others still in the
  // socket: then the socket is asked, for a few reads at most, so a flood of events
  // from other clients waits for the next tick.
  constexpr int kMostReads = 16;
  // An answer to the pointer question comes in the same read as the events before it.
  if (answer_ == Answer::Waiting) CollectAnswer();
  for (int reads = 0; reads < kMostReads; ++reads) {
    const bool queued = std::exchange(queued_, false);
    int handled = 0;
    for (xcb_generic_event_t* e = xcb_poll_for_event(c_); e; e = xcb_poll_for_queued_event(c_)) {
      Handle(report, *e);
      std::free(e);
      ++handled;
    }
    int waiting = 0;
    if ((handled <= 1 && !queued) || ioctl(xcb_get_file_descriptor(c_), FIONREAD, &waiting) != 0 ||
        waiting == 0)
      break;
  }
  for (const Change& c : report.Changes)
    if (c.Destroyed) std::erase_if(watched_, [&](const Watched& w) { return w.Xid == c.Xid; });
}

void OutsideWatch::Handle(Report& report, const xcb_generic_event_t& e) {
  // Another program's window, come up or restacked among the root's children.
  const auto others = [&](Window from, const Watched* about, bool overrideRedirect) {
    if (from == root_ && !overrideRedirect && !about) report.OthersRestacked = true;
  };
  const bool sent = (e.response_type & 0x80) != 0;
  switch (e.response_type & 0x7f) {
    case XCB_CONFIGURE_NOTIFY: {
      const auto& c = reinterpret_cast<const xcb_configure_notify_event_t&>(e);
      const Watched* about = Find(c.window);
      others(c.event, about, c.override_redirect);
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
      others(m.event, about, m.override_redirect);
      if (Change* c = Ours(report, m.event, about)) c->Unmapped = false;
      break;
    }
    case XCB_CIRCULATE_NOTIFY: {
      const auto& c = reinterpret_cast<const xcb_circulate_notify_event_t&>(e);
      others(c.event, Find(c.window), false);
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

bool OutsideWatch::QueryPointer(int& x, int& y) {
  if (!Open()) return false;
  if (answer_ == Answer::Waiting) xcb_discard_reply(c_, question_);
  answer_ = Answer::Unasked;
  xcb_query_pointer_reply_t* reply =
      xcb_query_pointer_reply(c_, xcb_query_pointer(c_, static_cast<xcb_window_t>(root_)), nullptr);
  // Events that came before the reply stay queued for the next tick.
  queued_ = true;
  if (!reply) return false;
  x = reply->root_x;
  y = reply->root_y;
  std::free(reply);
  return true;
}

bool OutsideWatch::AskPointer() {
  if (!Open()) return false;
  if (answer_ == Answer::Waiting) return true;
  question_ = xcb_query_pointer(c_, static_cast<xcb_window_t>(root_)).sequence;
  xcb_flush(c_);
  answer_ = Answer::Waiting;
  return true;
}

void OutsideWatch::CollectAnswer() {
  void* reply = nullptr;
  xcb_generic_error_t* error = nullptr;
  if (!xcb_poll_for_reply(c_, question_, &reply, &error)) return;
  if (const auto* r = static_cast<const xcb_query_pointer_reply_t*>(reply)) {
    answer_ = Answer::Came;
    answerX_ = r->root_x;
    answerY_ = r->root_y;
  } else {
    answer_ = Answer::Lost;
  }
  std::free(reply);
  std::free(error);
}

OutsideWatch::Answer OutsideWatch::PointerAnswer(int& x, int& y) {
  if (answer_ == Answer::Waiting) {
    CollectAnswer();
    // Events read in with it stay queued for the next tick.
    queued_ = true;
  }
  const Answer answer = answer_;
  if (answer == Answer::Came) {
    x = answerX_;
    y = answerY_;
  }
  if (answer != Answer::Waiting) answer_ = Answer::Unasked;
  return answer;
}
