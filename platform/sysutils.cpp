#include "platform/sysutils.h"

#include <random>

#include "platform/widgetset.h"

namespace {
std::mt19937& Generator() {
  static std::mt19937 generator;
  return generator;
}
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c; }
}  // namespace

AnsiString UpperCase(std::string_view s) {
  AnsiString result(s);
  for (char& c : result) c = UpperAscii(c);
  return result;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

AnsiString ParamStr(int index) { return index == 0 ? WS().ModuleFileName() : AnsiString(); }

void Randomize() {
  const std::uint64_t seed = WS().ClockSeed();
  Generator().seed(static_cast<std::uint32_t>(seed ^ (seed >> 32)));
}

std::int32_t Random(std::int32_t range) {
  if (range <= 0) return 0;
  return std::uniform_int_distribution<std::int32_t>(0, range - 1)(Generator());
}
