// Reading region blocks: the shipped outline, malformed blocks, and resource lookup.
#include <gtest/gtest.h>

#include <cstring>

#include "components/C_AMate.h"
#include "platform/headless/headless.h"
#include "platform/rgndata.h"
#include "tests/common/picture.h"

namespace {

// Writes the low 32 bits, lowest byte first. The wide parameter lets a test pass both -1 and
// 0xFFFFFFFF, and either one becomes FF FF FF FF.
void Put32(std::vector<std::uint8_t>& b, std::int64_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
}

// A block: length, header, rectangles; `n` overrides the length, `count` nCount.
std::vector<std::uint8_t> Block(const std::vector<TRect>& rects, std::int64_t type = 1,
                                std::optional<std::int64_t> count = {},
                                std::optional<std::int64_t> n = {}) {
  std::vector<std::uint8_t> b;
  // The length does not count its own four bytes: two rectangles give 32 + 32 = 64 in a block of
  // 68 bytes.
  Put32(b, n.value_or(32 + 16 * static_cast<std::int64_t>(rects.size())));
  Put32(b, 32);
  Put32(b, type);
  Put32(b, count.value_or(static_cast<std::int64_t>(rects.size())));
  // The size of the rectangles follows the real data even when `count` is overridden, so a test
  // can spoil one field at a time.
  Put32(b, 16 * static_cast<std::int64_t>(rects.size()));
  // The bounds are left at zero. Blocks with rectangles are still expected to give a region, so
  // the reader must not insist that the bounds match.
  for (int i = 0; i < 4; ++i) Put32(b, 0);
  for (const TRect& r : rects) {
    Put32(b, r.Left);
    Put32(b, r.Top);
    Put32(b, r.Right);
    Put32(b, r.Bottom);
  }
  return b;
}

class Region : public ::testing::Test {
 protected:
  // The reset happens in this initialiser, before `mate` is constructed, so every test starts
  // without regions or message boxes from an earlier one.
  HeadlessWidgetset& h = (ResetHeadless(), Headless());
  TJOTAnimMate mate{nullptr};

