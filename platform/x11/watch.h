#pragma once
// What other clients do to our windows: moves, unmaps, state changes, destruction, and
// windows put above ours. Seen through an XCB connection of its own that the loop never
// polls; it is read only when a timer ticks anyway, so nothing here wakes the process.
// A tick reads it once, mostly for our own last move coming back. The hover poll's
// pointer is asked here for the same reason.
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
  // that its room is reused).
  void Take(Report& report);
  // Moves a window on this connection, sent at once. The server may take requests of the
  // two connections in either order, so a window moved here and on the toolkit's
  // connection needs a round trip in between (Sync, or XSync the other way). False when
  // there is no connection.
  bool Move(Window xid, int x, int y);
  // Waits until the server has done everything asked here; events that came meanwhile
  // are kept for the next Take. False when the connection is gone or gave no answer.
  bool Sync();
  // The pointer on the root for a poll that asks at every tick: the answer to the question
  // of the previous call, which came in meanwhile and was read with the tick's look, and a
  // new question for the next call. The first call waits for its own answer. False when
  // there is no connection or no answer.
  bool PolledPointer(int& x, int& y);
  // The server's resource-id mask, the same for every client: an id outside it names the
  // client that made it. 0 when there is no connection.
  unsigned long IdMask();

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

  void SelectOn(Window xid, std::uint32_t mask);
  // Sends what XCB holds; false once the connection is gone.
  bool Flush();
  xcb_connection_t* c_ = nullptr;
  bool failed_ = false;
  Window root_ = 0;
  std::uint32_t wmState_ = 0, netWmState_ = 0;
  int stackers_ = 0;
  std::vector<Watched> watched_;
  xcb_query_pointer_cookie_t pointer_{};
  bool pointerAsked_ = false;
};
