#pragma once
// The program's screen on the X server's. The program works in the pixels of a 96 dpi
// screen whose top-left corner is the primary monitor's, as a Windows program that knows
// nothing of monitor scaling does; on the X server each of its pixels is a square of
// Factor() device pixels, and its 0,0 is the primary monitor's corner.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/types.h"

// Whole scaling factors a program may be given.
constexpr int kMaxScale = 8;

// The factor for a screen of `dpi` dots per inch: 1 below 144, 2 from 144, 3 from 240,
// and so on (the nearest whole multiple of 96, halves rounded up), at most kMaxScale.
int ScaleForDpi(double dpi);

// What the factor is chosen from, strongest first; null or empty where not set.
struct ScaleSources {
  const char* Override = nullptr;  // FLONKIE_SCALE
  const char* GdkScale = nullptr;  // GDK_SCALE
  const char* XftDpi = nullptr;    // Xft.dpi in the X resource database
  TSize MonitorPixels;             // the primary monitor: its size on the screen...
  TSize MonitorMillimetres;        // ...and as it says it is (0 when it does not say)
};

struct ScaleChoice {
  int Factor = 1;
  std::string Error;  // a bad FLONKIE_SCALE, which was passed over; empty when none
};

ScaleChoice ChooseScale(const ScaleSources& sources);

// The primary monitor's rectangle in device pixels and the factor.
class ScreenMap {
 public:
  ScreenMap() = default;
  ScreenMap(const TRect& primary, int factor);

  int Factor() const { return factor_; }
  const TRect& Primary() const { return primary_; }
  // The primary monitor in the program's pixels (a partial pixel left out).
  TSize Size() const;

  // Points on the screen; inline, as every tick's move and pointer check convert some.
  TPoint ToDevice(TPoint p) const {
    return {Clamp(std::int64_t{p.X} * factor_ + primary_.Left),
            Clamp(std::int64_t{p.Y} * factor_ + primary_.Top)};
  }
  TPoint ToLogical(TPoint p) const {
    return {FloorDiv(std::int64_t{p.X} - primary_.Left, factor_),
            FloorDiv(std::int64_t{p.Y} - primary_.Top, factor_)};
  }
  TRect ToDevice(const TRect& r) const {
    TRect device;
    ToDeviceExactly(r, device);
    return device;
  }
  // ToDevice, and whether no edge was held at the coordinates' limits: then ToLogical
  // gives `r` back, and need not be asked.
  bool ToDeviceExactly(const TRect& r, TRect& device) const {
    const std::int64_t edges[] = {std::int64_t{r.Left} * factor_ + primary_.Left,
                                  std::int64_t{r.Top} * factor_ + primary_.Top,
                                  std::int64_t{r.Right} * factor_ + primary_.Left,
                                  std::int64_t{r.Bottom} * factor_ + primary_.Top};
    device = {Clamp(edges[0]), Clamp(edges[1]), Clamp(edges[2]), Clamp(edges[3])};
    return device.Left == edges[0] && device.Top == edges[1] && device.Right == edges[2] &&
           device.Bottom == edges[3];
  }
  TRect ToLogical(const TRect& r) const {
    const TPoint a = ToLogical(TPoint{r.Left, r.Top});
    const TPoint b = ToLogical(TPoint{r.Right, r.Bottom});
    return {a.X, a.Y, b.X, b.Y};
  }

  // Lengths and points inside a window, which have no origin to shift.
  std::int32_t Scale(std::int32_t v) const;
  TRect Scale(const TRect& r) const;
  std::int32_t Unscale(std::int32_t v) const;    // the program pixel a device pixel lies in
  std::int32_t UnscaleUp(std::int32_t v) const;  // enough program pixels to cover v

 private:
  static std::int32_t Clamp(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  }
  static std::int32_t FloorDiv(std::int64_t v, std::int64_t by) {
    if (by == 1) return Clamp(v);  // the usual screen: no division
    return Clamp(v >= 0 ? v / by : -((-v + by - 1) / by));
  }

  TRect primary_{0, 0, 1, 1};
  int factor_ = 1;
};

// A device rectangle in the X protocol's 16-bit fields. Both edges are clamped to the
// coordinate range before the size is taken, so a part cut off on one side never widens
// the other, and no difference of two 32-bit edges can overflow.
struct ProtocolRect {
  std::int16_t X = 0, Y = 0;
  std::uint16_t Width = 0, Height = 0;
  bool operator==(const ProtocolRect&) const = default;
};
ProtocolRect ToProtocol(const TRect& device);
