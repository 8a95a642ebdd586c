/*
 * Builds BMP files in memory and checks what DecodeBmp, CheckBmp and BmpPixel make of them. A
 * BmpSpec describes a picture, MakeBmp turns it into file bytes, and a test may then overwrite
 * single fields by offset or cut the buffer before reading it. Decoded returns the pixels for
 * comparison, but first runs ExpectReadersAgree, so a test that goes through it covers all three
 * readers. Expected colours are written as 0x00BBGGRR, top row first, whatever order the file
 * stores its rows in. Tests share no state; each builds its own bytes.
 */
#include "platform/bitmap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low byte first whatever the host's byte order. The buffer must already reach past the
// field, since operator[] neither checks nor grows it.
void Put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Offsets of the fields the tests poke at.
constexpr size_t kOffBits = 10;
// Offsets count from the start of the file, so the 14 bytes of file header are included: the width
// is 4 bytes into the info header, at 14 + 4 = 18.
constexpr size_t kInfoSize = 14;
constexpr size_t kWidth = 18;
constexpr size_t kHeight = 22;
constexpr size_t kPlanes = 26;
constexpr size_t kBitCount = 28;
constexpr size_t kCompression = 30;
constexpr size_t kClrUsed = 46;

// The tests fill this with positional braces such as {3, 2, 8, 40, palette, rows}, so the order of
// the fields is part of its use.
struct BmpSpec {
  int32_t width = 0;
  int32_t height = 0;  // negative for top-down
  uint16_t bits = 8;
  uint32_t info_size = 40;
  std::vector<uint32_t> palette;  // 0x00RRGGBB as stored in an RGBQUAD
  Bytes rows;                     // exactly as stored, padding included
};

