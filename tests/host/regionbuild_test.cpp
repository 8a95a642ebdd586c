/*
 * Checks the builder that turns a picture into a region block, and the shipped pictures and
 * outline that depend on it. Small pictures drawn as text go through Picture and BuildRegionBlock,
 * and Parse reads the bytes back into plain rectangles to compare with those expected. One test
 * fixes the exact bytes, so a mistake shared by writer and reader cannot hide. The rest read the
 * files in the resources directory, check their format and colours, and rebuild the outline to see
 * that the stored one still matches its bitmap.
 */
#include "tools/regionbuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "tests/common/picture.h"

#ifndef FLONKIE_SOURCE_DIR
#error "FLONKIE_SOURCE_DIR must name the source tree so the shipped pictures can be found"
#endif

namespace {

// Left and top are inclusive, right and bottom exclusive: the single pixel (2, 1) is {2, 1, 3, 2}.
struct Rect {
  int32_t left, top, right, bottom;
  bool operator==(const Rect&) const = default;
};

// Lets a failed comparison print the edges as numbers instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

// The fields stand in the order of the block. `byte_count` excludes its own four bytes, and the
// rectangles begin at offset 36.
struct Block {
  int32_t byte_count = 0;
  uint32_t header_size = 0, type = 0, count = 0, rects_size = 0;
  Rect bounds{};
  std::vector<Rect> rects;
};

// The bytes are joined as unsigned because shifting a high byte into the sign bit is only well
// defined there; FF FF FF FF becomes -1 at the final cast. The caller must ensure that four bytes
// exist at `at`.
int32_t Get32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int32_t>(static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
                              static_cast<uint32_t>(b[at + 2]) << 16 |
                              static_cast<uint32_t>(b[at + 3]) << 24);
}

Rect GetRect(const std::vector<uint8_t>& b, size_t at) {
  return {Get32(b, at), Get32(b, at + 4), Get32(b, at + 8), Get32(b, at + 12)};
}

// Reads a block back, checking the framing that every block must have.
Block Parse(const std::vector<uint8_t>& b) {
  Block k;
  EXPECT_GE(b.size(), 36u);
  // The expectation above only records a failure and goes on, so this return is what prevents
  // reads past the end. An assertion cannot be used in a function that returns a value.
  if (b.size() < 36) return k;
  k.byte_count = Get32(b, 0);
  k.header_size = static_cast<uint32_t>(Get32(b, 4));
  k.type = static_cast<uint32_t>(Get32(b, 8));
  k.count = static_cast<uint32_t>(Get32(b, 12));
  k.rects_size = static_cast<uint32_t>(Get32(b, 16));
  k.bounds = GetRect(b, 20);
  EXPECT_EQ(k.header_size, 32u);
  EXPECT_EQ(k.type, 1u);
  EXPECT_EQ(k.rects_size, 16 * k.count);
  EXPECT_EQ(static_cast<size_t>(k.byte_count), b.size() - 4);
  EXPECT_EQ(b.size(), 36 + 16 * static_cast<size_t>(k.count));
  // The loop goes by the bytes present and not by `count`, so a wrong count shows up as a mismatch
  // instead of shaping what is read.
  for (size_t at = 36; at + 16 <= b.size(); at += 16) k.rects.push_back(GetRect(b, at));
  return k;
}

// Rows of characters, one colour per distinct character.
DibImage Picture(const std::vector<std::string>& rows) {
  // Colours are 0x00BBGGRR, so '.' is pure blue. A character outside this table makes at() throw.
  std::map<char, uint32_t> colour{{'.', 0xFF0000}, {'#', 0x2A4B6C}, {'o', 0x00D0FF}};
  DibImage img;
  img.Height = static_cast<int32_t>(rows.size());
  // The width comes from the first row alone, so all rows of a case must have the same length.
  img.Width = rows.empty() ? 0 : static_cast<int32_t>(rows[0].size());
  for (const std::string& row : rows) {
    for (char c : row) img.Pixels.push_back(colour.at(c));
  }
  return img;
}

struct RegionCase {
  const char* name;
  std::vector<std::string> rows;
  std::vector<Rect> rects;
  Rect bounds;
};

