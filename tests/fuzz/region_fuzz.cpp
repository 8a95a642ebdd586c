// Feeds arbitrary bytes to the region block reader, block after block, and checks
// each result against the rules for a well-formed block worked out here from the bytes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "components/C_AMate.h"
#include "platform/headless/headless.h"

namespace {

[[noreturn]] void Fail(const char* what, std::int64_t at) {
  std::fprintf(stderr, "region_fuzz: %s (block at offset %lld)\n", what,
               static_cast<long long>(at));
  std::abort();
}

std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::int32_t S32(const std::uint8_t* p) { return static_cast<std::int32_t>(Le32(p)); }

TRect RectAt(const std::uint8_t* p) { return TRect{S32(p), S32(p + 4), S32(p + 8), S32(p + 12)}; }

// Checks one ReadRegion call that started at `at`.
void CheckBlock(const std::vector<std::uint8_t>& bytes, std::int64_t at, RegionHandle rgn,
                std::int64_t after) {
  const auto size = static_cast<std::int64_t>(bytes.size());
  const std::int64_t left = size - at;
  if (after < at || after > size) Fail("stream left outside the bytes", at);

  if (left < 4) {
    if (rgn) Fail("region from a short length field", at);
    return;
  }
  const std::uint8_t* block = bytes.data() + at;
  const std::int64_t n = S32(block);
  const std::int64_t body = left - 4;
  bool valid = n >= 32 && n <= body;
  if (valid) {
    const std::uint8_t* rgndata = block + 4;
    const std::uint64_t count = Le32(rgndata + 8);
    valid = Le32(rgndata) == 32 && Le32(rgndata + 4) == 1 &&
            32 + 16 * count <= static_cast<std::uint64_t>(n);
  }

  if (rgn && !valid) Fail("region from a malformed block", at);
  if (!rgn && valid) Fail("no region from a well-formed block", at);
  // A negative length has no end to skip to; anything else is skipped whole or to the end.
  const std::int64_t expected = n < 0 ? at + 4 : std::min(at + 4 + n, size);
  if (after != expected) Fail("stream not left right after the block", at);
  if (!rgn) return;

  auto& regions = Headless().Regions;
  const auto it = regions.find(rgn);
  if (it == regions.end()) Fail("region handle unknown to the backend", at);
  const std::uint8_t* rgndata = block + 4;
  const std::uint32_t count = Le32(rgndata + 8);
  if (it->second.Bounds != RectAt(rgndata + 16)) Fail("bounds differ from the block", at);
  if (it->second.Rects.size() != count) Fail("rectangle count differs from nCount", at);
  for (std::uint32_t i = 0; i < count; ++i)
    if (it->second.Rects[i] != RectAt(rgndata + 32 + 16 * static_cast<std::size_t>(i)))
      Fail("rectangle differs from the block", at);
  WS().DeleteRegion(rgn);
  if (!regions.empty()) Fail("region still alive after DeleteRegion", at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = (ResetHeadless(), true);
  (void)ready;
  TJOTAnimMate mate(nullptr);

  std::vector<std::uint8_t> bytes(data, data + size);
  TMemoryStream stream(bytes);
  // Every call moves on by at least one byte or ends at the end, so this terminates.
  for (int blocks = 0; blocks < 64; ++blocks) {
    const std::int64_t at = stream.Position();
    const RegionHandle rgn = mate.ReadRegion(stream);
    CheckBlock(bytes, at, rgn, stream.Position());
    if (stream.Remaining() == 0) break;
  }
  // Reading a block is silent; the log only grows, so keep it from piling up.
  if (!Headless().Boxes.empty()) Fail("a message box was shown", 0);
  Headless().Log.clear();
  return 0;
}