  // The region read from `bytes`, and where the stream was left.
  std::pair<RegionHandle, std::int64_t> Read(std::vector<std::uint8_t> bytes) {
    TMemoryStream stream(std::move(bytes));
    // The handle is taken in a statement of its own so that the position is read only after the
    // call has moved the stream.
    const RegionHandle r = mate.ReadRegion(stream);
    return {r, stream.Position()};
  }
};

TEST_F(Region, ShippedBlockParsesToItsRectanglesWithExactBounds) {
  const auto bytes = h.ResourceData("FLONKREGION", "RGN");
  ASSERT_TRUE(bytes);
  const std::int32_t n = ReadInt32(*bytes, 0);
  // The length must account for the whole resource, with nothing missing and nothing trailing.
  ASSERT_EQ(static_cast<std::size_t>(n) + 4, bytes->size());
  const auto parsed = ParseRgnData(bytes->subspan(4));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(static_cast<std::size_t>(n), 32 + 16 * parsed->Rects.size());
  // The bounds start inside out, so the first rectangle replaces all four edges.
  TRect union_{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  std::int64_t pixels = 0;
  for (std::size_t i = 0; i < parsed->Rects.size(); ++i) {
    const TRect& r = parsed->Rects[i];
    ASSERT_LT(r.Left, r.Right);
    ASSERT_LT(r.Top, r.Bottom);
    if (i > 0) {  // banded order: by top, then by left, bands never overlap
      const TRect& p = parsed->Rects[i - 1];
      // Within a band the comparison of p.Right with r.Left is strict: two rectangles that touched
      // would have been one run. Between bands, touching is allowed, so the check below uses
      // less-or-equal.
      ASSERT_TRUE(p.Top < r.Top || (p.Top == r.Top && p.Bottom == r.Bottom && p.Right < r.Left));
      if (p.Top != r.Top) {
        ASSERT_LE(p.Bottom, r.Top);
      }
    }
    union_ = {std::min(union_.Left, r.Left), std::min(union_.Top, r.Top),
              std::max(union_.Right, r.Right), std::max(union_.Bottom, r.Bottom)};
    pixels += std::int64_t{r.Width()} * r.Height();
  }
  EXPECT_EQ(parsed->Bounds, union_);
  EXPECT_GT(pixels, std::int64_t{kPicture.cx} * kPicture.cy / 3)
      << "the character fills a good part of its picture";

  auto [region, position] = Read({bytes->begin(), bytes->end()});
  EXPECT_NE(region, 0u);
  EXPECT_EQ(position, n + 4);
  EXPECT_EQ(h.Regions.at(region).Rects, parsed->Rects);
}

TEST_F(Region, MalformedBlocksGiveNoRegionSilently) {
  const std::vector<TRect> two{{0, 0, 5, 1}, {1, 1, 4, 2}};
  std::vector<std::uint8_t> shortBody = Block(two);
  // The length still says 64, but only 63 bytes follow it.
  shortBody.resize(shortBody.size() - 1);
  std::vector<std::uint8_t> badSize = Block(two);
  // Byte 4 is the low byte of the header size, just after the length, so this turns 32 into 40.
  badSize[4] = 40;
  // Each row breaks one thing. The overflow row matters most: 0x10000001 * 16 is 0x100000010,
  // which is 16 when cut to 32 bits and would seem to fit the 32 bytes present.
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty stream", {}},
      {"length cut short", {0x20, 0x00}},
      {"fewer bytes than the length says", shortBody},
      {"length below a header", Block({}, 1, 0, 31)},
      {"negative length", Block({}, 1, 0, -1)},
      {"iType 2", Block(two, 2)},
      {"dwSize not 32", badSize},
      {"nCount beyond the data", Block(two, 1, 3)},
      {"nCount whose 16-fold overflows 32 bits", Block(two, 1, 0x10000001)},
      {"nCount at the 32-bit limit", Block(two, 1, 0xFFFFFFFF)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Read(c.bytes).first, 0u);
  }
  EXPECT_TRUE(h.Regions.empty()) << "no malformed block reaches region creation";
  EXPECT_TRUE(h.Boxes.empty());
}

TEST_F(Region, HugeLengthIsNotAllocated) {
  // A length of 2 GiB over a 40-byte stream: refused without reading or allocating it.
  auto [region, position] = Read(Block({}, 1, 0, 0x7FFFFFFF));
  EXPECT_EQ(region, 0u);
  // The stream is left at its end, 36 bytes in, even though no region was made.
  EXPECT_EQ(position, 4 + 32);
}

TEST_F(Region, CountZeroGivesAnEmptyRegionNotNone) {
  auto [region, position] = Read(Block({}));
  // Zero means no region, so an empty one needs a real handle. The assertion also guards the
  // lookup below, which throws on an unknown handle.
  ASSERT_NE(region, 0u);
  EXPECT_TRUE(h.Regions.at(region).Rects.empty());
  EXPECT_EQ(position, 4 + 32);
}

TEST_F(Region, TrailingDataStaysInTheStream) {
  std::vector<std::uint8_t> bytes = Block({{2, 1, 9, 3}});
  const std::int64_t blockSize = static_cast<std::int64_t>(bytes.size());
  // The block takes 4 + 32 + 16 = 52 bytes, so the position must be 52 and not 55, the end of the
  // stream.
  bytes.insert(bytes.end(), {0xAA, 0xBB, 0xCC});
  auto [region, position] = Read(bytes);
  EXPECT_NE(region, 0u);
  EXPECT_EQ(position, blockSize);
}

TEST_F(Region, LoadRegionFindsResourceIgnoringCase) {
  for (const auto& [name, type] : {std::pair{"FlonkRegion", "RGN"}, std::pair{"FLONKREGION", "rgn"},
                                   std::pair{"flonkregion", "Rgn"}}) {
    SCOPED_TRACE(name);
    EXPECT_NE(mate.LoadRegion(name, type), 0u);
  }
  EXPECT_TRUE(h.Boxes.empty());
}

TEST_F(Region, MissingResourceTellsTheUserOncePerCall) {
  // The name exists but not under this type, so both must match. The message gives only the name.
  EXPECT_EQ(mate.LoadRegion("FlonkRegion", "REGION"), 0u);
  EXPECT_EQ(mate.LoadRegion("NoSuchThing", "RGN"), 0u);
  EXPECT_EQ(mate.LoadRegion("NoSuchThing", "RGN"), 0u);
  ASSERT_EQ(h.Boxes.size(), 3u);
  EXPECT_EQ(h.Boxes[0].Text, "Resouce NOT found: FlonkRegion");
  EXPECT_EQ(h.Boxes[1].Text, "Resouce NOT found: NoSuchThing");
  EXPECT_EQ(h.Boxes[2].Text, h.Boxes[1].Text);
}

TEST_F(Region, MalformedResourceIsSilentToo) {
  // The resource is found in spite of the different case, so the failure comes from its contents
  // (iType 2). Only a resource that is not found is reported to the user.
  h.ExtraResources.push_back({"BROKEN", "RGN", Block({}, 2)});
  EXPECT_EQ(mate.LoadRegion("broken", "rgn"), 0u);
  EXPECT_TRUE(h.Boxes.empty());
}

}  // namespace
