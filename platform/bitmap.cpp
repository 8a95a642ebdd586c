#include "platform/bitmap.h"

#include <cstddef>

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::int64_t kMaxDimension = 16384;

// Every read goes through here, so a bad offset can only make the decode fail.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool Has(std::uint64_t offset, std::uint64_t count) const {
    return offset <= bytes_.size() && count <= bytes_.size() - offset;
  }
  std::uint8_t U8(std::uint64_t offset) const { return bytes_[offset]; }
  std::uint16_t U16(std::uint64_t offset) const {
    return static_cast<std::uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
  }
  std::uint32_t U32(std::uint64_t offset) const {
    return static_cast<std::uint32_t>(bytes_[offset]) |
           static_cast<std::uint32_t>(bytes_[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes_[offset + 2]) << 16 |
           static_cast<std::uint32_t>(bytes_[offset + 3]) << 24;
  }
  std::int32_t I32(std::uint64_t offset) const { return static_cast<std::int32_t>(U32(offset)); }

 private:
  std::span<const std::uint8_t> bytes_;
};

std::uint32_t Colour(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 |
         static_cast<std::uint32_t>(b) << 16;
}

bool KnownInfoHeaderSize(std::uint32_t size) {
  // BITMAPINFOHEADER, the two Adobe extensions of it, V4 and V5. The 12-byte core header and the
  // 64-byte OS/2 header lay out their fields differently, so they are refused.
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

}  // namespace

std::uint32_t DibImage::Pixel(std::int32_t x, std::int32_t y) const {
  return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                static_cast<std::size_t>(x)];
}

std::optional<DibImage> DecodeBmp(std::span<const std::uint8_t> bytes) {
  const Reader in(bytes);
  if (!in.Has(0, kFileHeaderSize + 4) || in.U8(0) != 'B' || in.U8(1) != 'M') return std::nullopt;
  const std::uint64_t pixelOffset = in.U32(10);
  const std::uint64_t infoSize = in.U32(kFileHeaderSize);
  if (!KnownInfoHeaderSize(static_cast<std::uint32_t>(infoSize)) ||
      !in.Has(kFileHeaderSize, infoSize)) {
    return std::nullopt;
  }

  const std::int64_t width = in.I32(kFileHeaderSize + 4);
  const std::int64_t rawHeight = in.I32(kFileHeaderSize + 8);
  const std::uint16_t planes = in.U16(kFileHeaderSize + 12);
  const std::uint16_t bits = in.U16(kFileHeaderSize + 14);
  const std::uint32_t compression = in.U32(kFileHeaderSize + 16);
  const std::uint64_t coloursUsed = in.U32(kFileHeaderSize + 32);

  // A negative height means the rows are stored top-down. int64 keeps INT32_MIN harmless.
  const bool topDown = rawHeight < 0;
  const std::int64_t height = topDown ? -rawHeight : rawHeight;
  if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension) {
    return std::nullopt;
  }
  if (planes != 1 || compression != 0) return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;

  // The palette follows the info header; true-colour pictures may carry one too, unused here.
  const std::uint64_t paletteOffset = kFileHeaderSize + infoSize;
  std::uint64_t paletteEntries = 0;
  if (bits <= 8) {
    const std::uint64_t full = std::uint64_t{1} << bits;
    paletteEntries = coloursUsed == 0 ? full : coloursUsed;
    if (paletteEntries > full) return std::nullopt;
    if (!in.Has(paletteOffset, paletteEntries * 4)) return std::nullopt;
    if (pixelOffset < paletteOffset + paletteEntries * 4) return std::nullopt;
  } else if (pixelOffset < paletteOffset) {
    return std::nullopt;
  }
  std::vector<std::uint32_t> palette(paletteEntries);
  for (std::uint64_t i = 0; i < paletteEntries; ++i) {
    const std::uint64_t at = paletteOffset + i * 4;  // RGBQUAD: blue, green, red, reserved
    palette[i] = Colour(in.U8(at + 2), in.U8(at + 1), in.U8(at));
  }

  // Both factors are capped above, so these products stay far below 2^64.
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
  if (!in.Has(pixelOffset, stride * static_cast<std::uint64_t>(height))) return std::nullopt;

  DibImage image;
  image.Width = static_cast<std::int32_t>(width);
  image.Height = static_cast<std::int32_t>(height);
  image.Pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (std::int64_t y = 0; y < height; ++y) {
    const std::int64_t storedRow = topDown ? y : height - 1 - y;
    const std::uint64_t row = pixelOffset + static_cast<std::uint64_t>(storedRow) * stride;
    std::uint32_t* out = &image.Pixels[static_cast<std::size_t>(y * width)];
    for (std::int64_t x = 0; x < width; ++x) {
      const std::uint64_t ux = static_cast<std::uint64_t>(x);
      switch (bits) {
        case 24:
          out[x] = Colour(in.U8(row + ux * 3 + 2), in.U8(row + ux * 3 + 1), in.U8(row + ux * 3));
          break;
        case 32:  // the fourth byte is unused under BI_RGB
          out[x] = Colour(in.U8(row + ux * 4 + 2), in.U8(row + ux * 4 + 1), in.U8(row + ux * 4));
          break;
        default: {
          // Indexed: pixels are packed from the most significant bit of each byte.
          const std::uint64_t bit = ux * bits;
          const unsigned shift = static_cast<unsigned>(8 - bits - bit % 8);
          const std::uint32_t index = (in.U8(row + bit / 8) >> shift) & ((1u << bits) - 1);
          if (index >= paletteEntries) return std::nullopt;
          out[x] = palette[index];
        }
      }
    }
  }
  return image;
}
