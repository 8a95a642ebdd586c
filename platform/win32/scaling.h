#pragma once
// The Win32 backend's factor, and its windows' frames at that factor. The system draws a
// frame at the screen's own pixels; only the client area is the program's pixels enlarged.
#include "platform/scaling.h"

// FLONKIE_SCALE if set, else the factor for the system's DPI.
ScaleChoice ChooseScale(const char* override, int systemDpi);

// A window's outer frame between the program's pixels and the screen's. Windows has its
// primary monitor's corner at 0,0, where the program has it too.
struct FrameScale {
  ScreenMap Map;
  TRect Insets;  // the frame in the program's pixels, as the form was told
  TRect Native;  // the frame on the screen

  TPoint DevicePosition(TPoint outer) const;
  TSize DeviceSize(TSize outer) const;
  TRect LogicalOuter(const TRect& device) const;
};

// The frame in the program's pixels: enough of them to hold all of the native frame.
TRect LogicalInsets(const ScreenMap& map, const TRect& native);
