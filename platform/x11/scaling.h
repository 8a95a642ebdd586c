#pragma once
// How the X11 backend chooses its factor, and its rectangles in the protocol's fields.
#include <cstdint>

#include "platform/scaling.h"

// What the factor is chosen from, strongest first; null or empty where not set.
struct ScaleSources {
  const char* Override = nullptr;  // FLONKIE_SCALE
  const char* GdkScale = nullptr;  // GDK_SCALE
  const char* XftDpi = nullptr;    // Xft.dpi in the X resource database
  TSize MonitorPixels;             // the primary monitor: its size on the screen...
  TSize MonitorMillimetres;        // ...and as it says it is (0 when it does not say)
};

ScaleChoice ChooseScale(const ScaleSources& sources);

// A device rectangle in the X protocol's 16-bit fields. Both edges are clamped to the
// coordinate range before the size is taken, so a part cut off on one side never widens
// the other, and no difference of two 32-bit edges can overflow.
struct ProtocolRect {
  std::int16_t X = 0, Y = 0;
  std::uint16_t Width = 0, Height = 0;
  bool operator==(const ProtocolRect&) const = default;
};
ProtocolRect ToProtocol(const TRect& device);
