/*
 * Decodes a stored region byte by byte, checking the header and the room for its rectangles before
 * reading any of them.
 */
#include "platform/rgndata.h"

// The caller must ensure that at + 3 is inside the span, as nothing is checked here. Widening to
// unsigned first keeps the shift by 24 out of the sign bit.
std::int32_t ReadInt32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
      static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::optional<RgnData> ParseRgnData(std::span<const std::uint8_t> data) {
  constexpr std::size_t kHeader = 32;
  if (data.size() < kHeader) return std::nullopt;
  const auto dwSize = static_cast<std::uint32_t>(ReadInt32(data, 0));
  const auto iType = static_cast<std::uint32_t>(ReadInt32(data, 4));
  const auto nCount = static_cast<std::uint32_t>(ReadInt32(data, 8));
  if (dwSize != kHeader || iType != 1) return std::nullopt;
  // In 32 bits a count of 0x10000000 times 16 would wrap to 0 and pass. This test also bounds the
  // reserve below.
  if (kHeader + 16 * static_cast<std::uint64_t>(nCount) > data.size()) return std::nullopt;
  auto rect = [&](std::size_t at) {
    return TRect{ReadInt32(data, at), ReadInt32(data, at + 4), ReadInt32(data, at + 8),
                 ReadInt32(data, at + 12)};
  };
  RgnData r;
  r.Bounds = rect(16);
  r.Rects.reserve(nCount);
  for (std::uint32_t i = 0; i < nCount; ++i) r.Rects.push_back(rect(kHeader + 16 * i));
  return r;
}
