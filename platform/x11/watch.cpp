#include "platform/x11/watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr std::uint32_t kWindowMask =
    XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
constexpr std::size_t kPacket = 32;           // every event and error; a reply at least
constexpr std::size_t kMostIn = 1024 * 1024;  // far beyond any packet asked for here
constexpr std::uint8_t kError = 0, kReply = 1;

// A request's length field: its size in 4-byte units, values included.
template <class Request>
constexpr std::uint16_t Length() {
  static_assert(sizeof(Request) % 4 == 0);
  return sizeof(Request) / 4;
}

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
  fd_ = xcb_get_file_descriptor(c_);
  fcntl(fd_, F_SETFD, FD_CLOEXEC);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c_));
  for (; screens.rem && screen > 0; --screen) xcb_screen_next(&screens);
  root_ = screens.rem ? screens.data->root : 0;
  const xcb_intern_atom_cookie_t wmState = AskAtom(c_, "WM_STATE");
  const xcb_intern_atom_cookie_t netWmState = AskAtom(c_, "_NET_WM_STATE");
  wmState_ = AtomOf(c_, wmState);
  netWmState_ = AtomOf(c_, netWmState);
  // XCB has read both answers and nothing else can have come: no events are chosen
  // yet. From here on the socket is read and written only here.
  sequence_ = static_cast<std::uint16_t>(netWmState.sequence);
  failed_ = xcb_connection_has_error(c_) != 0;
  return !failed_;
}

bool OutsideWatch::Send(const void* request, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(request);
  while (size > 0 && !failed_) {
    const ssize_t sent = send(fd_, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      bytes += sent;
      size -= static_cast<std::size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    pollfd writable{fd_, POLLOUT, 0};
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && poll(&writable, 1, 1000) > 0)
      continue;
    Lost();
  }
  if (failed_) return false;
  ++sequence_;
  return true;
}

void OutsideWatch::SelectOn(Window xid, std::uint32_t mask) {
  const struct {
    xcb_change_window_attributes_request_t Head;
    std::uint32_t Mask;
  } request{{XCB_CHANGE_WINDOW_ATTRIBUTES, 0, Length<decltype(request)>(),
             static_cast<xcb_window_t>(xid), XCB_CW_EVENT_MASK},
            mask};
  Send(&request, sizeof request);
}

void OutsideWatch::Lost() {
  failed_ = true;
  if (answer_ == Answer::Waiting) answer_ = Answer::Lost;
}

OutsideWatch::Read OutsideWatch::Receive(bool wait) {
  if (failed_) return {};
  // What is left is the start of a packet still coming: it moves to the front, and a
  // packet longer than the room gets more.
  if (inStart_ > 0) {
    std::memmove(in_.data(), in_.data() + inStart_, inEnd_ - inStart_);
    inEnd_ -= inStart_;
    inStart_ = 0;
  }
  if (inEnd_ == in_.size()) {
    if (in_.size() >= kMostIn) {
      Lost();
      return {};
    }
    in_.resize(in_.size() * 2);
  }
  pollfd readable{fd_, POLLIN, 0};
  if (wait && poll(&readable, 1, 1000) <= 0) return {};
  const std::size_t room = in_.size() - inEnd_;
  const ssize_t got = recv(fd_, in_.data() + inEnd_, room, MSG_DONTWAIT);
  if (got > 0) {
    inEnd_ += static_cast<std::size_t>(got);
    return {static_cast<std::size_t>(got), static_cast<std::size_t>(got) == room};
  }
  if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) Lost();
  return {};
}

void OutsideWatch::TakePackets(Report* report) {
  while (inEnd_ - inStart_ >= kPacket) {
    const std::uint8_t* packet = in_.data() + inStart_;
    std::size_t size = kPacket;
    if (packet[0] == kReply || (packet[0] & 0x7f) == XCB_GE_GENERIC) {
      std::uint32_t longer = 0;  // in 4-byte units
      std::memcpy(&longer, packet + 4, sizeof longer);
      size += 4 * static_cast<std::size_t>(longer);
    }
    if (inEnd_ - inStart_ < size) return;  // the rest comes with a later read
    std::uint16_t sequence = 0;
    std::memcpy(&sequence, packet + 2, sizeof sequence);
    if (packet[0] == kReply || packet[0] == kError) {
      // Only the pointer question and a round trip are waited for; other errors (a
      // watched window gone before its selection came) need nothing.
      if (syncing_ && sequence == sync_) syncing_ = false;
      if (answer_ == Answer::Waiting && sequence == question_) {
        xcb_query_pointer_reply_t reply{};
        std::memcpy(&reply, packet, sizeof reply);
        answer_ = packet[0] == kReply ? Answer::Came : Answer::Lost;
        answerX_ = reply.root_x;
        answerY_ = reply.root_y;
      }
    } else {
      xcb_generic_event_t e{};
      std::memcpy(&e, packet, kPacket);
      if (report)
        Handle(*report, e);
      else
        kept_.push_back(e);
    }
    inStart_ += size;
  }
}

