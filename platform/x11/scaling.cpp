#include "platform/x11/scaling.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>

namespace {

bool Set(const char* value) { return value && *value; }

// A whole number written plainly ("2"; not "2.0", " 2", "+2" or "2x").
std::optional<long> Whole(std::string_view text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.front() == '-')
    return std::nullopt;
  return value;
}

std::optional<double> Dpi(std::string_view text) {
  // The resource database holds text; Xft reads it with strtod.
  const std::string copy(text);
  char* end = nullptr;
  const double dpi = std::strtod(copy.c_str(), &end);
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

int ScaleForDpi(double dpi) {
  if (!(dpi > 0)) return 1;
  return static_cast<int>(std::clamp(std::floor((dpi + 48) / 96), 1.0, double{kMaxScale}));
}

ScaleChoice ChooseScale(const ScaleSources& s) {
  ScaleChoice choice;
  if (Set(s.Override)) {
    const std::optional<long> factor = Whole(s.Override);
    if (factor && *factor >= 1 && *factor <= kMaxScale) {
      choice.Factor = static_cast<int>(*factor);
      return choice;
    }
    choice.Error = "FLONKIE_SCALE must be a whole number from 1 to " + std::to_string(kMaxScale) +
                   ", not \"" + s.Override + "\"; it is ignored";
  }
  if (Set(s.GdkScale)) {
    if (const std::optional<long> factor = Whole(s.GdkScale); factor && *factor >= 1) {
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
  if (px.cx > 0 && px.cy > 0 && mm.cx > 0 && mm.cy > 0 && !ShapeForSize(mm)) {
    // Dense both ways, or it is not believed.
    choice.Factor = std::min(ScaleForDpi(px.cx * 25.4 / mm.cx), ScaleForDpi(px.cy * 25.4 / mm.cy));
  }
  return choice;
}

ScreenMap::ScreenMap(const TRect& primary, int factor)
    : primary_(primary), factor_(std::clamp(factor, 1, kMaxScale)) {}

TSize ScreenMap::Size() const { return {Unscale(primary_.Width()), Unscale(primary_.Height())}; }

std::int32_t ScreenMap::Scale(std::int32_t v) const { return Clamp(std::int64_t{v} * factor_); }

TRect ScreenMap::Scale(const TRect& r) const {
  return {Scale(r.Left), Scale(r.Top), Scale(r.Right), Scale(r.Bottom)};
}

std::int32_t ScreenMap::Unscale(std::int32_t v) const { return FloorDiv(v, factor_); }

std::int32_t ScreenMap::UnscaleUp(std::int32_t v) const {
  return Clamp(-std::int64_t{FloorDiv(-std::int64_t{v}, factor_)});
}

namespace {
std::int16_t Edge(std::int64_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

std::uint16_t Span(std::int64_t from, std::int64_t to) {
  return static_cast<std::uint16_t>(
      std::clamp<std::int64_t>(to - from, 0, std::numeric_limits<std::uint16_t>::max()));
}
}  // namespace

ProtocolRect ToProtocol(const TRect& device) {
  const std::int16_t left = Edge(device.Left), top = Edge(device.Top);
  return {left, top, Span(left, Edge(device.Right)), Span(top, Edge(device.Bottom))};
}
