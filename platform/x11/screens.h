#pragma once
// The primary monitor as the X server has it: read once at start-up and again at each
// change RandR reports, so that using it costs no round trip.
#include <string>

#include "platform/x11/scaling.h"
#include "platform/x11/x11.h"

// Adds the root window's changes of size to what this connection hears of it.
void WatchRootConfiguration(Display* display);

class Screens {
 public:
  // Reads the monitors and chooses the factor (for the life of the process); from then
  // on the server reports changes of the monitors on this connection.
  void Start(Display* display);
  bool Started() const { return started_; }
  const ScreenMap& Map() const { return map_; }
  // Whether `e` tells of a change of monitors; the map is then read again.
  bool Changed(const XEvent& e);
  // Why a bad override was passed over at start-up; empty when none was.
  const std::string& ScaleError() const { return scaleError_; }

 private:
  struct Monitor {
    TRect Rect;
    TSize Pixels, Millimetres;  // of what tells its physical size
  };
  Monitor Primary() const;

  Display* display_ = nullptr;
  bool started_ = false;
  int randrEvent_ = -1;    // RandR's first event code; -1 without RandR
  bool monitors_ = false;  // RandR 1.5's monitor list, where a primary is marked
  ScreenMap map_;
  std::string scaleError_;
};
