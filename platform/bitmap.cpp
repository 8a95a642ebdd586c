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
  // Only for a range Has() accepted.
  std::span<const std::uint8_t> Span(std::uint64_t offset, std::uint64_t count) const {
    return bytes_.subspan(offset, count);
  }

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

// Where a picture's pixels are and how they are stored, once the header is checked.
struct Layout {
  std::int64_t Width = 0, Height = 0;
  bool TopDown = false;
  std::uint16_t Bits = 0;
  std::uint64_t PixelOffset = 0, Stride = 0;
  std::uint64_t PaletteOffset = 0, PaletteEntries = 0;

  std::uint64_t Row(std::int64_t y) const {
    const std::int64_t stored = TopDown ? y : Height - 1 - y;
    return PixelOffset + static_cast<std::uint64_t>(stored) * Stride;
  }
  // An indexed picture whose palette has an entry for every index cannot be out of range.
  bool IndicesNeedChecking() const {
    return Bits <= 8 && PaletteEntries < (std::uint64_t{1} << Bits);
  }
};

std::optional<Layout> ReadLayout(const Reader& in) {
  if (!in.Has(0, kFileHeaderSize + 4) || in.U8(0) != 'B' || in.U8(1) != 'M') return std::nullopt;
  Layout l;
  l.PixelOffset = in.U32(10);
  const std::uint64_t infoSize = in.U32(kFileHeaderSize);
  if (!KnownInfoHeaderSize(static_cast<std::uint32_t>(infoSize)) ||
      !in.Has(kFileHeaderSize, infoSize)) {
    return std::nullopt;
  }

  l.Width = in.I32(kFileHeaderSize + 4);
  const std::int64_t rawHeight = in.I32(kFileHeaderSize + 8);
  const std::uint16_t planes = in.U16(kFileHeaderSize + 12);
  l.Bits = in.U16(kFileHeaderSize + 14);
  const std::uint32_t compression = in.U32(kFileHeaderSize + 16);
  const std::uint64_t coloursUsed = in.U32(kFileHeaderSize + 32);

  // A negative height means the rows are stored top-down. int64 keeps INT32_MIN harmless.
  l.TopDown = rawHeight < 0;
  l.Height = l.TopDown ? -rawHeight : rawHeight;
  if (l.Width <= 0 || l.Height <= 0 || l.Width > kMaxDimension || l.Height > kMaxDimension) {
    return std::nullopt;
  }
  if (planes != 1 || compression != 0) return std::nullopt;
  const std::uint16_t bits = l.Bits;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;

  // The palette follows the info header; true-colour pictures may carry one too, unused here.
  l.PaletteOffset = kFileHeaderSize + infoSize;
  if (bits <= 8) {
    const std::uint64_t full = std::uint64_t{1} << bits;
    l.PaletteEntries = coloursUsed == 0 ? full : coloursUsed;
    if (l.PaletteEntries > full) return std::nullopt;
    if (!in.Has(l.PaletteOffset, l.PaletteEntries * 4)) return std::nullopt;
    if (l.PixelOffset < l.PaletteOffset + l.PaletteEntries * 4) return std::nullopt;
  } else if (l.PixelOffset < l.PaletteOffset) {
    return std::nullopt;
  }

  // Both factors are capped above, so these products stay far below 2^64.
  l.Stride = (static_cast<std::uint64_t>(l.Width) * bits + 31) / 32 * 4;
  if (!in.Has(l.PixelOffset, l.Stride * static_cast<std::uint64_t>(l.Height))) return std::nullopt;
  return l;
}

std::uint32_t PaletteColour(const Reader& in, const Layout& l, std::uint64_t index) {
  const std::uint64_t at = l.PaletteOffset + index * 4;  // RGBQUAD: blue, green, red, reserved
  return Colour(in.U8(at + 2), in.U8(at + 1), in.U8(at));
}

