#pragma once
#include <cstdint>
#include <vector>

#include "platform/bitmap.h"

// Builds the window-shape block for a picture: the region is every pixel whose colour differs
// from the top-left pixel's. Each horizontal run is a one-row rectangle (right and bottom
// exclusive); consecutive rows with identical runs merge into one band; rectangles are in banded
// order, by top and then by left. Layout, little-endian: int32 byte count of what follows, then
// RGNDATAHEADER (dwSize 32, iType 1, nCount, nRgnSize 16 * nCount, bounding rectangle), then
// nCount rectangles as left, top, right, bottom.
std::vector<std::uint8_t> BuildRegionBlock(const DibImage& img);
