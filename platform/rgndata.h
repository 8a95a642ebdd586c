#pragma once
// RGNDATA images: a 32-byte header (dwSize, iType, nCount, nRgnSize, rcBound)
// followed by nCount rectangles, all little-endian 32-bit.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/types.h"

struct RgnData {
  TRect Bounds;              // as stored; it does not shape the region
  std::vector<TRect> Rects;  // in stored order; the region is their union
};

// Accepts exactly what makes a valid rectangle list: at least a header, dwSize 32,
// iType 1, and room for nCount rectangles (counted without overflow).
std::optional<RgnData> ParseRgnData(std::span<const std::uint8_t> data);
std::int32_t ReadInt32(std::span<const std::uint8_t> bytes, std::size_t offset);