// Indexed: pixels are packed from the most significant bit of each byte.
std::uint32_t Index(const Reader& in, const Layout& l, std::uint64_t row, std::uint64_t x) {
  const std::uint64_t bit = x * l.Bits;
  const unsigned shift = static_cast<unsigned>(8 - l.Bits - bit % 8);
  return (in.U8(row + bit / 8) >> shift) & ((1u << l.Bits) - 1);
}

// A true-colour pixel; under BI_RGB the fourth byte of a 32-bit one is unused.
std::uint32_t TrueColour(const Reader& in, const Layout& l, std::uint64_t row, std::uint64_t x) {
  const std::uint64_t at = row + x * (l.Bits / 8);
  return Colour(in.U8(at + 2), in.U8(at + 1), in.U8(at));
}

bool IndicesInRange(const Reader& in, const Layout& l) {
  if (!l.IndicesNeedChecking()) return true;
  const auto width = static_cast<std::uint64_t>(l.Width);
  for (std::int64_t y = 0; y < l.Height; ++y) {
    const std::uint64_t row = l.Row(y);
    if (l.Bits == 8) {
      // A byte an index: the common case, checked a row at a time.
      for (const std::uint8_t index : in.Span(row, width))
        if (index >= l.PaletteEntries) return false;
      continue;
    }
    for (std::uint64_t x = 0; x < width; ++x)
      if (Index(in, l, row, x) >= l.PaletteEntries) return false;
  }
  return true;
}

}  // namespace

std::uint32_t DibImage::Pixel(std::int32_t x, std::int32_t y) const {
  return Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                static_cast<std::size_t>(x)];
}

std::optional<DibImage> DecodeBmp(std::span<const std::uint8_t> bytes) {
  const Reader in(bytes);
  const std::optional<Layout> l = ReadLayout(in);
  if (!l || !IndicesInRange(in, *l)) return std::nullopt;
  // Every index now has its entry: the palette is padded to all the indices the bits can
  // hold, so the rows below look colours up without a check each.
  std::vector<std::uint32_t> palette(l->Bits <= 8 ? std::size_t{1} << l->Bits : 0);
  for (std::uint64_t i = 0; i < l->PaletteEntries; ++i) palette[i] = PaletteColour(in, *l, i);

  DibImage image;
  image.Width = static_cast<std::int32_t>(l->Width);
  image.Height = static_cast<std::int32_t>(l->Height);
  image.Pixels.resize(static_cast<std::size_t>(l->Width) * static_cast<std::size_t>(l->Height));
  for (std::int64_t y = 0; y < l->Height; ++y) {
    const std::uint64_t row = l->Row(y);
    std::uint32_t* out = &image.Pixels[static_cast<std::size_t>(y * l->Width)];
    if (l->Bits == 8) {
      for (const std::uint8_t index : in.Span(row, static_cast<std::uint64_t>(l->Width)))
        *out++ = palette[index];
      continue;
    }
    for (std::uint64_t x = 0; x < static_cast<std::uint64_t>(l->Width); ++x)
      out[x] = l->Bits > 8 ? TrueColour(in, *l, row, x) : palette[Index(in, *l, row, x)];
  }
  return image;
}

std::optional<BmpSize> CheckBmp(std::span<const std::uint8_t> bytes) {
  const Reader in(bytes);
  const std::optional<Layout> l = ReadLayout(in);
  if (!l || !IndicesInRange(in, *l)) return std::nullopt;
  return BmpSize{static_cast<std::int32_t>(l->Width), static_cast<std::int32_t>(l->Height)};
}

std::optional<std::uint32_t> BmpPixel(std::span<const std::uint8_t> bytes, std::int32_t x,
                                      std::int32_t y) {
  const Reader in(bytes);
  const std::optional<Layout> l = ReadLayout(in);
  if (!l || x < 0 || y < 0 || x >= l->Width || y >= l->Height) return std::nullopt;
  const std::uint64_t row = l->Row(y);
  const auto ux = static_cast<std::uint64_t>(x);
  if (l->Bits > 8) return TrueColour(in, *l, row, ux);
  const std::uint32_t index = Index(in, *l, row, ux);
  if (index >= l->PaletteEntries) return std::nullopt;
  return PaletteColour(in, *l, index);
}
