// The outlines the contract suite looks up and the animated mate shows, in place of the
// program's own table: this object defines EmbeddedResources, so the table library's
// member is never linked.
// A region block is the byte count of the RGNDATA, its header (dwSize, iType, nCount,
// nRgnSize, bounds), then the rectangles; all little-endian 32-bit words.
#include <cstdint>

#include "platform/resource_table.h"

namespace {

// Little-endian bytes of one 32-bit word.
#define W(v) (v) & 0xFF, ((v) >> 8) & 0xFF, ((v) >> 16) & 0xFF, ((v) >> 24) & 0xFF

// Two rectangles: a bar on top and a narrower block below it.
const std::uint8_t kMateA[] = {
    W(64),                       // the RGNDATA's size
    W(32), W(1),  W(2),  W(32),  // dwSize, iType, nCount, nRgnSize
    W(0),  W(0),  W(60), W(40),  // rcBound
    W(0),  W(0),  W(60), W(20),  // rectangles
    W(10), W(20), W(50), W(40),
};

// One square.
const std::uint8_t kMateB[] = {
    W(48),                      // the RGNDATA's size
    W(32), W(1), W(1),  W(16),  // dwSize, iType, nCount, nRgnSize
    W(5),  W(5), W(25), W(25),  // rcBound
    W(5),  W(5), W(25), W(25),  // the rectangle
};

#undef W

}  // namespace

std::span<const EmbeddedResource> EmbeddedResources() {
  static const EmbeddedResource table[] = {
      {"AMATE_A", "REGION", kMateA},
      {"AMATE_B", "REGION", kMateB},
  };
  return table;
}
