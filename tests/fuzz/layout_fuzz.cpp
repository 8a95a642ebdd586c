// Parses arbitrary text as a stored layout; whatever parses must write out and parse
// back to the same objects, and the writer's text must be stable.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/layout.h"
#include "platform/sysutils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  LayoutObject first;
  try {
    first = ParseLayout(text);
  } catch (const EReadError&) {
    return 0;  // rejected input is fine; any other exception escapes and is a finding
  }
  const AnsiString written = WriteLayout(first);
  LayoutObject second;
  try {
    second = ParseLayout(written);
  } catch (const EReadError& e) {
    std::fprintf(stderr, "layout_fuzz: written layout does not parse: %s\n--\n%s--\n",
                 e.Message.c_str(), written.c_str());
    std::abort();
  }
  if (!(first == second)) {
    std::fprintf(stderr, "layout_fuzz: layout changed on a round trip\n--\n%s--\n",
                 written.c_str());
    std::abort();
  }
  if (WriteLayout(second) != written) {
    std::fprintf(stderr, "layout_fuzz: writing the re-parsed layout gave other text\n");
    std::abort();
  }
  return 0;
}
