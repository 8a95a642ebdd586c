/*
 * Supplies ASCII text helpers, the program's path and random numbers. Randomize seeds the one
 * shared generator that Random draws from; without it, each run yields the same sequence.
 */
#include "platform/sysutils.h"

#include <charconv>
#include <cstdio>
#include <random>

#include "platform/environment.h"
#include "platform/widgetset.h"

namespace {
std::mt19937& Generator() {
  static std::mt19937 generator;
  return generator;
}
// Only a to z change; other bytes, accented letters included, pass through whatever the locale.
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

std::optional<std::uint64_t> ParseSeed(std::string_view text) {
  std::uint64_t seed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  // The whole text must be digits that fit 64 bits: "12x", "-1" and an overflowing number all give
  // none.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return {};
  return seed;
}

void Randomize() {
  std::uint64_t seed = WS().ClockSeed();
  // A test's seed stands in for the clock's. It can only pick a start that the clock could
  // pick too, so it is harmless in the shipped program.
  if (const char* test = EnvironmentValue("FLONKIE_TEST_SEED")) {
    if (const std::optional<std::uint64_t> given = ParseSeed(test))
      seed = *given;
    else
      std::fprintf(stderr, "flonkie: FLONKIE_TEST_SEED=%s is not a decimal number; ignored\n",
                   test);
  }
  // Folds the upper half into the 32 bits kept: 0x100000002 gives 2 ^ 1 = 3.
  Generator().seed(static_cast<std::uint32_t>(seed ^ (seed >> 32)));
}

std::int32_t Random(std::int32_t range) {
  if (range <= 0) return 0;
  // The distribution includes both ends, hence range - 1: Random(6) gives 0 to 5.
  return std::uniform_int_distribution<std::int32_t>(0, range - 1)(Generator());
}
