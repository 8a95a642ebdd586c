/*
 * Turns a picture into a serialized list of rectangles covering the pixels that differ from its
 * top-left one. Rows are scanned into runs, equal neighbouring rows collapse into bands, and the
 * bands then give the count, the bounds and the rectangles written out. The count must be known
 * before writing, because the sizes at the front depend on it.
 */
#include "tools/regionbuild.h"

#include <algorithm>
#include <utility>

namespace {

struct Band {
  std::int32_t Top;
  std::int32_t Bottom;
  std::vector<std::pair<std::int32_t, std::int32_t>> Runs;  // [left, right), ascending
};

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void PutRect(std::vector<std::uint8_t>& out, std::int32_t left, std::int32_t top,
             std::int32_t right, std::int32_t bottom) {
  for (std::int32_t v : {left, top, right, bottom}) Put32(out, static_cast<std::uint32_t>(v));
}

}  // namespace

std::vector<std::uint8_t> BuildRegionBlock(const DibImage& img) {
  std::vector<Band> bands;
  if (img.Width > 0 && img.Height > 0) {
    const std::uint32_t key = img.Pixel(0, 0);
    std::vector<std::pair<std::int32_t, std::int32_t>> runs;
    bool previousRowInBand = false;
    for (std::int32_t y = 0; y < img.Height; ++y) {
      runs.clear();
      for (std::int32_t x = 0; x < img.Width;) {
        if (img.Pixel(x, y) == key) {
          ++x;
          continue;
        }
        const std::int32_t left = x;
        while (x < img.Width && img.Pixel(x, y) != key) ++x;
        runs.emplace_back(left, x);
      }
      // A row without runs ends the band; otherwise an equal row further down would stretch it
      // across the gap.
      if (runs.empty()) {
        previousRowInBand = false;
      } else if (previousRowInBand && bands.back().Runs == runs) {
        bands.back().Bottom = y + 1;
      } else {
        bands.push_back({y, y + 1, runs});
        previousRowInBand = true;
      }
    }
  }

  std::uint32_t count = 0;
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
  if (!bands.empty()) {
    top = bands.front().Top;
    bottom = bands.back().Bottom;
    // Runs ascend, so a band's first left and last right are its extremes. With no bands the
    // bounds stay zero and the block is 36 bytes.
    left = bands.front().Runs.front().first;
    right = bands.front().Runs.back().second;
  }
  for (const Band& band : bands) {
    count += static_cast<std::uint32_t>(band.Runs.size());
    left = std::min(left, band.Runs.front().first);
    right = std::max(right, band.Runs.back().second);
  }

  std::vector<std::uint8_t> out;
  out.reserve(4 + 32 + 16 * static_cast<std::size_t>(count));
  // The prefix leaves out its own four bytes: one rectangle gives 32 + 16 = 48, in a block of 52
  // bytes.
  Put32(out, 32 + 16 * count);
  Put32(out, 32);  // dwSize
  Put32(out, 1);   // iType: RDH_RECTANGLES
  Put32(out, count);
  Put32(out, 16 * count);
  PutRect(out, left, top, right, bottom);
  for (const Band& band : bands) {
    for (const auto& [runLeft, runRight] : band.Runs) {
      PutRect(out, runLeft, band.Top, runRight, band.Bottom);
    }
  }
  return out;
}
