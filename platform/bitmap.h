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

// The size of the picture DecodeBmp would decode from these bytes, or nothing where it would
// return nothing; checked without decoding the pixels.
struct BmpSize {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};
std::optional<BmpSize> CheckBmp(std::span<const std::uint8_t> bytes);

// The pixel at (x, y), top row first, as DecodeBmp would decode it; nothing outside the
// picture or for bytes it cannot read that pixel from.
std::optional<std::uint32_t> BmpPixel(std::span<const std::uint8_t> bytes, std::int32_t x,
                                      std::int32_t y);
