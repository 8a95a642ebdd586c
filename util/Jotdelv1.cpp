/*
 * Offers registry, string and Windows-directory helpers, plus an ini path and sine and cosine
 * tables shared as globals. StartUp fills those globals and ShutDown empties only the path; both
 * are handed out through Unit, so the tables hold zeros until the start-up function has run.
 */
#include "util/Jotdelv1.h"

#include <cmath>

#include "platform/registry.h"
#include "platform/sysutils.h"
#include "platform/winapi.h"

AnsiString IniFileName;
std::array<double, 361> SinTable;
std::array<double, 361> CosTable;

namespace {
// pi/180 to the 64-bit significand of the extended format, where the compiler has it.
constexpr long double kDegree = 0.0174532925199432957691L;

void StartUp() {
  IniFileName = GetWinDir() + "Jot.Ini";
  // The index is whole degrees with both 0 and 360 present, so a full turn needs no wrapping; the
  // product is formed in long double and rounded only when stored.
  for (int i = 0; i <= 360; ++i) SinTable[i] = static_cast<double>(std::sin(i * kDegree));
  for (int i = 0; i <= 360; ++i) CosTable[i] = static_cast<double>(std::cos(i * kDegree));
}

void ShutDown() { IniFileName.clear(); }
}  // namespace

AnsiString ReadRegValue(std::uintptr_t Root, AnsiString Key, AnsiString ValueName,
                        AnsiString Default) {
  TRegIniFile registry("");
  registry.SetRootKey(Root);
  registry.OpenKey(Key, true);
  return registry.ReadString("", ValueName, Default);
}

void WriteRegValue(std::uintptr_t Root, AnsiString Key, AnsiString ValueName, AnsiString Value) {
  TRegIniFile registry("");
  registry.SetRootKey(Root);
  registry.OpenKey(Key, true);
  registry.WriteString("", ValueName, Value + '\0');
}

void DeleteRegValue(std::uintptr_t Root, AnsiString Key, AnsiString ValueName) {
  TRegIniFile registry("");
  registry.SetRootKey(Root);
  registry.OpenKey(Key, true);
  registry.DeleteKey("", ValueName);
}

// Count is eight bits wide, so the result has at most 255 characters; an argument of 256 would
// arrive as 0.
AnsiString RepeatChar(std::uint8_t Count, char Ch) { return AnsiString(Count, Ch); }

AnsiString GetWinDir() {
  char buffer[Windows::MAX_PATH];
  const Windows::DWORD n = Windows::GetWindowsDirectoryA(buffer, Windows::MAX_PATH);
  // A directory that does not fit comes back as the size it needs, with nothing copied.
  if (n == 0 || n >= Windows::MAX_PATH) return {};
  AnsiString dir(buffer, n);
  if (dir.back() != '\\') dir += '\\';
  return dir;
}

AnsiString UpperStr(AnsiString S) { return UpperCase(S); }

namespace Jotdelv1 {
UnitWork Unit() { return {StartUp, ShutDown}; }
}  // namespace Jotdelv1