void OutsideWatch::Watch(Window xid, bool stacking, PendingMoves* own) {
  if (!Open()) return;
  // A window that keeps its own stacking is a child of the root, which tells of its
  // moves, unmapping and destruction once; selecting them on the window too would bring
  // each of its own moves twice.
  SelectOn(xid, stacking ? std::uint32_t{XCB_EVENT_MASK_PROPERTY_CHANGE} : kWindowMask);
  if (stacking && stackers_++ == 0) SelectOn(root_, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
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
  if (found->Stacking && --stackers_ == 0 && c_) SelectOn(root_, XCB_EVENT_MASK_NO_EVENT);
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
  for (const xcb_generic_event_t& e : kept_) Handle(report, e);
  kept_.clear();
  TakePackets(&report);
  // At a steady tick the socket holds one event, the last of our own moves, and one
  // read that never waits takes it. A read that filled the room may have left more
  // behind: then the socket is read again, a few times at most, so a flood of events
  // from other clients waits for the next tick. The pointer's answer comes in the same
  // reads as the events before it.
  constexpr int kMostReads = 16;
  for (int reads = 0; reads < kMostReads; ++reads) {
    const Read read = Receive(false);
    TakePackets(&report);
    if (!read.Filled) break;
  }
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

bool OutsideWatch::QueryPointer(int& x, int& y) {
  if (!Open()) return false;
  answer_ = Answer::Unasked;  // a question still out is dropped: this answer is newer
  if (!AskPointer()) return false;
  // Events that came before the answer are kept for the next tick.
  while (answer_ == Answer::Waiting && Receive(true).Bytes > 0) TakePackets(nullptr);
  const bool came = answer_ == Answer::Came;
  answer_ = Answer::Unasked;
  if (!came) return false;
  x = answerX_;
  y = answerY_;
  return true;
}

bool OutsideWatch::AskPointer() {
  if (!Open()) return false;
  if (answer_ == Answer::Waiting) return true;
  const xcb_query_pointer_request_t request{XCB_QUERY_POINTER, 0, Length<decltype(request)>(),
                                            static_cast<xcb_window_t>(root_)};
  if (!Send(&request, sizeof request)) return false;
  question_ = sequence_;
  answer_ = Answer::Waiting;
  return true;
}

bool OutsideWatch::Move(Window xid, int x, int y) {
  if (!Open()) return false;
  const struct {
    xcb_configure_window_request_t Head;
    std::int32_t X, Y;
  } request{{XCB_CONFIGURE_WINDOW,
             0,
             Length<decltype(request)>(),
             static_cast<xcb_window_t>(xid),
             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
             {}},
            x,
            y};
  return Send(&request, sizeof request);
}

bool OutsideWatch::Sync() {
  if (!Open()) return false;
  const xcb_get_input_focus_request_t request{XCB_GET_INPUT_FOCUS, 0, Length<decltype(request)>()};
  if (!Send(&request, sizeof request)) return false;
  sync_ = sequence_;
  syncing_ = true;
  while (syncing_ && Receive(true).Bytes > 0) TakePackets(nullptr);
  const bool done = !syncing_;
  syncing_ = false;
  return done;
}

OutsideWatch::Answer OutsideWatch::PointerAnswer(int& x, int& y) {
  if (answer_ == Answer::Waiting) {
    // Events read in with it are kept for the next tick.
    Receive(false);
    TakePackets(nullptr);
  }
  const Answer answer = answer_;
  if (answer == Answer::Came) {
    x = answerX_;
    y = answerY_;
  }
  if (answer != Answer::Waiting) answer_ = Answer::Unasked;
  return answer;
}
