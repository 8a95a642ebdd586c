#pragma once
// Windows' own switch for a Run entry, the one Task Manager's Startup tab and Settings > Apps >
// Startup turn: a value of the entry's name under StartupApprovedKey turns the entry off,
// without removing it, when its first byte is odd. Systems without it have no such key.
#include <optional>

#include "platform/types.h"
#include "platform/widgetset.h"

inline const AnsiString StartupApprovedKey =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// Whether the stored value turns the entry off: binary, as long as Windows writes it (a flag
// word and the time it was turned off), and its first byte odd. Anything else leaves it
// on, as Windows counts it.
bool SwitchesOff(const std::optional<RegValue>& value);

// Whether the Run value `name` is turned off there.
bool RunEntrySwitchedOff(const AnsiString& name);
// Removes a value that turns it off; one that leaves it on stays as it is.
void SwitchRunEntryOn(const AnsiString& name);
