#pragma once
// What other clients do to our windows: moves, unmaps, state changes, destruction, and
// windows put above ours. Seen through a connection of its own that the loop never
// polls; it is read only when a timer ticks anyway, so nothing here wakes the process.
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
  // Xlib's locks and bookkeeping. False when there is no connection. A question still
  // unanswered is dropped: this answer is newer.
  bool QueryPointer(int& x, int& y);
  // The same question without waiting: its answer is read in by a later Take, or looked
  // for by PointerAnswer. One at a time; false when there is no connection.
  bool AskPointer();
  enum class Answer {
    Unasked,  // nothing asked, or the answer already given
    Waiting,  // asked, not yet come
    Came,     // x and y hold it
    Lost,     // the connection broke before it came
  };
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
  // Takes the pointer's answer if it is in, reading the socket for it if need be.
  void CollectAnswer();
  xcb_connection_t* c_ = nullptr;  // plain XCB: no locks, queues or conversions of Xlib's
  bool failed_ = false;
  bool queued_ = false;  // events read while waiting for a reply, not yet taken
  Window root_ = 0;
  std::uint32_t wmState_ = 0, netWmState_ = 0;
  int stackers_ = 0;
  unsigned int question_ = 0;  // the pointer question out while the answer is Waiting
  Answer answer_ = Answer::Unasked;
  int answerX_ = 0, answerY_ = 0;
  std::vector<Watched> watched_;
};
