#include "platform/bitmap.h"

#include <cstddef>

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr int64_t kMaxDimension = 16384;

// Every read goes through here, so a bad offset can only make the decode fail.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool Has(uint64_t offset, uint64_t count) const {
    return offset <= bytes_.size() && count <= bytes_.size() - offset;
  }
  uint8_t U8(uint64_t offset) const { return bytes_[offset]; }
  uint16_t U16(uint64_t offset) const {
    return static_cast<uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
  }
  uint32_t U32(uint64_t offset) const {
    return static_cast<uint32_t>(bytes_[offset]) | static_cast<uint32_t>(bytes_[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes_[offset + 2]) << 16 |
           static_cast<uint32_t>(bytes_[offset + 3]) << 24;
  }
  int32_t I32(uint64_t offset) const { return static_cast<int32_t>(U32(offset)); }

 private:
  std::span<const uint8_t> bytes_;
};

uint32_t Colour(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
}

bool KnownInfoHeaderSize(uint32_t size) {
  // BITMAPINFOHEADER, the two Adobe extensions of it, V4 and V5. The 12-byte core header and the
  // 64-byte OS/2 header lay out their fields differently, so they are refused.
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

}  // namespace

uint32_t DibImage::Pixel(int32_t x, int32_t y) const {
  return Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)];
}

std::optional<DibImage> DecodeBmp(std::span<const uint8_t> bytes) {
  const Reader in(bytes);
  if (!in.Has(0, kFileHeaderSize + 4) || in.U8(0) != 'B' || in.U8(1) != 'M') return std::nullopt;
  const uint64_t pixel_offset = in.U32(10);
  const uint64_t info_size = in.U32(kFileHeaderSize);
  if (!KnownInfoHeaderSize(static_cast<uint32_t>(info_size)) ||
      !in.Has(kFileHeaderSize, info_size)) {
    return std::nullopt;
  }

  const int64_t width = in.I32(kFileHeaderSize + 4);
  const int64_t raw_height = in.I32(kFileHeaderSize + 8);
  const uint16_t planes = in.U16(kFileHeaderSize + 12);
  const uint16_t bits = in.U16(kFileHeaderSize + 14);
  const uint32_t compression = in.U32(kFileHeaderSize + 16);
  const uint64_t colours_used = in.U32(kFileHeaderSize + 32);

  // A negative height means the rows are stored top-down. int64 keeps INT32_MIN harmless.
  const bool top_down = raw_height < 0;
  const int64_t height = top_down ? -raw_height : raw_height;
  if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension) {
    return std::nullopt;
  }
  if (planes != 1 || compression != 0) return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;

  // The palette follows the info header; true-colour pictures may carry one too, unused here.
  const uint64_t palette_offset = kFileHeaderSize + info_size;
  uint64_t palette_entries = 0;
  if (bits <= 8) {
    const uint64_t full = uint64_t{1} << bits;
    palette_entries = colours_used == 0 ? full : colours_used;
    if (palette_entries > full) return std::nullopt;
    if (!in.Has(palette_offset, palette_entries * 4)) return std::nullopt;
    if (pixel_offset < palette_offset + palette_entries * 4) return std::nullopt;
  } else if (pixel_offset < palette_offset) {
    return std::nullopt;
  }
  std::vector<uint32_t> palette(palette_entries);
  for (uint64_t i = 0; i < palette_entries; ++i) {
    const uint64_t at = palette_offset + i * 4;  // RGBQUAD: blue, green, red, reserved
    palette[i] = Colour(in.U8(at + 2), in.U8(at + 1), in.U8(at));
  }

  // Both factors are capped above, so these products stay far below 2^64.
  const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  if (!in.Has(pixel_offset, stride * static_cast<uint64_t>(height))) return std::nullopt;

  DibImage image;
  image.Width = static_cast<int32_t>(width);
  image.Height = static_cast<int32_t>(height);
  image.Pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int64_t y = 0; y < height; ++y) {
    const int64_t stored_row = top_down ? y : height - 1 - y;
    const uint64_t row = pixel_offset + static_cast<uint64_t>(stored_row) * stride;
    uint32_t* out = &image.Pixels[static_cast<size_t>(y * width)];
    for (int64_t x = 0; x < width; ++x) {
      const uint64_t ux = static_cast<uint64_t>(x);
      switch (bits) {
        case 24:
          out[x] = Colour(in.U8(row + ux * 3 + 2), in.U8(row + ux * 3 + 1), in.U8(row + ux * 3));
          break;
        case 32:  // the fourth byte is unused under BI_RGB
          out[x] = Colour(in.U8(row + ux * 4 + 2), in.U8(row + ux * 4 + 1), in.U8(row + ux * 4));
          break;
        default: {
          // Indexed: pixels are packed from the most significant bit of each byte.
          const uint64_t bit = ux * bits;
          const unsigned shift = static_cast<unsigned>(8 - bits - bit % 8);
          const uint32_t index = (in.U8(row + bit / 8) >> shift) & ((1u << bits) - 1);
          if (index >= palette_entries) return std::nullopt;
          out[x] = palette[index];
        }
      }
    }
  }
  return image;
}
