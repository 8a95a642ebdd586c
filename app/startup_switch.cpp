/*
 * Reads the system's on/off record for a start-up entry and clears it when it says off; both
 * public calls judge the record through SwitchesOff.
 */
#include "app/startup_switch.h"

#include "platform/registry.h"

namespace {
constexpr std::uint32_t kRegBinary = 3;
constexpr std::size_t kSwitchSize = 12;

std::optional<RegValue> Stored(TRegIniFile& registry, const AnsiString& name) {
  // Opened, not created: the key is the system's, and a missing one turns nothing off.
  if (!registry.OpenKey(StartupApprovedKey, false)) return std::nullopt;
  return registry.ReadData("", name);
}
}  // namespace

bool SwitchesOff(const std::optional<RegValue>& value) {
  return value && value->Type == kRegBinary && value->Data.size() >= kSwitchSize &&
         (value->Data[0] & 1) != 0;
}

bool RunEntrySwitchedOff(const AnsiString& name) {
  TRegIniFile registry("");
  return SwitchesOff(Stored(registry, name));
}

void SwitchRunEntryOn(const AnsiString& name) {
  TRegIniFile registry("");
  // Stored must run first, because it opens the key in which DeleteKey then removes the value.
  if (SwitchesOff(Stored(registry, name))) registry.DeleteKey("", name);
}