// Lays out a file the way a writer would, with the palette right after the info header.
Bytes MakeBmp(const BmpSpec& s) {
  // For Small8 the palette lands at 14 + 40 = 54, the pixels at 54 + 4 * 4 = 70, and the file is
  // 78 bytes long.
  const size_t palette_at = 14 + s.info_size;
  const size_t pixels_at = palette_at + 4 * s.palette.size();
  // The zero fill matters: fields not written below, compression among them, stay 0, as do the
  // extra bytes of a longer info header.
  Bytes b(pixels_at + s.rows.size(), 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  Put32(b, kOffBits, static_cast<uint32_t>(pixels_at));
  Put32(b, kInfoSize, s.info_size);
  Put32(b, kWidth, static_cast<uint32_t>(s.width));
  // The cast keeps the two's-complement bits, so a height of -2 is stored as FE FF FF FF.
  Put32(b, kHeight, static_cast<uint32_t>(s.height));
  Put16(b, kPlanes, 1);
  Put16(b, kBitCount, s.bits);
  Put32(b, kClrUsed, static_cast<uint32_t>(s.palette.size()));
  for (size_t i = 0; i < s.palette.size(); ++i) Put32(b, palette_at + 4 * i, s.palette[i]);
  std::copy(s.rows.begin(), s.rows.end(), b.begin() + static_cast<std::ptrdiff_t>(pixels_at));
  return b;
}

// 3 x 2, 8 bpp, bottom-up; the rows are padded from 3 to 4 bytes.
BmpSpec Small8() {
  // The padding byte 0xEE is no valid index into four colours, so a reader that took padding for
  // pixels would be caught. The first stored row, 3 2 1, is the bottom one.
  return {3, 2, 8, 40, {0x000000, 0xFF0000, 0x00FF00, 0x0000FF}, {3, 2, 1, 0xEE, 0, 1, 2, 0xEE}};
}

constexpr uint32_t kBlack = 0x000000;
// Decoded colours have red in the low byte, so the palette entry 0xFF0000 comes back as 0x0000FF.
constexpr uint32_t kRed = 0x0000FF;  // 0x00BBGGRR
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0xFF0000;

// The check and the single-pixel read must say what the full decode says.
void ExpectReadersAgree(const Bytes& b) {
  const auto img = DecodeBmp(b);
  const auto size = CheckBmp(b);
  // The sizes are dereferenced below, so a mismatch has to stop here. An ASSERT leaves only this
  // helper; the calling test goes on.
  ASSERT_EQ(size.has_value(), img.has_value());
  // Rejection by both counts as agreement, so a test that needs a picture must check for one
  // itself.
  if (!img) return;
  EXPECT_EQ(size->Width, img->Width);
  EXPECT_EQ(size->Height, img->Height);
  for (int32_t y = 0; y < img->Height; ++y)
    for (int32_t x = 0; x < img->Width; ++x)
      ASSERT_EQ(BmpPixel(b, x, y), img->Pixel(x, y)) << x << "," << y;
}

// A rejected file gives an empty vector, which fails against any non-empty list of expected
// pixels.
std::vector<uint32_t> Decoded(const Bytes& b) {
  ExpectReadersAgree(b);
  const auto img = DecodeBmp(b);
  if (!img) return {};
  EXPECT_EQ(img->Pixels.size(), static_cast<size_t>(img->Width) * img->Height);
  return img->Pixels;
}

TEST(DecodeBmp, EightBitBottomUp) {
  const auto img = DecodeBmp(MakeBmp(Small8()));
  ASSERT_TRUE(img);
  EXPECT_EQ(img->Width, 3);
  EXPECT_EQ(img->Height, 2);
  // The last stored row is the top one.
  EXPECT_EQ(img->Pixels, (std::vector<uint32_t>{kBlack, kRed, kGreen, kBlue, kGreen, kRed}));
  // Row 1 is the lower one: its first pixel is element 1 * 3 + 0 = 3 of Pixels.
  EXPECT_EQ(img->Pixel(0, 1), kBlue);
  EXPECT_EQ(img->Pixel(2, 0), kGreen);
}

TEST(DecodeBmp, EightBitTopDown) {
  BmpSpec s = Small8();
  s.height = -2;
  EXPECT_EQ(Decoded(MakeBmp(s)),
            (std::vector<uint32_t>{kBlue, kGreen, kRed, kBlack, kRed, kGreen}));
}

TEST(DecodeBmp, TwentyFourBitWithRowPadding) {
  // 2 x 2: 6 bytes of colour per row plus 2 of padding; stored blue, green, red.
  BmpSpec s{2,
            2,
            24,
            40,
            {},
            {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0xAA, 0xAA,  //
             0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0xAA, 0xAA}};
  // The stored bytes 01 02 03 are blue, green, red and read as 0x010203. The second stored row
  // comes first because the positive height means bottom-up.
  EXPECT_EQ(Decoded(MakeBmp(s)), (std::vector<uint32_t>{0x010203, 0x040506, 0x102030, 0x405060}));
  s.height = -2;
  EXPECT_EQ(Decoded(MakeBmp(s)), (std::vector<uint32_t>{0x102030, 0x405060, 0x010203, 0x040506}));
}

TEST(DecodeBmp, ThirtyTwoBitIgnoresFourthByte) {
  BmpSpec s{2, -1, 32, 40, {}, {0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0x00}};
  EXPECT_EQ(Decoded(MakeBmp(s)), (std::vector<uint32_t>{0x102030, 0x405060}));
}

TEST(DecodeBmp, OneAndFourBitPackFromHighBits) {
  // 10 pixels of 1 bpp: 1011001110, two bytes used of the four-byte row.
  BmpSpec one{10, -1, 1, 40, {0x000000, 0xFFFFFF}, {0b10110011, 0b10'000000, 0, 0}};
  std::vector<uint32_t> want;
  for (char c : std::string("1011001110")) want.push_back(c == '1' ? 0xFFFFFF : 0);
  EXPECT_EQ(Decoded(MakeBmp(one)), want);

  // 3 pixels of 4 bpp: indices 2, 0, 1.
  BmpSpec four{3, -1, 4, 40, {0x000000, 0xFF0000, 0x00FF00}, {0x20, 0x10, 0, 0}};
  // The byte 0x20 holds index 2 in its high half and 0 in its low half; 0x10 holds index 1 and an
  // unused half.
  EXPECT_EQ(Decoded(MakeBmp(four)), (std::vector<uint32_t>{kGreen, kBlack, kRed}));
}

TEST(DecodeBmp, ZeroColoursUsedMeansFullPalette) {
  BmpSpec s{1, 1, 1, 40, {0x000000, 0x123456}, {0x80, 0, 0, 0}};
  Bytes b = MakeBmp(s);
  // MakeBmp wrote 2 here. With 0 the reader must assume 2 entries for 1 bpp, so index 1, the top
  // bit of 0x80, still finds 0x123456, read back as 0x563412.
  Put32(b, kClrUsed, 0);
  EXPECT_EQ(Decoded(b), (std::vector<uint32_t>{0x563412}));
}

TEST(DecodeBmp, LargerHeadersAndGapsBeforePixels) {
  // MakeBmp moves the palette along with the header, to 14 + 124 = 138 for the largest, so a
  // reader that assumed 54 would pick up wrong colours.
  for (uint32_t info_size : {52u, 56u, 108u, 124u}) {
    BmpSpec s = Small8();
    s.info_size = info_size;
    EXPECT_EQ(Decoded(MakeBmp(s)), Decoded(MakeBmp(Small8()))) << "header of " << info_size;
  }
  // Pixel data may start after a gap; the offset field, not the palette end, says where.
  Bytes b = MakeBmp(Small8());
  // The last 8 bytes are the two padded rows, so the pixels start at 78 - 8 = 70 and, after the
  // insertion, at 76.
  const size_t pixels_at = b.size() - 8;
  b.insert(b.begin() + static_cast<std::ptrdiff_t>(pixels_at), 6, 0x77);
  Put32(b, kOffBits, static_cast<uint32_t>(pixels_at + 6));
  EXPECT_EQ(Decoded(b), Decoded(MakeBmp(Small8())));
}

TEST(DecodeBmp, SizeLimitIsInclusive) {
  // 16384 pixels at 1 bpp fill 2048 bytes, already a multiple of 4, so the row needs no padding.
  const Bytes row(16384 / 8, 0);
  EXPECT_TRUE(DecodeBmp(MakeBmp({16384, 1, 1, 40, {0, 0xFFFFFF}, row})));
  EXPECT_TRUE(DecodeBmp(MakeBmp({1, -16384, 1, 40, {0, 0xFFFFFF}, Bytes(4 * 16384, 0)})));
  // 16385 pixels need 2049 bytes, padded to 2052. The data is complete, so only the limit can
  // cause the refusal.
  EXPECT_FALSE(DecodeBmp(MakeBmp({16385, 1, 1, 40, {0, 0xFFFFFF}, Bytes(2052, 0)})));
}

struct BadCase {
  const char* name;
  std::function<void(Bytes&)> spoil;
};

TEST(DecodeBmp, RejectsMalformed) {
  const Bytes good = MakeBmp(Small8());
  // Some values aim at the arithmetic: 0x40000001 colours times 4 bytes is just 4 in 32 bits, and
  // a height of 0x80000000 has no positive counterpart in int32_t. A colour count of 0 asks for
  // 256 entries, or 1024 bytes, in a 78-byte file.
  const BadCase cases[] = {
      {"empty", [](Bytes& b) { b.clear(); }},
      {"file header cut", [](Bytes& b) { b.resize(10); }},
      {"info header cut", [](Bytes& b) { b.resize(14 + 20); }},
      {"palette cut", [](Bytes& b) { b.resize(14 + 40 + 6); }},
      {"pixel data cut by one byte", [](Bytes& b) { b.pop_back(); }},
      {"bad magic", [](Bytes& b) { b[0] = 'M', b[1] = 'B'; }},
      {"core header", [](Bytes& b) { Put32(b, kInfoSize, 12); }},
      {"unknown header size", [](Bytes& b) { Put32(b, kInfoSize, 41); }},
      {"header larger than file", [](Bytes& b) { Put32(b, kInfoSize, 124); }},
      {"run-length compressed", [](Bytes& b) { Put32(b, kCompression, 1); }},
      {"bit fields", [](Bytes& b) { Put32(b, kCompression, 3); }},
      {"jpeg inside", [](Bytes& b) { Put32(b, kCompression, 4); }},
      {"zero width", [](Bytes& b) { Put32(b, kWidth, 0); }},
      {"zero height", [](Bytes& b) { Put32(b, kHeight, 0); }},
      {"negative width", [](Bytes& b) { Put32(b, kWidth, static_cast<uint32_t>(-3)); }},
      {"width past limit", [](Bytes& b) { Put32(b, kWidth, 16385); }},
      {"height past limit", [](Bytes& b) { Put32(b, kHeight, static_cast<uint32_t>(-16385)); }},
      {"most negative height", [](Bytes& b) { Put32(b, kHeight, 0x80000000u); }},
      {"largest width", [](Bytes& b) { Put32(b, kWidth, 0x7FFFFFFFu); }},
      {"huge picture, tiny file",
       [](Bytes& b) {
         // Each side is at the limit and the depth is supported, but the rows would take 2^30
         // bytes where the file holds 8.
         Put32(b, kWidth, 16384);
         Put32(b, kHeight, 16384);
         Put16(b, kBitCount, 32);
       }},
      {"two planes", [](Bytes& b) { Put16(b, kPlanes, 2); }},
      {"16 bits per pixel", [](Bytes& b) { Put16(b, kBitCount, 16); }},
      {"2 bits per pixel", [](Bytes& b) { Put16(b, kBitCount, 2); }},
      {"0 bits per pixel", [](Bytes& b) { Put16(b, kBitCount, 0); }},
      {"more colours than 8 bits index", [](Bytes& b) { Put32(b, kClrUsed, 257); }},
      {"colour count near 2^32", [](Bytes& b) { Put32(b, kClrUsed, 0x40000001u); }},
      {"palette runs past file", [](Bytes& b) { Put32(b, kClrUsed, 0); }},
      {"pixels start inside palette", [](Bytes& b) { Put32(b, kOffBits, 14 + 40 + 8); }},
      {"pixels start past end", [](Bytes& b) { Put32(b, kOffBits, 0xFFFFFFF0u); }},
      {"index beyond palette",
       [](Bytes& b) { b[b.size() - 8] = 4; }},  // the palette has entries 0..3
  };
  for (const BadCase& c : cases) {
    Bytes b = good;
    c.spoil(b);
    EXPECT_FALSE(DecodeBmp(b)) << c.name;
    // CheckBmp has to look at the pixels too: the case with the bad index leaves every header
    // field as it was.
    EXPECT_FALSE(CheckBmp(b)) << c.name;
  }
}

TEST(BmpPixel, NothingOutsideThePictureOrAtABadIndex) {
  const Bytes good = MakeBmp(Small8());
  // Each point lies one step outside a different edge of the 3 x 2 picture.
  for (const auto& [x, y] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 2}})
    EXPECT_FALSE(BmpPixel(good, x, y)) << x << "," << y;
  Bytes bad = good;
  bad[bad.size() - 8] = 4;  // bottom-left: the palette has entries 0..3
  EXPECT_FALSE(BmpPixel(bad, 0, 1));
  // A single read judges only its own index, so the neighbour is still green although the full
  // decode refuses this file.
  EXPECT_EQ(BmpPixel(bad, 1, 1), kGreen);
}

TEST(DecodeBmp, TrueColourNeedsOnlyItsRows) {
  // A 24-bit file cut anywhere inside its pixel data fails; whole, it decodes.
  BmpSpec s{2, 2, 24, 40, {}, Bytes(16, 0x42)};
  const Bytes whole = MakeBmp(s);
  ASSERT_TRUE(DecodeBmp(whole));
  // Cutting 1 or 2 bytes removes nothing but padding of the last stored row, and the file must
  // still be refused.
  for (size_t cut = 1; cut <= 16; ++cut) {
    const Bytes b(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(cut));
    EXPECT_FALSE(DecodeBmp(b)) << "cut by " << cut;
  }
}

TEST(DecodeBmp, SurvivesAnySingleHeaderByte) {
  // Every value in every header and palette byte: either a rejection or a consistent picture.
  // Run under a sanitizer this also proves no read strays outside the buffer.
  const Bytes good = MakeBmp(Small8());
  // The range covers 70 bytes: file header, info header and the four palette entries. The
  // unchanged value of each byte is among the 256 tried.
  for (size_t at = 0; at < 14 + 40 + 16; ++at) {
    for (int v = 0; v < 256; ++v) {
      Bytes b = good;
      b[at] = static_cast<uint8_t>(v);
      ExpectReadersAgree(b);
      const auto img = DecodeBmp(b);
      if (!img) continue;
      ASSERT_GT(img->Width, 0);
      ASSERT_GT(img->Height, 0);
      ASSERT_EQ(img->Pixels.size(), static_cast<size_t>(img->Width) * img->Height)
          << "byte " << at << " = " << v;
    }
  }
}

}  // namespace
