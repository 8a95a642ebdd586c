// A form window's moves, and what other clients did to it as the watch reports it.
#include <utility>

#include "platform/x11/hints.h"
#include "platform/x11/stacking.h"
#include "platform/x11/window.h"
#include "platform/x11/x11_widgetset.h"

void FormWindow::resize(int x, int y, int w, int h) {
  // The toolkit's own look at a window another client destroyed, at a notice it reads
  // after the destroy, gives a place and size the window never had: it stays as it was.
  if (shown() && ws_.FoundGone(fl_xid(this))) return;
  const bool changed = x != this->x() || y != this->y() || w != this->w() || h != this->h();
  const bool sized = w != this->w() || h != this->h();
  if (outside_) {
    Fl_Widget::resize(x, y, w, h);  // already there: nothing to ask of the server
    return;
  }
  // A shown frameless window's move comes back to the watch as a notice of our own.
  const bool ownMove = !params_.Frame && shown() && (x != this->x() || y != this->y());
  if (ownMove) pending_.Push({x, y});
  if (!ownMove || sized || !MoveOnWatch(x, y)) {
    if (shown() && changed && std::exchange(watchMoved_, false)) ws_.Outside().Sync();
    Fl_Window::resize(x, y, w, h);
    if (shown() && changed) toolkitPlaced_ = true;
  }
  if (sized && shown()) PaintWithoutExposure();
  if (sized) SetFrameHints();  // FLTK wrote its own with the new size limits
  if (changed && !applying_ && events_) events_->WsMoved(Outer());
}

// A plain move of a shown frameless window, the drift's at every tick, goes out on the
// watch's connection: one system call, where Xlib would buffer it and then flush it.
bool FormWindow::MoveOnWatch(int x, int y) {
  if (toolkitPlaced_) ws_.Sync();
  toolkitPlaced_ = false;
  if (!ws_.Outside().Move(fl_xid(this), x, y)) return false;
  watchMoved_ = true;
  force_position(1);  // as FLTK marks a place the program asked for
  Fl_Widget::resize(x, y, w(), h());
  return true;
}

void FormWindow::OutsideChange(const OutsideWatch::Change& change) {
  if (!shown() || fl_xid(this) != change.Xid) return;
  if (change.Destroyed) {
    Gone();
    return;
  }
  if (change.Moved && !params_.Frame) MovedFromOutside(change.X, change.Y);
  if (change.StateChanged && OwnStacking()) KeepStates();
  if (wanted_ && (change.Unmapped || (change.StateChanged && Minimised()))) Restore();
}

void FormWindow::MovedFromOutside(int x, int y) {
  const TPoint seen{x, y};
  if (seen == TPoint{this->x(), this->y()}) {
    pending_.Clear();  // everything asked for is done
    return;
  }
  if (pending_.DoneUpTo(seen)) return;
  pending_.Clear();
  outside_ = true;
  resize(x, y, w(), h());
  outside_ = false;
  if (events_) events_->WsMoved(Outer());
}

// Minimised, a window of ours with no taskbar button would be lost to the user.
void FormWindow::Restore() {
  const Window xid = fl_xid(this);
  if (OwnStacking()) {
    XMapWindow(fl_display, xid);
    KeepAboveManaged(fl_display, xid, false, ws_.Outside().IdMask());
  } else {
    XMapRaised(fl_display, xid);  // takes an iconic window back to the normal state
  }
  set_visible();
  if (!OwnStacking() && Fl_X::ewmh_supported())
    SendToRoot(xid, InternAtom("_NET_ACTIVE_WINDOW"), 1, static_cast<long>(fl_event_time));
}

// Another client destroyed the X window: it closed, as far as the form is concerned.
void FormWindow::Gone() {
  wanted_ = false;
  pending_.Clear();
  // FLTK's own teardown asks things of the dead window; the errors are ignored.
  Fl_Window::hide();
  FreeBackground();
  if (events_) events_->WsDestroyed();
}
