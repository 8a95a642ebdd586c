#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// A decoded picture, rows top-down, each pixel a colour in 0x00BBGGRR order (the platform's
// TColor/COLORREF order).
struct DibImage {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::vector<std::uint32_t> Pixels;  // Width * Height, row-major, top row first
  // The .bmp bytes it was decoded from when they stay for the life of the process (a
  // resource), so the pixels may be let go and decoded from them again; else empty.
  std::span<const std::uint8_t> Source = {};
  std::uint32_t Pixel(std::int32_t x,
                      std::int32_t y) const;  // caller guarantees 0 <= x < Width, 0 <= y < Height
};

// Decodes a Windows .bmp file image: BITMAPFILEHEADER + BITMAPINFOHEADER (or larger V4/V5
// header), uncompressed (BI_RGB) 1, 4, 8, 24 or 32 bits per pixel, bottom-up or top-down.
// Returns nothing for anything malformed, truncated, compressed, or larger than 16384 in either
// direction; never reads out of bounds, never overflows in size arithmetic.
std::optional<DibImage> DecodeBmp(std::span<const std::uint8_t> bytes);
