/*
 * Picks the screen factor and converts a window's outer frame between the program's pixels and the
 * screen's: one side's insets come off, only the client area is scaled, and the other side's
 * insets go on.
 */
#include "platform/win32/scaling.h"

#include <algorithm>

ScaleChoice ChooseScale(const char* override, int systemDpi) {
  ScaleChoice choice;
  if (const std::optional<int> factor = ScaleOverride(override, choice))
    choice.Factor = *factor;
  else
    choice.Factor = ScaleForDpi(systemDpi);
  return choice;
}

TPoint FrameScale::DevicePosition(TPoint outer) const {
  // With a map from 0,0 at factor 2, an inset of 4 and a native frame of 7, outer X 10 gives
  // client 14, then 28 on the screen, so the window starts at 21.
  const TPoint client = Map.ToDevice(TPoint{outer.X + Insets.Left, outer.Y + Insets.Top});
  return {client.X - Native.Left, client.Y - Native.Top};
}

TSize FrameScale::DeviceSize(TSize outer) const {
  // An outer size smaller than its insets counts as an empty client area, not a negative one.
  const std::int32_t width = std::max(0, outer.cx - Insets.Left - Insets.Right);
  const std::int32_t height = std::max(0, outer.cy - Insets.Top - Insets.Bottom);
  return {Map.Scale(width) + Native.Left + Native.Right,
          Map.Scale(height) + Native.Top + Native.Bottom};
}

TRect FrameScale::LogicalOuter(const TRect& device) const {
  const TRect client =
      Map.ToLogical(TRect{device.Left + Native.Left, device.Top + Native.Top,
                          device.Right - Native.Right, device.Bottom - Native.Bottom});
  return {client.Left - Insets.Left, client.Top - Insets.Top, client.Right + Insets.Right,
          client.Bottom + Insets.Bottom};
}

TRect LogicalInsets(const ScreenMap& map, const TRect& native) {
  return {map.UnscaleUp(native.Left), map.UnscaleUp(native.Top), map.UnscaleUp(native.Right),
          map.UnscaleUp(native.Bottom)};
}
