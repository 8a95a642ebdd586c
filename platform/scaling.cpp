/*
 * Chooses the whole scaling factor, from the screen's dpi or from a setting's text, and converts
 * lengths by it. Results that leave the 32-bit range are held at its limits.
 */
#include "platform/scaling.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

int ScaleForDpi(double dpi) {
  // Written as a negation so that NaN gives 1 too.
  if (!(dpi > 0)) return 1;
  // 143 dpi gives floor(191 / 96) = 1 and 144 gives floor(192 / 96) = 2. Clamping before the cast
  // keeps huge values convertible.
  return static_cast<int>(std::clamp(std::floor((dpi + 48) / 96), 1.0, double{kMaxScale}));
}

std::optional<long> Whole(std::string_view text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts a minus sign, so that is refused separately, after the empty test that
  // front() depends on.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      text.front() == '-')
    return std::nullopt;
  return value;
}

std::optional<int> ScaleOverride(const char* text, ScaleChoice& choice) {
  if (!text || !*text) return std::nullopt;
  if (const std::optional<long> factor = Whole(text);
      factor && *factor >= 1 && *factor <= kMaxScale)
    return static_cast<int>(*factor);
  choice.Error = "FLONKIE_SCALE must be a whole number from 1 to " + std::to_string(kMaxScale) +
                 ", not \"" + text + "\"; it is ignored";
  return std::nullopt;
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
  // Rounds up by negating a floor: 5 at factor 2 gives floor(-5 / 2) = -3, hence 3.
  return Clamp(-std::int64_t{FloorDiv(-std::int64_t{v}, factor_)});
}