TEST(BuildRegionBlock, Cases) {
  // In the case with the key taken from the top-left pixel, '#' is the background and '.' the
  // figure: columns 2 and 3 of row 0 give {2,0,4,1}, and columns 1 to 3 of row 1 give {1,1,4,2}.
  // Rows merge only when all their runs are equal and they are adjacent.
  const RegionCase cases[] = {
      {"nothing but background", {"....", "...."}, {}, {0, 0, 0, 0}},
      {"one pixel", {"...", "..#"}, {{2, 1, 3, 2}}, {2, 1, 3, 2}},
      {"runs split at background",
       {".#.##.#"},
       {{1, 0, 2, 1}, {3, 0, 5, 1}, {6, 0, 7, 1}},
       {1, 0, 7, 1}},
      {"any colour but the key counts", {".#o#o."}, {{1, 0, 5, 1}}, {1, 0, 5, 1}},
      {"identical rows merge into a band",
       {"......", ".##.#.", ".##.#.", ".##.#.", "......"},
       {{1, 1, 3, 4}, {4, 1, 5, 4}},
       {1, 1, 5, 4}},
      {"a row that differs starts a new band",
       {".##..", ".##..", ".###.", ".##.."},
       {{1, 0, 3, 2}, {1, 2, 4, 3}, {1, 3, 3, 4}},
       {1, 0, 4, 4}},
      {"an empty row keeps equal rows apart",
       {".#.", "...", ".#."},
       {{1, 0, 2, 1}, {1, 2, 2, 3}},
       {1, 0, 2, 3}},
      {"bands by top, rects by left; bounds span all bands",
       {"....#", "#....", "#..##"},
       {{4, 0, 5, 1}, {0, 1, 1, 2}, {0, 2, 1, 3}, {3, 2, 5, 3}},
       {0, 0, 5, 3}},
      {"key taken from the top-left pixel, whatever it is",
       {"##..", "#..."},
       {{2, 0, 4, 1}, {1, 1, 4, 2}},
       {1, 0, 4, 2}},
      {"region reaching every edge",
       {".###", "####", "####"},
       {{1, 0, 4, 1}, {0, 1, 4, 3}},
       {0, 0, 4, 3}},
  };
  for (const RegionCase& c : cases) {
    const Block k = Parse(BuildRegionBlock(Picture(c.rows)));
    EXPECT_EQ(k.count, c.rects.size()) << c.name;
    EXPECT_EQ(k.rects, c.rects) << c.name;
    EXPECT_EQ(k.bounds, c.bounds) << c.name;
  }
}

TEST(BuildRegionBlock, ExactBytes) {
  // Two rects so the byte order of every field shows; 0x123 wide pushes a value past one byte.
  DibImage img;
  img.Width = 0x123;
  img.Height = 1;
  // Pixel 0 keeps colour 7, which makes 7 the key. Only the two pixels set to 9 remain, at column
  // 1 and at the last column, 0x122, whose exclusive right edge is 0x123, stored as 23 01 00 00.
  img.Pixels.assign(0x123, 7);
  img.Pixels[1] = 9;
  img.Pixels[0x122] = 9;
  const std::vector<uint8_t> want = {
      0x40, 0, 0, 0,                                            // 32 + 2 * 16 bytes follow
      0x20, 0, 0, 0, 1, 0, 0, 0, 2,    0, 0, 0, 0x20, 0, 0, 0,  // size, type, count, rects size
      1,    0, 0, 0, 0, 0, 0, 0, 0x23, 1, 0, 0, 1,    0, 0, 0,  // bounds
      1,    0, 0, 0, 0, 0, 0, 0, 2,    0, 0, 0, 1,    0, 0, 0,  // first rect
      0x22, 1, 0, 0, 0, 0, 0, 0, 0x23, 1, 0, 0, 1,    0, 0, 0,  // second rect
  };
  EXPECT_EQ(BuildRegionBlock(img), want);
}

