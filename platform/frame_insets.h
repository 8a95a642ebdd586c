#pragma once
// The frame a backend assumes for a window when the system tells it nothing better: a
// caption bar and a thin border, smaller for a tool window; none without a frame.
#include "platform/widgetset.h"

inline TRect FallbackFrameInsets(const WindowParams& params) {
  if (!params.Frame) return {};
  return params.ToolWindow ? TRect{3, 19, 3, 3} : TRect{4, 23, 4, 4};
}
