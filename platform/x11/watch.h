#pragma once
// What other clients do to our windows: moves, unmaps, state changes, destruction, and
// windows put above ours. Seen through a connection of its own that the loop never
// polls; it is read only when a timer ticks anyway, so nothing here wakes the process.
// A tick reads it once, mostly for our own last move coming back: so it is read here
// directly, a system call and a few comparisons, not through a library's event queue.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <xcb/xcb.h>

#include "platform/x11/pending_moves.h"
#include "platform/x11/x11.h"

class OutsideWatch {
 public:
  OutsideWatch() = default;
  OutsideWatch(const OutsideWatch&) = delete;
  OutsideWatch& operator=(const OutsideWatch&) = delete;
  ~OutsideWatch();

  // What happened to one window since the last look, the last of each in server order.
  struct Change {
    Window Xid = 0;
    bool Moved = false;
    int X = 0, Y = 0;  // where it went on the screen
    bool Unmapped = false;
    bool StateChanged = false;  // WM_STATE or _NET_WM_STATE: may be minimised
    bool Destroyed = false;
  };
  struct Report {
    std::vector<Change> Changes;
    bool OthersRestacked = false;  // another program's window was mapped or restacked
  };

  // Starts watching a window of ours, which the server must already have made (the
  // toolkit's connection synced); `stacking` also watches the root for windows of
  // other programs coming up. A move found among `own` (kept by the window, null for
  // none) is our own coming back: it is taken off there, and reported only as undoing
  // an earlier move of another's in the same look.
  void Watch(Window xid, bool stacking, PendingMoves* own = nullptr);
  // Stops, before we destroy the window ourselves: its destruction is then ours.
  void Forget(Window xid);
  // Reads what is already there without waiting, into `report` (kept by the caller so
  // that a tick allocates nothing).
  void Take(Report& report);
  // Where the pointer is on the screen, asked on this connection: a round trip without
  // Xlib's locks and bookkeeping. False when there is no connection or no answer. A
  // question still unanswered is dropped: this answer is newer.
  bool QueryPointer(int& x, int& y);
  // The same question without waiting: its answer is read in by a later Take, or looked
  // for by PointerAnswer. One at a time; false when there is no connection.
  bool AskPointer();
  enum class Answer {
    Unasked,  // nothing asked, or the answer already given
    Waiting,  // asked, not yet come
    Came,     // x and y hold it
    Lost,     // the connection broke before it came, or the question was refused
  };
  // Moves a window on this connection: the tick's move costs a system call, not a pass
  // through Xlib's buffer. The server may take requests of the two connections in
  // either order, so a window moved here and on the toolkit's connection needs a round
  // trip in between (Sync, or XSync the other way). False when there is no connection.
  bool Move(Window xid, int x, int y);
  // Waits until the server has done everything asked here; events that came meanwhile
  // are kept for the next Take. False when the connection is gone or gave no answer.
  bool Sync();
  // The answer to AskPointer, given once.
  Answer PointerAnswer(int& x, int& y);
  // Whether PointerAnswer has anything to tell.
  bool PointerAsked() const { return answer_ != Answer::Unasked; }

 private:
  bool Open();
  void Handle(Report& report, const xcb_generic_event_t& e);
  struct Watched {
    Window Xid = 0;
    bool Stacking = false;
    bool OnRoot = true;  // not put into a frame: its own moves are in root coordinates
    PendingMoves* Own = nullptr;
  };
  // A few windows at most: a flat list is searched faster than a tree.
  Watched* Find(Window xid);
  // Whether `about` is ours and an event from `from` came the way it listens.
  bool Hears(Window from, const Watched* about) const;
  // The change to record when it does.
  Change* Ours(Report& report, Window from, const Watched* about);
  static Change* Recorded(Report& report, Window xid);

  // After XCB's handshake the socket is this class's alone: a request is written as it
  // is made, and what comes back is read into `in_` and taken apart here, a packet at a
  // time, with no locks, queues or allocations of a library's.
  bool Send(const void* request, std::size_t size);
  void SelectOn(Window xid, std::uint32_t mask);
  // Reads what the socket holds into `in_`, without waiting or, with `wait`, once
  // something comes within a second: the bytes read (none when nothing came or the
  // connection is gone), and whether they filled the room, so that more may be waiting.
  struct Read {
    std::size_t Bytes = 0;
    bool Filled = false;
  };
  Read Receive(bool wait);
  // Takes the complete packets read in: events go to `report`, or are kept for the next
  // Take when there is none; the pointer's answer is kept for PointerAnswer.
  void TakePackets(Report* report);
  void Lost();
  xcb_connection_t* c_ = nullptr;  // kept for the handshake's end: xcb_disconnect
  int fd_ = -1;
  bool failed_ = false;
  std::uint16_t sequence_ = 0;  // of the last request written
  std::vector<std::uint8_t> in_ = std::vector<std::uint8_t>(4096);
  std::size_t inStart_ = 0, inEnd_ = 0;
  std::vector<xcb_generic_event_t> kept_;  // events read while no look was being taken
  Window root_ = 0;
  std::uint32_t wmState_ = 0, netWmState_ = 0;
  int stackers_ = 0;
  std::uint16_t question_ = 0;  // the pointer question out while the answer is Waiting
  std::uint16_t sync_ = 0;      // the round trip out while syncing_
  bool syncing_ = false;
  Answer answer_ = Answer::Unasked;
  int answerX_ = 0, answerY_ = 0;
  std::vector<Watched> watched_;
};