TEST(BuildRegionBlock, EmptyPicture) {
  // There is no top-left pixel to take a key from here, and the result must still be a complete
  // 36-byte block with no rectangles.
  const Block k = Parse(BuildRegionBlock(DibImage{}));
  EXPECT_EQ(k.byte_count, 32);
  EXPECT_EQ(k.count, 0u);
  // The parentheses keep the commas inside the braces from being taken as separate macro
  // arguments.
  EXPECT_EQ(k.bounds, (Rect{0, 0, 0, 0}));
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened fails the test here and comes back empty, so callers check the
  // size or the decoded picture before using the contents.
  EXPECT_TRUE(in) << "cannot open " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Shipped(const char* name) {
  return std::string(FLONKIE_SOURCE_DIR) + "/resources/" + name;
}

constexpr uint32_t kKeyBlue = 0xFF0000;  // RGB(0,0,255) in 0x00BBGGRR

TEST(ShippedArt, MascotBitmapFormat) {
  const std::vector<uint8_t> b = ReadFile(Shipped("flonkie.bmp"));
  // The two headers take 14 + 40 = 54 bytes, and every fixed offset read below lies within them.
  ASSERT_GE(b.size(), 54u);
  EXPECT_EQ(b[0], 'B');
  EXPECT_EQ(b[1], 'M');
  EXPECT_EQ(Get32(b, 14), 40);           // BITMAPINFOHEADER
  EXPECT_EQ(Get32(b, 18), kPicture.cx);  // width
  EXPECT_EQ(Get32(b, 22), kPicture.cy);  // height, positive: bottom-up
  EXPECT_EQ(b[28] | b[29] << 8, 8);      // bits per pixel
  EXPECT_EQ(Get32(b, 30), 0);            // BI_RGB
  const int32_t colours = Get32(b, 46);
  // Zero is the format's way of saying the full palette, which is 256 entries at 8 bits per pixel.
  EXPECT_TRUE(colours == 0 || colours == 256) << colours;
  EXPECT_EQ(Get32(b, 10), 14 + 40 + 256 * 4);         // pixels right after a 256-entry palette
  // Rows are padded up to a multiple of four bytes: a width of 5 would take 8.
  const std::size_t row = (kPicture.cx + 3) / 4 * 4;  // a byte a pixel, padded to 4 bytes
  EXPECT_EQ(b.size(), 14 + 40 + 256 * 4 + row * kPicture.cy);

  const auto img = DecodeBmp(b);
  ASSERT_TRUE(img);
  // Rows are stored from the bottom up, but the decoded picture has (0, 0) at the top left, the
  // pixel from which the region's key is taken.
  EXPECT_EQ(img->Pixel(0, 0), kKeyBlue);
}

TEST(ShippedArt, MascotHasHardEdgesAwayFromBlue) {
  // Any pixel that is not the key must be clearly the character: a colour leaning towards blue
  // would be a fringe of the key blended into it, visible against the desktop.
  const auto img = DecodeBmp(ReadFile(Shipped("flonkie.bmp")));
  ASSERT_TRUE(img);
  size_t character = 0;
  for (int32_t y = 0; y < img->Height; ++y) {
    for (int32_t x = 0; x < img->Width; ++x) {
      const uint32_t c = img->Pixel(x, y);
      // The outer three pixels on every side must be background, which also keeps the top-left
      // pixel usable as the key.
      const bool edge = x < 3 || y < 3 || x >= img->Width - 3 || y >= img->Height - 3;
      if (c == kKeyBlue) continue;
      ++character;
      EXPECT_FALSE(edge) << "character touches the margin at " << x << "," << y;
      const uint32_t r = c & 0xFF, g = c >> 8 & 0xFF, bl = c >> 16 & 0xFF;
      // Grey passes and a blue cast does not: (80, 80, 80) is accepted, (80, 80, 90) is not.
      EXPECT_LE(bl, std::max(r, g)) << "blue-tinted pixel at " << x << "," << y;
    }
  }
  // Most of the picture should be the character, not a speck.
  EXPECT_GT(character, static_cast<size_t>(img->Width) * img->Height / 3);
}

TEST(ShippedArt, AboutPictureBackdrop) {
  const std::vector<uint8_t> b = ReadFile(Shipped("about.bmp"));
  ASSERT_GE(b.size(), 54u);
  EXPECT_EQ(b[28] | b[29] << 8, 8);
  EXPECT_EQ(Get32(b, 30), 0);
  EXPECT_EQ(Get32(b, 10), 14 + 40 + 256 * 4);
  const auto img = DecodeBmp(b);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->Width, 160);
  EXPECT_EQ(img->Height, 124);
  EXPECT_EQ(img->Pixel(1, 1), 0xD4E5E3u);  // RGB(227,229,212), the About box's own colour
}

TEST(ShippedArt, RegionMatchesMascot) {
  const auto img = DecodeBmp(ReadFile(Shipped("flonkie.bmp")));
  ASSERT_TRUE(img);
  const std::vector<uint8_t> block = BuildRegionBlock(*img);
  // The comparison is byte for byte, so any change to the bitmap's outline or to the block's
  // layout needs the stored file rebuilt.
  EXPECT_EQ(block, ReadFile(Shipped("FLONKREGION.rgn")))
      << "FLONKREGION.rgn is stale: rebuild it with mkregion from flonkie.bmp";

  // The rectangles cover exactly the non-key pixels, each once.
  const Block k = Parse(block);
  std::vector<int> covered(img->Pixels.size(), 0);
  for (const Rect& r : k.rects) {
    // This must stop the test before the counting below, because a rectangle outside the picture
    // would index past `covered`.
    ASSERT_TRUE(r.left >= 0 && r.left < r.right && r.right <= img->Width && r.top >= 0 &&
                r.top < r.bottom && r.bottom <= img->Height)
        << r;
    for (int32_t y = r.top; y < r.bottom; ++y) {
      for (int32_t x = r.left; x < r.right; ++x) ++covered[static_cast<size_t>(y) * img->Width + x];
    }
  }
  for (size_t i = 0; i < covered.size(); ++i) {
    // The key is read from pixel 0, as the builder does. A count of 2 would mean overlapping
    // rectangles, and 0 on a figure pixel would mean a gap.
    ASSERT_EQ(covered[i], img->Pixels[i] == img->Pixels[0] ? 0 : 1) << "pixel " << i;
  }
}

}  // namespace
