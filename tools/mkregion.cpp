// mkregion INPUT.bmp OUTPUT.rgn: turns the mascot picture into the window-shape block the
// program loads at start-up, so the shape need not be computed on every launch.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "tools/regionbuild.h"

namespace {

std::optional<std::vector<std::uint8_t>> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkregion INPUT.bmp OUTPUT.rgn\n");
    return 2;
  }
  const char* input = argv[1];
  const char* output = argv[2];

  const auto bytes = ReadFile(input);
  if (!bytes) {
    std::fprintf(stderr, "mkregion: cannot read %s\n", input);
    return 2;
  }
  const auto image = DecodeBmp(*bytes);
  if (!image) {
    std::fprintf(stderr, "mkregion: %s is not an uncompressed BMP picture this tool can decode\n",
                 input);
    return 2;
  }

  const std::vector<std::uint8_t> block = BuildRegionBlock(*image);
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  if (out)
    out.write(reinterpret_cast<const char*>(block.data()),
              static_cast<std::streamsize>(block.size()));
  if (out) out.close();
  if (!out) {
    std::remove(output);  // a half-written block would give a wrongly shaped window
    std::fprintf(stderr, "mkregion: cannot write %s\n", output);
    return 1;
  }
  return 0;
}
