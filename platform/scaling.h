#pragma once
// The program's screen on the system's. The program works in the pixels of a 96 dpi screen
// whose top-left corner is the primary monitor's, as a program that knows nothing of
// monitor scaling does; on the system's screen each of its pixels is a square of Factor()
// device pixels, and its 0,0 is the primary monitor's corner.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

// Whole scaling factors a program may be given.
constexpr int kMaxScale = 8;

// The factor for a screen of `dpi` dots per inch: 1 below 144, 2 from 144, 3 from 240,
// and so on (the nearest whole multiple of 96, halves rounded up), at most kMaxScale.
int ScaleForDpi(double dpi);

struct ScaleChoice {
  int Factor = 1;
  std::string Error;  // a bad FLONKIE_SCALE, which was passed over; empty when none
};

// A whole number written plainly ("2"; not "2.0", " 2", "+2" or "2x"), as the settings of a
// factor are read.
std::optional<long> Whole(std::string_view text);

// FLONKIE_SCALE's factor; none when it is not set, or when it is no factor, which `choice`
// then names in its Error.
std::optional<int> ScaleOverride(const char* text, ScaleChoice& choice);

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
