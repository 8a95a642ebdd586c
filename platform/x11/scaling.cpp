/*
 * Picks a scale factor from sources tried in order of strength, and fits device rectangles into
 * 16-bit fields. ChooseScale returns at the first source that yields a usable value; one that is
 * unset or unreadable hands over to the next, and the monitor's density comes last. ToProtocol is
 * independent of that choice.
 */
#include "platform/x11/scaling.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace {

bool Set(const char* value) { return value && *value; }

std::optional<double> Dpi(std::string_view text) {
  // The resource database holds text; Xft reads it with strtod.
  const std::string copy(text);
  char* end = nullptr;
  const double dpi = std::strtod(copy.c_str(), &end);
  // With no number read, end stays at the start; strtod also accepts "inf" and "nan", hence the
  // finite test. Text after the number is ignored: "120x" gives 120.
  if (end == copy.c_str() || !std::isfinite(dpi) || dpi <= 0) return std::nullopt;
  return dpi;
}

// Sizes some televisions and projectors give for any screen: their shape, not their size.
bool ShapeForSize(TSize mm) {
  for (const TSize shape : {TSize{16, 9}, TSize{16, 10}, TSize{160, 90}, TSize{160, 100}})
    if (mm == shape) return true;
  return false;
}

}  // namespace

ScaleChoice ChooseScale(const ScaleSources& s) {
  ScaleChoice choice;
  if (const std::optional<int> factor = ScaleOverride(s.Override, choice)) {
    choice.Factor = *factor;
    return choice;
  }
  if (Set(s.GdkScale)) {
    if (const std::optional<long> factor = Whole(s.GdkScale); factor && *factor >= 1) {
      // Limited while still a long, so a huge value cannot wrap in the cast.
      choice.Factor = static_cast<int>(std::min<long>(*factor, kMaxScale));
      return choice;
    }
  }
  if (Set(s.XftDpi)) {
    if (const std::optional<double> dpi = Dpi(s.XftDpi)) {
      choice.Factor = ScaleForDpi(*dpi);
      return choice;
    }
  }
  const TSize px = s.MonitorPixels;
  const TSize mm = s.MonitorMillimetres;
  // Without a believable size the factor stays at ScaleChoice's default. Otherwise 3840 pixels
  // across 508 mm make 3840 * 25.4 / 508 = 192 dpi.
  if (px.cx > 0 && px.cy > 0 && mm.cx > 0 && mm.cy > 0 && !ShapeForSize(mm)) {
    // Dense both ways, or it is not believed.
    choice.Factor = std::min(ScaleForDpi(px.cx * 25.4 / mm.cx), ScaleForDpi(px.cy * 25.4 / mm.cy));
  }
  return choice;
}

namespace {
std::int16_t Edge(std::int64_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

// Edges already clamped span at most 32767 - -32768 = 65535, which just fits; an inverted pair
// gives 0.
std::uint16_t Span(std::int64_t from, std::int64_t to) {
  return static_cast<std::uint16_t>(
      std::clamp<std::int64_t>(to - from, 0, std::numeric_limits<std::uint16_t>::max()));
}
}  // namespace

ProtocolRect ToProtocol(const TRect& device) {
  const std::int16_t left = Edge(device.Left), top = Edge(device.Top);
  return {left, top, Span(left, Edge(device.Right)), Span(top, Edge(device.Bottom))};
}
